/*
 * Makes Qt's asynchronous sound effect block its caller: signal handlers start playback and end a
 * local event loop, and a single-shot timer bounds the wait. An installed hook replaces all of
 * this, even the check that the file exists.
 */
#include "sound.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace vb {

namespace {
SoundHook& hook()
{
    static SoundHook h;
    return h;
}
} // namespace

void PlaySoundFile(const QString& path)
{
    if (hook()) {
        hook()(path);
        return;
    }
    if (!QFileInfo(path).isFile())
        return;
    QSoundEffect effect;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    // A sound of the program is a few seconds at most: never wait longer than this.
    guard.setInterval(10000);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error)
            loop.quit();
        else if (effect.status() == QSoundEffect::Ready && !effect.isPlaying())
            effect.play();
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (!effect.isPlaying())
            loop.quit();
    });
    effect.setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    // A load that fails at once may already have called quit, which has no effect before exec;
    // without this return the loop would run until the guard fires.
    if (effect.status() == QSoundEffect::Error)
        return;
    if (effect.status() == QSoundEffect::Ready)
        effect.play();
    guard.start();
    // User input stays queued meanwhile, but timers and repaints still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    effect.stop();
}

void setSoundHook(SoundHook h)
{
    hook() = std::move(h);
}

} // namespace vb
