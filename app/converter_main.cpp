// Converter: upgrades a data file of the earlier version.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Converter"));
    // Stands in until the conversion is built.
    return 0;
}
