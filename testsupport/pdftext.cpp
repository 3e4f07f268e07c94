/*
 * Each function runs one command line tool to its end and parses what it prints; nothing is kept
 * between calls, so a file is read afresh each time. A tool that fails adds a failure to the test
 * and yields an empty string, which the callers turn into an empty list, zero or an empty size.
 */
#include "pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qvtest {

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // The ampersand comes last, or "&amp;lt;" would become "&lt;" and then "<" where the page
    // shows "&lt;".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The value of the first line that begins with the key and a colon, or an empty string when there
// is none. The colon keeps a key from matching a longer one that starts alike.
QString info(const QString& path, const QString& key)
{
    for (const QString& line : run(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

} // namespace

QString pdfText(const QString& path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QList<PdfWord> pdfWords(const QString& path, int first, int last)
{
    QStringList args{QStringLiteral("-bbox")};
    // A range needs both ends: with first above 0, last is passed on as it is, even when left at
    // 0.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    const QString html = run(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page [^>]*>|<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    // Each page tag raises the number before its words come, so it starts one below: with first 3
    // it starts at 2, and the first tag makes it 3.
    int page = first > 0 ? first - 1 : 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.append({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), unescape(m.captured(5))});
    }
    return words;
}

int pdfPageCount(const QString& path)
{
    return info(path, QStringLiteral("Pages")).toInt();
}

QString pdfTitle(const QString& path)
{
    return info(path, QStringLiteral("Title"));
}

QSizeF pdfPageSize(const QString& path)
{
    // "595.276 x 841.89 pts (A4)"
    const QStringList parts = info(path, QStringLiteral("Page size")).split(QLatin1Char(' '));
    // Split at the blanks, part 0 is the width, part 1 the "x" and part 2 the height.
    return parts.size() >= 3 ? QSizeF(parts[0].toDouble(), parts[2].toDouble()) : QSizeF();
}

QStringList pdfFonts(const QString& path)
{
    QStringList out;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    // The first two lines are the column titles and the rule under them.
    for (int i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            out << lines[i].section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace qvtest
