#pragma once
// Errors the way the program's handlers expect them: a number and a description,
// raised where the failure happens and trapped by the procedure that can report it.

#include <QString>
#include <stdexcept>

namespace vb {

class VbError : public std::runtime_error {
public:
    VbError(long number, QString description, QString source = QString())
        : std::runtime_error(description.toStdString()),
          m_number(number), m_description(std::move(description)), m_source(std::move(source)) {}

    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }

private:
    long m_number;
    QString m_description;
    QString m_source;
};

// Run-time error numbers used across the program.
namespace err {
constexpr long InvalidProcedureCall = 5;
constexpr long InvalidFileFormat = 321;         // a file that cannot be read as its kind (a calendar)
constexpr long ObjectUnloaded = 364;
constexpr long SettingsFileNotWritten = 5000;   // settings store: "<path> not found"
constexpr long SettingMissing = 5100;           // settings store: the key's name
}

} // namespace vb
