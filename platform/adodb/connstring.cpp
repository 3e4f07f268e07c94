/*
 * Takes a connection string apart into a ConnectionInfo and builds the ODBC string for a SQL
 * Server reached through FreeTDS. A single splitter, components(), serves two levels: first the
 * whole string against outerKeys, then, for MSDASQL, the text inside Extended Properties against
 * odbcKeys. The Provider prefix, compared without regard to case, picks the back end and which
 * components are read. Values with ";" in them survive because a value ends only where a listed
 * key follows, so the two key lists are part of the grammar and not just names to look up.
 */
#include "connstring.h"

#include "errors.h"

#include <QHash>
#include <QStringList>

namespace adodb {

namespace {

// A key missing from this list does not end the value before it: "Data Source=x;Foo=1" gives the
// data source "x;Foo=1". A newly supported key must therefore be added here, or to odbcKeys for
// the inner string, before parse() can read it. The inner ODBC keys are kept out so that Extended
// Properties stays in one piece at the outer level.
const QStringList outerKeys = {
    QStringLiteral("Provider"), QStringLiteral("Data Source"), QStringLiteral("Persist Security Info"),
    QStringLiteral("Extended Properties"), QStringLiteral("Password"), QStringLiteral("User ID"),
    QStringLiteral("Initial Catalog"), QStringLiteral("Mode"), QStringLiteral("Jet OLEDB:Database Password")};

const QStringList odbcKeys = {
    QStringLiteral("DATABASE"), QStringLiteral("DRIVER"), QStringLiteral("OPTION"), QStringLiteral("PWD"),
    QStringLiteral("PORT"), QStringLiteral("SERVER"), QStringLiteral("UID"), QStringLiteral("DSN")};

// Whether a known key followed by "=" starts at pos (leading blanks allowed); its length.
int keyAt(const QString& s, int pos, const QStringList& keys)
{
    int p = pos;
    while (p < s.size() && s.at(p).isSpace())
        ++p;
    for (const QString& k : keys) {
        if (s.mid(p, k.size()).compare(k, Qt::CaseInsensitive) != 0)
            continue;
        int q = p + k.size();
        while (q < s.size() && s.at(q).isSpace())
            ++q;
        // The "=" is required after the whole key, so a value that merely contains ";" and a word
        // starting like a key is not cut. The length counts from pos and includes the "=", which
        // makes it at least 2 on a match; 0 is free to mean no key.
        if (q < s.size() && s.at(q) == u'=')
            return q + 1 - pos;
    }
    return 0;
}

// key (upper case) -> value. A component ends at the next ";" that starts a known key,
// or, for a value in braces, at its closing brace.
QHash<QString, QString> components(const QString& s, const QStringList& keys)
{
    QHash<QString, QString> out;
    int pos = 0;
    while (pos < s.size()) {
        const int eq = s.indexOf(u'=', pos);
        if (eq < 0)
            break;
        const QString key = s.mid(pos, eq - pos).trimmed().toUpper();
        int start = eq + 1;
        QString value;
        int end;
        if (start < s.size() && s.at(start) == u'{') {
            // ODBC braces: "}}" stands for "}".
            int i = start + 1;
            for (; i < s.size(); ++i) {
                if (s.at(i) == u'}') {
                    if (i + 1 < s.size() && s.at(i + 1) == u'}') {
                        value += u'}';
                        ++i;
                        continue;
                    }
                    break;
                }
                value += s.at(i);
            }
            // Anything between the closing brace and the next ";" is dropped. With no closing
            // brace, i has reached the end and the value is the rest of the string.
            end = s.indexOf(u';', i);
            if (end < 0)
                end = s.size();
        } else {
            end = start;
            // For "Data Source=C:\a;b.mdb;Mode=Read" the first ";" is followed by "b.mdb", no
            // known key, so the scan goes on; the second is followed by "Mode=" and ends the value
            // at "C:\a;b.mdb". A ";" as the very last character also ends the value and is not
            // kept.
            while (end < s.size() && !(s.at(end) == u';' && (end + 1 == s.size() || keyAt(s, end + 1, keys))))
                ++end;
            value = s.mid(start, end - start);
        }
        // Values are stored untrimmed, since blanks may belong to a password. A key given twice
        // keeps its last value.
        out.insert(key, value);
        pos = end + 1;
    }
    return out;
}

QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'\'' || v.front() == u'"') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

void splitHostPort(ConnectionInfo& info, QChar sep)
{
    // The port counts only if what follows the last separator is a whole number above 0: with ",",
    // "db1,1500" gives host "db1" and port 1500. Otherwise the whole text is the host and the port
    // stays 0 for the caller to fill.
    const int i = info.server.lastIndexOf(sep);
    bool ok = false;
    const int port = i > 0 ? info.server.mid(i + 1).trimmed().toInt(&ok) : 0;
    if (ok && port > 0) {
        info.host = info.server.left(i).trimmed();
        info.port = port;
    } else {
        info.host = info.server.trimmed();
    }
}

// An ODBC attribute value, between braces whenever it holds a character that would end it.
QString odbcValue(const QString& v)
{
    // Doubling "}" mirrors how components() reads braces: "a;b}c" is written "{a;b}}c}".
    if (v.contains(u';') || v.contains(u'{') || v.contains(u'}') || v.contains(u'=')
        || v != v.trimmed())
        return u'{' + QString(v).replace(u'}', QStringLiteral("}}")) + u'}';
    return v;
}

} // namespace

ConnectionInfo ConnectionInfo::parse(const QString& cs)
{
    const auto outer = components(cs, outerKeys);
    const QString provider = outer.value(QStringLiteral("PROVIDER")).trimmed();
    ConnectionInfo info;
    if (provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive)) {
        info.backend = Backend::File;
        info.path = unquote(outer.value(QStringLiteral("DATA SOURCE")));
        return info;
    }
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        info.backend = Backend::MySql;
        // The quotes around Extended Properties must go first, or the first key would be read as
        // "'DATABASE" and the last value would end in a quote.
        const auto inner = components(unquote(outer.value(QStringLiteral("EXTENDED PROPERTIES"))), odbcKeys);
        info.database = inner.value(QStringLiteral("DATABASE"));
        info.password = inner.value(QStringLiteral("PWD"));
        info.user = inner.value(QStringLiteral("UID"));
        info.server = inner.value(QStringLiteral("SERVER")).trimmed();
        splitHostPort(info, u':');
        // A port written with the server wins over PORT; PORT=0, a missing one or one that is no
        // number falls through to 3306.
        if (info.port == 0)
            info.port = inner.value(QStringLiteral("PORT")).trimmed().toInt();
        if (info.port == 0)
            info.port = 3306;
        return info;
    }
    if (provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive)) {
        info.backend = Backend::SqlServer;
        info.password = outer.value(QStringLiteral("PASSWORD"));
        info.user = outer.value(QStringLiteral("USER ID"));
        info.database = outer.value(QStringLiteral("INITIAL CATALOG"));
        info.server = outer.value(QStringLiteral("DATA SOURCE")).trimmed();
        splitHostPort(info, u',');
        return info;
    }
    throw makeError(ErrorKind::ProviderNotFound);
}

QString freeTdsConnectString(const ConnectionInfo& info)
{
    QStringList parts;
    parts << QStringLiteral("DRIVER={FreeTDS}");
    parts << QStringLiteral("SERVER=") + odbcValue(info.host);
    // A named instance is found by the server's browser service, not by a port.
    if (!info.host.contains(u'\\'))
        parts << QStringLiteral("PORT=%1").arg(info.port > 0 ? info.port : 1433);
    parts << QStringLiteral("DATABASE=") + odbcValue(info.database);
    parts << QStringLiteral("UID=") + odbcValue(info.user);
    parts << QStringLiteral("PWD=") + odbcValue(info.password);
    parts << QStringLiteral("TDS_Version=7.4");
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';') + u';';
}

} // namespace adodb
