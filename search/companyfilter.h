#pragma once
// The condition of the main search on the Company table, built from its eight criterion
// rows (a field caption and a typed text each) and its three flag groups.
//
// Company columns are tested directly, each named with its table ("Company.[Town]") so that
// the condition holds inside the joins that reuse it. Contact rows and address rows are first run against
// the back end in one query, whose matching companies become a condition on CompanyId.
// The pieces come in a fixed order: the contact and address condition, then the company,
// reference and date rows in row order, then the flags, joined by " AND ". Every typed
// text reaches the SQL through the dialect's quoting function and every column name
// through its identifier quotes; a date that cannot be read stops the search.
//
// The builder is pure apart from its key lookup (the one query of the contact and address
// rows) and its message boxes: the window only reads its controls into it.

#include "platform/dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

struct SearchRow {
    QString caption;   // the field chosen, or empty
    QString text;      // the text typed beside it
};

enum class FlagChoice { Either, Selected, NotSelected };

struct FlagChoices {
    FlagChoice marked = FlagChoice::Either;       // IncludeInNextMailing
    FlagChoice neverMail = FlagChoice::Either;    // NeverMail
    FlagChoice individual = FlagChoice::Either;   // IndiNoComp
};

// A user-defined field shown on the main window: its label's caption and whether its box
// holds dates.
struct UserFieldShown {
    QString caption;
    bool isDate = false;
};

// The company keys a statement returns in one of its columns, in the order read.
using KeyLookup = std::function<QList<qlonglong>(const QString& sql, const QString& column)>;

class CompanyFilterBuilder {
public:
    CompanyFilterBuilder(adodb::Dialect dialect, QList<UserFieldShown> userFields, KeyLookup lookup);

    // The entries of every field list, from the regional terms: the fixed fields, then the
    // user-defined ones (a date field's caption ends " (A Date Field)").
    QStringList FieldCaptions() const;
    // The column of a caption (never the address caption).
    static QString DeduceFieldName(const QString& caption);

    // The filter; empty when nothing is to be filtered, or when building it failed (its
    // box has then been shown).
    QString ProcessFilter(const QList<SearchRow>& rows, const FlagChoices& flags) const;

    // The pieces, each in its first form when `sofar` is empty and its later form
    // otherwise. F is the column's plain name.
    QString AddSQLText(const QString& field, const QString& text, int intSQLLength) const;
    QString AddSQLTextContact(const QString& field, const QString& text, int intSQLLength) const;
    QString AddressSQL(const QString& text, const QString& sofar) const;
    QString ReferenceSQL(const QString& text, const QString& sofar) const;
    void SetMainSearchDate(const QString& text, const QString& field, QString& sql) const;

    // The condition on CompanyId for the contact and address rows, empty when none of
    // them has a condition. Raises what the lookup raises.
    QString SearchContacts(const QList<SearchRow>& rows) const;

    // The condition that selects no company (contact or address rows that match none).
    static QString NoCompany();

private:
    enum class Kind { ContactText, Address, Reference, CompanyText, Date, UserText };
    Kind kindOf(const QString& caption) const;
    // A column named with its table: "Company.[Town]".
    QString column(const char* table, const QString& field) const;
    QString textCondition(const QString& column, const QString& text, int intSQLLength) const;

    adodb::Dialect m_dialect;
    QList<UserFieldShown> m_userFields;
    KeyLookup m_lookup;
};

} // namespace qv
