/*
 * Finds or makes the record of a save, either in a child object of the window or in a map by item
 * name, and runs the save while that record is noting it.
 */
#include "sentsave.h"

#include <QObject>

#include <map>
#include <memory>

namespace vb {

namespace {

// Held by the window as a child object, so that it goes with the window.
class SentSaveHolder : public QObject {
public:
    explicit SentSaveHolder(QObject* window) : QObject(window) { setObjectName(QStringLiteral("qv_sentSave")); }
    adodb::SentSave sent;
};

} // namespace

adodb::SentSave& SentSaveOf(QObject& window)
{
    for (QObject* child : window.children())
        if (auto* holder = dynamic_cast<SentSaveHolder*>(child))
            return holder->sent;
    return (new SentSaveHolder(&window))->sent;
}

namespace {

std::map<QString, std::unique_ptr<adodb::SentSave>>& itemSaves()
{
    static std::map<QString, std::unique_ptr<adodb::SentSave>> saves;
    return saves;
}

} // namespace

adodb::SentSave& SentSaveOf(const QString& item)
{
    // The record is held by pointer, so a reference to it stays valid as other items are added,
    // until the item is dropped.
    std::unique_ptr<adodb::SentSave>& sent = itemSaves()[item];
    if (!sent)
        sent = std::make_unique<adodb::SentSave>();
    return *sent;
}

void DropSentSave(const QString& item)
{
    itemSaves().erase(item);
}

void DropEveryItemsSentSave()
{
    itemSaves().clear();
}

bool SaveOnce(QObject& window, const std::function<bool()>& write)
{
    return SaveOnce(SentSaveOf(window), write);
}

bool SaveOnce(adodb::SentSave& sent, const std::function<bool()>& write)
{
    // Needs its name: an unnamed object would be destroyed before write() runs. This one lasts
    // until write() returns or throws.
    const adodb::SentSave::Noting noting(sent);
    return write();
}

} // namespace vb
