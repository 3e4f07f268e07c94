#pragma once
// Playing a short sound file once, to its end, before the caller goes on. No file, a file
// that cannot be read or no audio device: nothing is played and the caller goes on.

#include <QString>
#include <functional>

namespace vb {

void PlaySoundFile(const QString& path);

// Test seam: while set, PlaySoundFile calls this with the path instead of playing.
using SoundHook = std::function<void(const QString&)>;
void setSoundHook(SoundHook hook);

} // namespace vb
