#include "workbook.h"

#include "filereplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

namespace vb {

namespace {

VbError refused(const QString& what)
{
    return VbError(workbookerr::Refused, QStringLiteral("The workbook could not be written: ") + what);
}

// The most characters a cell takes.
constexpr qsizetype CellLimit = 32767;

lxw_datetime toLxw(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

} // namespace

struct Workbook::Impl {
    QString target;
    QString part;
    QByteArray partName;
    // Held open, and so locked, until the part takes the target's place or is removed: a
    // clean-up at a later write to the same file leaves a workbook still being written.
    int partLock = -1;

    ~Impl()
    {
        if (partLock >= 0)
            ::close(partLock);
    }
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    QHash<int, lxw_format*> columnFormats;
    lxw_format* dateFormat = nullptr;   // a date in a column without a format of its own
};

Workbook::Workbook(const QString& path) : d(std::make_unique<Impl>())
{
    d->target = path;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw refused(QStringLiteral("the folder ") + QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(" does not exist."));
    if (info.isDir() || (info.exists() && !info.isWritable()))
        throw refused(QStringLiteral("the file ") + QDir::toNativeSeparators(path) + QStringLiteral(" may not be written."));
    // What a killed export to the same file left goes first.
    qv::RemoveAbandonedTemporaries(info.absoluteFilePath());
    d->partLock = qv::openReplacementTemporary(info.absoluteFilePath(), O_WRONLY, d->part);
    if (d->partLock < 0)
        throw refused(QStringLiteral("the folder ") + QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(" may not be written."));
    d->partName = QFile::encodeName(d->part);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    d->book = workbook_new_opt(d->partName.constData(), &options);
    if (d->book)
        d->sheet = workbook_add_worksheet(d->book, nullptr);
    if (!d->sheet) {
        QFile::remove(d->part);
        throw refused(QStringLiteral("out of memory."));
    }
    d->dateFormat = workbook_add_format(d->book);
    format_set_num_format(d->dateFormat, "dd/mm/yyyy hh:mm:ss");
}

Workbook::~Workbook()
{
    if (d->book) {
        // The library writes the file as it frees the workbook: the half-made file is removed.
        workbook_close(d->book);
        QFile::remove(d->part);
    }
}

void Workbook::setColumnFormat(int column, const QString& numberFormat)
{
    lxw_format* format = workbook_add_format(d->book);
    format_set_num_format(format, numberFormat.toUtf8().constData());
    d->columnFormats.insert(column, format);
    const lxw_error e = worksheet_set_column(d->sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), LXW_DEF_COL_WIDTH, format);
    if (e != LXW_NO_ERROR)
        throw refused(QString::fromUtf8(lxw_strerror(e)));
}

void Workbook::write(int row, int column, const QVariant& value)
{
    const auto r = lxw_row_t(row - 1);
    const auto c = lxw_col_t(column - 1);
    lxw_format* format = d->columnFormats.value(column, nullptr);
    lxw_error e = LXW_NO_ERROR;
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        const lxw_datetime when = toLxw(dt);
        e = worksheet_write_datetime(d->sheet, r, c, const_cast<lxw_datetime*>(&when), format ? format : d->dateFormat);
        break;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::Long:
        e = worksheet_write_number(d->sheet, r, c, value.toDouble(), format);
        break;
    default: {
        QString text = value.toString();
        if (text.isEmpty())
            return;
        // A cell holds at most 32,767 characters: a longer text (a long note) is cut there
        // rather than refused, so that one value never stops the whole workbook.
        if (text.size() > CellLimit) {
            const QList<uint> characters = text.toUcs4();
            if (characters.size() > CellLimit)
                text = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), CellLimit);
        }
        e = worksheet_write_string(d->sheet, r, c, text.toUtf8().constData(), format);
    }
    }
    if (e != LXW_NO_ERROR)
        throw refused(QString::fromUtf8(lxw_strerror(e)));
}

void Workbook::close()
{
    lxw_workbook* book = d->book;
    d->book = nullptr;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        QFile::remove(d->part);
        throw refused(QString::fromUtf8(lxw_strerror(e)));
    }
    if (const int error = qv::replaceWithFinished(d->part, d->target))
        throw refused(qv::isDiskFull(error) ? QStringLiteral("the disk is full.")
                                            : QStringLiteral("the file ") + QDir::toNativeSeparators(d->target)
                                                  + QStringLiteral(" may not be written."));
}

} // namespace vb
