/*
 * Builds the SQL condition of a company search from captions, typed texts and flag choices. A
 * row's caption decides its path: kindOf picks the test and DeduceFieldName the column.
 * ProcessFilter first has SearchContacts turn contact and address rows into company keys through
 * the lookup, then walks the rows again for the other kinds and adds the flags. The pieces go onto
 * a growing string, and its being empty or not decides whether a joining word goes in front, so a
 * piece must be built against the text it will follow.
 */
#include "companyfilter.h"

#include "modsearching.h"

#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/regioninfo.h"

namespace qv {

namespace {

// The wording is repeated in kindOf and DeduceFieldName, and DeduceFieldName cuts off exactly 15
// characters, the length of this text with its leading blank. A change here has to be made there
// too.
const QString DateFieldSuffix = QStringLiteral(" (A Date Field)");

enum class Fixed { ContactText, Reference, CompanyText, Address, Date };

struct FixedField {
    // A function and not a string, so that the regional term is read whenever a caption is needed.
    // The table itself is built once, on the first call, and would otherwise freeze the terms as
    // they were then.
    QString (*caption)();
    const char* column;
    Fixed kind;
};

// The fixed entries of the field lists, in their order.
const QList<FixedField>& fixedFields()
{
    static const QList<FixedField> f = {
        {[] { return gstrTermContact + " Title"; }, "Title", Fixed::ContactText},
        {[] { return gstrTermContact + " First Name"; }, "FirstName", Fixed::ContactText},
        {[] { return gstrTermContact + " Last Name"; }, "LastName", Fixed::ContactText},
        {[] { return gstrTermContact + " " + gstrTermJobTitle; }, "JobTitle", Fixed::ContactText},
        {[] { return gstrTermContact + " " + gstrTermBusinessPhone; }, "BusinessPhone", Fixed::ContactText},
        {[] { return gstrTermContact + " " + gstrTermContactFax; }, "FaxNo", Fixed::ContactText},
        {[] { return gstrTermContact + " " + gstrTermMobile; }, "MobilePhone", Fixed::ContactText},
        {[] { return gstrTermContact + " " + gstrTermHome; }, "HomePhone", Fixed::ContactText},
        {[] { return gstrTermContact + " E Mail"; }, "EMailName", Fixed::ContactText},
        {[] { return gstrTermReference; }, "Reference", Fixed::Reference},
        {[] { return QStringLiteral("Company/Mailing Name"); }, "Company", Fixed::CompanyText},
        {[] { return gstrTermDepartment; }, "Department", Fixed::CompanyText},
        {[] { return gstrTermAddress; }, nullptr, Fixed::Address},
        {[] { return gstrTermTown; }, "Town", Fixed::CompanyText},
        {[] { return gstrTermCounty; }, "County", Fixed::CompanyText},
        {[] { return gstrTermPostalCode; }, "PostalCode", Fixed::CompanyText},
        {[] { return gstrTermCountry; }, "Country", Fixed::CompanyText},
        {[] { return gstrTermPhone; }, "TelephoneNumber", Fixed::CompanyText},
        {[] { return gstrTermFax; }, "FaxNumber", Fixed::CompanyText},
        {[] { return gstrTermWebsite; }, "Website", Fixed::CompanyText},
        {[] { return gstrTermStatus; }, "ProspectId", Fixed::CompanyText},
        {[] { return gstrTermCategory; }, "Category", Fixed::CompanyText},
        {[] { return gstrTermEmployees; }, "NumberOfEmployees", Fixed::CompanyText},
        {[] { return gstrTermReferredBy; }, "ReferredBy", Fixed::CompanyText},
        {[] { return gstrTermFirstContacted; }, "FirstContactDate", Fixed::Date},
        {[] { return gstrTermLastMailed; }, "LastMailedDate", Fixed::Date},
    };
    return f;
}

// Compares with the captions as the terms stand now. Null means a caption that is not built in,
// which the callers treat as a user-defined field.
const FixedField* fixedField(const QString& caption)
{
    for (const FixedField& f : fixedFields())
        if (f.caption() == caption)
            return &f;
    return nullptr;
}

// The later form of a piece: " AND " in front when something was built before it.
QString joined(bool later, const QString& piece)
{
    return later ? QStringLiteral(" AND ") + piece : piece;
}

void showError(const vb::VbError& e, const QString& title)
{
    if (vb::TellDataFault(e))
        return;
    vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly, title);
}

// A failure already reported in its own box: the filter as a whole is given up.
struct Reported {};

} // namespace

CompanyFilterBuilder::CompanyFilterBuilder(adodb::Dialect dialect, QList<UserFieldShown> userFields, KeyLookup lookup)
    : m_dialect(std::move(dialect)), m_userFields(std::move(userFields)), m_lookup(std::move(lookup))
{
}

QStringList CompanyFilterBuilder::FieldCaptions() const
{
    QStringList captions;
    for (const FixedField& f : fixedFields())
        captions << f.caption();
    // The suffix is what carries a field's type onward: kindOf and DeduceFieldName see the caption
    // alone and do not look at isDate.
    for (const UserFieldShown& u : m_userFields)
        captions << (u.isDate ? u.caption + DateFieldSuffix : u.caption);
    return captions;
}

QString CompanyFilterBuilder::DeduceFieldName(const QString& caption)
{
    if (const FixedField* f = fixedField(caption); f && f->column)
        return QString::fromLatin1(f->column);
    // A user-defined field's column is its caption without the suffix and with blanks as
    // underscores: "Renewal Due (A Date Field)" loses 15 characters and gives "Renewal_Due".
    QString name = caption.endsWith(QLatin1String("(A Date Field)")) ? caption.left(caption.size() - 15) : caption;
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

CompanyFilterBuilder::Kind CompanyFilterBuilder::kindOf(const QString& caption) const
{
    if (const FixedField* f = fixedField(caption)) {
        switch (f->kind) {
        case Fixed::ContactText: return Kind::ContactText;
        case Fixed::Address: return Kind::Address;
        case Fixed::CompanyText: return Kind::CompanyText;
        case Fixed::Date: return Kind::Date;
        case Fixed::Reference: return Kind::Reference;
        }
    }
    return caption.endsWith(QLatin1String("(A Date Field)")) ? Kind::Date : Kind::UserText;
}

// The condition's columns are named with their table, so that it holds as it stands in
// every query that joins the companies to another table (the export, the reports, the
// e-mail list), where a bare CompanyId, Notes or DTG would be ambiguous.
QString CompanyFilterBuilder::column(const char* table, const QString& field) const
{
    return QString::fromLatin1(table) + QLatin1Char('.') + m_dialect.quoteIdent(field);
}

// The length counts only as zero or not zero: zero means that nothing was built before, and no "
// AND " is put in front.
QString CompanyFilterBuilder::AddSQLText(const QString& field, const QString& text, int intSQLLength) const
{
    return textCondition(column("Company", field), text, intSQLLength);
}

QString CompanyFilterBuilder::textCondition(const QString& f, const QString& text, int intSQLLength) const
{
    // The capitals serve only for the comparison; the text goes on as typed. The keywords match in
    // any case but are not trimmed here, so " empty" with a blank in front is searched for as
    // text.
    const QString t = text.toUpper();
    if (t == QLatin1String("EMPTY"))
        return joined(intSQLLength != 0, EmptyTextCondition(f));
    if (t == QLatin1String("ANY VALUE"))
        return joined(intSQLLength != 0, AnyTextCondition(f));
    return joined(intSQLLength != 0, ContainsCondition(f, text, m_dialect));
}

QString CompanyFilterBuilder::AddSQLTextContact(const QString& field, const QString& text, int intSQLLength) const
{
    // A contact row without text adds nothing, so it does not make SearchContacts query the
    // contacts.
    if (text.isEmpty())
        return {};
    return textCondition(column("CompanyContacts", field), text, intSQLLength);
}

QString CompanyFilterBuilder::AddressSQL(const QString& text, const QString& sofar) const
{
    const bool later = !sofar.isEmpty();
    const QString t = text.toUpper();
    if (text.isEmpty())
        return {};
    QStringList lines;
    for (const char* line : {"Address1", "Address2", "Address3"})
        lines << column("Company", QString::fromLatin1(line));
    if (t == QLatin1String("EMPTY")) {
        // Each line holds nothing; a later row joins with "AND" and no blank before it.
        const QString piece = QLatin1Char('(') + EmptyTextCondition(lines[0]) + QStringLiteral(" AND ")
                              + EmptyTextCondition(lines[1]) + QStringLiteral(" AND ") + EmptyTextCondition(lines[2])
                              + QLatin1Char(')');
        return later ? QStringLiteral("AND ") + piece : piece;
    }
    // One filled line is enough here, so the tests are joined by OR, and the brackets hold them
    // together when an AND stands beside them.
    if (t == QLatin1String("ANY VALUE")) {
        const QString piece = QLatin1Char('(') + AnyTextCondition(lines[0]) + QStringLiteral(" OR ")
                              + AnyTextCondition(lines[1]) + QStringLiteral(" OR ") + AnyTextCondition(lines[2])
                              + QLatin1Char(')');
        return joined(later, piece);
    }
    // Typed address texts are alternatives: any line that holds any of them.
    QStringList likes;
    // Two typed rows, "High" and "Park", give six tests joined by OR. No brackets are set here:
    // SearchContacts puts them round the whole address condition when it joins it to the contact
    // condition.
    for (const QString& line : lines)
        likes << ContainsCondition(line, text, m_dialect);
    const QString piece = likes.join(QStringLiteral(" OR "));
    return later ? QStringLiteral(" OR ") + piece : piece;
}

QString CompanyFilterBuilder::ReferenceSQL(const QString& text, const QString& sofar) const
{
    const bool later = !sofar.isEmpty();
    const QString f = column("Company", QStringLiteral("Reference"));
    // Trimmed only to spot the keywords, so " empty " counts as EMPTY; other texts keep their
    // blanks in the tests below.
    const QString t = text.trimmed().toUpper();
    if (text.isEmpty())
        return {};
    if (t == QLatin1String("EMPTY"))
        return joined(later, EmptyTextCondition(f));
    if (t == QLatin1String("ANY VALUE"))
        return joined(later, f + QStringLiteral(" IS NOT NULL"));
    if (text.contains(QLatin1Char('*'))) {
        // A star only at the start finds the references that hold the rest anywhere.
        const bool containsRest = text.startsWith(QLatin1Char('*')) && !text.endsWith(QLatin1Char('*'));
        // "*123" becomes "*123%" and then "%123%"; "12*" becomes "12%" and finds the references
        // that start with 12; "A*9" becomes "A%9".
        QString pattern = containsRest ? text + QLatin1Char('%') : text;
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        return joined(later, m_dialect.likeCondition(f, pattern));
    }
    // Without a star the reference must equal the whole text.
    return joined(later, f + QStringLiteral(" = ") + m_dialect.quote(text));
}

void CompanyFilterBuilder::SetMainSearchDate(const QString& text, const QString& field, QString& sql) const
{
    // SetSearchDate gets the growing filter itself and changes it in place, so the caller appends
    // nothing, unlike with the helpers that return a piece.
    SetSearchDate(text, field, sql, m_dialect, QStringLiteral("Company"));
}

QString CompanyFilterBuilder::NoCompany()
{
    return QStringLiteral("Company.CompanyId IS NULL");
}

QString CompanyFilterBuilder::SearchContacts(const QList<SearchRow>& rows) const
{
    QString contact;
    QString address;
    // Two strings are kept apart since contact pieces are joined by AND and typed address pieces
    // by OR. A piece is built against its own string, so a contact row does not make an address
    // row a later one.
    for (const SearchRow& row : rows) {
        if (row.caption.isEmpty())
            continue;
        const Kind kind = kindOf(row.caption);
        if (kind == Kind::ContactText)
            contact += AddSQLTextContact(DeduceFieldName(row.caption), row.text, int(contact.size()));
        else if (kind == Kind::Address)
            address += AddressSQL(row.text, address);
    }
    QList<qlonglong> keys;
    // With both present, a company must meet the address condition and have one contact that meets
    // all the contact conditions together. The address needs its brackets because AND binds
    // tighter than the ORs inside it. The two key columns get names of their own, and ID1 is the
    // one read.
    if (!contact.isEmpty() && !address.isEmpty()) {
        keys = m_lookup(QStringLiteral("SELECT CompanyContacts.CompanyId as ID1, Company.CompanyId as ID2 "
                                       "FROM Company INNER JOIN CompanyContacts ON CompanyContacts.CompanyId = "
                                       "Company.CompanyId WHERE ")
                            + contact + QStringLiteral(" AND (") + address + QLatin1Char(')'),
                        QStringLiteral("ID1"));
    } else if (!contact.isEmpty()) {
        keys = m_lookup(QStringLiteral("SELECT DISTINCT CompanyContacts.CompanyId FROM CompanyContacts WHERE ") + contact,
                        QStringLiteral("CompanyId"));
    } else if (!address.isEmpty()) {
        keys = m_lookup(QStringLiteral("SELECT DISTINCT Company.CompanyId FROM Company WHERE ") + address,
                        QStringLiteral("CompanyId"));
    } else {
        return {};
    }
    // Finding no keys must not give an empty string, which would read as no restriction and let
    // every company through.
    return keys.isEmpty() ? NoCompany() : CompanyKeyCondition(keys);
}

QString CompanyFilterBuilder::ProcessFilter(const QList<SearchRow>& rows, const FlagChoices& flags) const
{
    try {
        QString filter;
        try {
            filter = SearchContacts(rows);
        } catch (const vb::VbError& e) {
            // Going on with the other rows alone would list companies that fail the
            // contact rows: the search is given up.
            showError(e, QStringLiteral("SearchContacts"));
            // Reported passes by the VbError handler below, so the failure gets one box only.
            throw Reported{};
        }
        // The brackets keep the key condition one unit when further pieces are joined to it.
        if (!filter.isEmpty())
            filter = QLatin1Char('(') + filter + QLatin1Char(')');

        for (const SearchRow& row : rows) {
            if (row.caption.isEmpty())
                continue;
            switch (kindOf(row.caption)) {
            // Already dealt with by SearchContacts through the keys.
            case Kind::ContactText:
            case Kind::Address:
                break;
            case Kind::CompanyText:
            case Kind::UserText:
                filter += AddSQLText(DeduceFieldName(row.caption), row.text, int(filter.size()));
                break;
            case Kind::Date:
                SetMainSearchDate(row.text, DeduceFieldName(row.caption), filter);
                break;
            case Kind::Reference:
                filter += ReferenceSQL(row.text, filter);
                filter.replace(QLatin1Char('*'), QLatin1Char('%'));
                break;
            }
        }

        const struct {
            FlagChoice choice;
            const char* column;
        } groups[] = {{flags.marked, "IncludeInNextMailing"}, {flags.neverMail, "NeverMail"}, {flags.individual, "IndiNoComp"}};
        for (const auto& g : groups) {
            if (g.choice == FlagChoice::Either)
                continue;
            // Yes/no columns hold -1 and 0 on every back end.
            const QString value = g.choice == FlagChoice::Selected ? m_dialect.sqlTrue : QStringLiteral("0");
            // Emptiness is tested anew for each group, since an earlier flag may have been the
            // first piece of the filter.
            filter += joined(!filter.isEmpty(), column("Company", QString::fromLatin1(g.column)) + QStringLiteral(" = ") + value);
        }
        return filter;
    } catch (const Reported&) {
        return {};
    } catch (const vb::VbError& e) {
        showError(e, QStringLiteral("ProcessFilter"));
        return {};
    }
}

} // namespace qv
