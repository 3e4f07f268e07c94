#include "sentsave.h"

#include <QObject>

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

bool SaveOnce(QObject& window, const std::function<bool()>& write)
{
    return SaveOnce(SentSaveOf(window), write);
}

bool SaveOnce(adodb::SentSave& sent, const std::function<bool()>& write)
{
    const adodb::SentSave::Noting noting(sent);
    return write();
}

} // namespace vb
