/*
 * Fills grid lists with rows, detail lines and fonts, and turns a contact's column values into the
 * texts a call row shows. Rows go in through AddCellRows, which hands them over together where it
 * can and otherwise falls back to AddCells for each row. The contact functions index a raw row by
 * CallColumn, so a select list must begin with CallColumns in that order.
 */
#include "sidelistrows.h"

#include "platform/adodb/recordset.h"
#include "platform/gridlist.h"
#include "platform/vberror.h"
#include "records/textutil.h"
#include "startup/driveandfile.h"
#include "startup/registerdatabase.h"
#include "startup/settingkeys.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

namespace qv::sidelists {

int AddCells(vb::GridList& list, const QStringList& cells)
{
    const QString joined = cells.join(QLatin1Char(';'));
    // The list splits a row's text at ";", so n cells must give n - 1 of them. {"a;b", "c"} joins
    // with two instead of one, and goes in cell by cell.
    if (joined.count(QLatin1Char(';')) == cells.size() - 1)
        return list.AddRow(joined);
    const int row = list.AddRow(QString());
    for (int c = 0; c < cells.size(); ++c)
        if (!cells[c].isEmpty())
            list.setCellText(row, c + 1, cells[c]);
    return row;
}

void AddCellRows(vb::GridList& list, const QList<QStringList>& rows, const QStringList& data)
{
    // Rows whose cells hold no ";" go in at one step; a ";" in a cell is kept as its text
    // by setting such rows cell by cell.
    const bool plain = std::none_of(rows.cbegin(), rows.cend(), [](const QStringList& cells) {
        return std::any_of(cells.cbegin(), cells.cend(), [](const QString& c) { return c.contains(QLatin1Char(';')); });
    });
    if (plain) {
        list.AddRows(rows, data);
        return;
    }
    // value(i) gives an empty text where data is shorter than rows.
    for (qsizetype i = 0; i < rows.size(); ++i)
        list.setRowData(AddCells(list, rows[i]), data.value(i));
}

void SetDetail(vb::GridList& list, int row, const QString& text, bool expanded)
{
    list.setDetailText(row, text);
    // 150 characters give 2 lines; with two carriage returns that makes 4, and a height of 13 * 4
    // + 15 = 67. The range is checked before the narrowing to short, which would otherwise wrap.
    const qsizetype whole = text.size() / 60;
    if (whole > 32767)
        throw vb::VbError(6, QStringLiteral("Overflow"));
    short lines = short(whole);
    CountLineBreaks(list.DetailText(row), lines);
    const int height = 13 * int(lines) + 15;
    if (height > 32767)
        throw vb::VbError(6, QStringLiteral("Overflow"));
    NinePointPlain(list);
    list.setDetailHeight(row, height);
    list.setDetailExpanded(row, expanded);
}

void NinePointPlain(vb::GridList& list)
{
    QFont font = list.ListFont();
    if (font.pointSize() == 9 && !font.bold())
        return;
    font.setPointSize(9);
    font.setBold(false);
    list.setListFont(font);
}

QString UserSetting(const QString& name)
{
    return StripNulls(ReadSetting(name));
}

void StoreUserSetting(const QString& name, const QString& value)
{
    StoreSetting(HKEY_CURRENT_USER, name, value);
}

QString Text(const adodb::Recordset& rs, int field)
{
    return Text(rs.fields(field).value());
}

QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QString ContactText(const QVariant* row)
{
    // Only the ends are trimmed: an empty first name leaves two blanks between title and last
    // name.
    return (Text(row[Title]) + u' ' + Text(row[FirstName]) + u' ' + Text(row[LastName])).trimmed();
}

QString PhoneText(const QVariant* row)
{
    for (const auto& [field, mark] : {std::pair{BusinessPhone, "B "}, {MobilePhone, "M "}, {HomePhone, "H "}}) {
        const QString number = Text(row[field]);
        if (!number.isEmpty())
            return QString::fromLatin1(mark) + number;
    }
    return QString();
}

QString CallRowData(const QVariant* row)
{
    return Text(row[CompanyId]) + QStringLiteral("#@#@#") + Text(row[ContactId]);
}

QDate CallDate(const QVariant* row)
{
    const QVariant& v = row[NextCallDate];
    // A date-time is cut to its day, so a call due earlier today does not compare as before today.
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

} // namespace qv::sidelists
