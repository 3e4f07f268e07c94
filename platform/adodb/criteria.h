#pragma once
// The criteria of a record set's Filter and Find, fields compared with values and joined:
//   "CompanyId = 5", "Town = 'Leeds' AND (Category <> 'Lapsed' OR NeverMail = 0)",
//   "Company LIKE 'Acme*'", "FirstContactDate >= #2024-01-31#", "LastMailedDate = Null".
// Names must be fields of the record set; values are typed by their field and reach SQL
// only as bound parameters. Anything else raises 3001.

#include "platform/dialect.h"
#include "values.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace adodb {

class Criteria {
public:
    Criteria();
    ~Criteria();
    Criteria(Criteria&&) noexcept;
    Criteria& operator=(Criteria&&) noexcept;

    // fields: the record set's columns (a name is looked up without regard to case).
    static Criteria parse(const QString& text, const QVector<ColumnInfo>& fields);

    // The condition as SQL over the record set's table; its values appended to params.
    // columnSql gives the SQL text that names field i.
    QString toSql(Backend backend, const std::function<QString(int)>& columnSql, QVariantList& params) const;

    // Whether a row matches; value gives field i in the program's form.
    bool matches(const std::function<QVariant(int)>& value) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    QVector<ColumnInfo> m_fields;
};

} // namespace adodb
