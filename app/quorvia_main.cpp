// quorvia: the main program.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvia"));
    // Stands in for the start-up (splash, connection, main window) until it is built.
    QMainWindow w;
    w.setObjectName(QStringLiteral("frmCompanies"));
    w.setWindowTitle(QStringLiteral("Quorvia"));
    w.setCentralWidget(new QLabel(QStringLiteral("Quorvia"), &w));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
