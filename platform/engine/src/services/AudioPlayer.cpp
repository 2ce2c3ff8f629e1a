/*
 * Provides the shared audio player and a default implementation that makes no sound but logs each
 * command and tracks music and volume state. Commands pass through record into a bounded list,
 * which takeCalls hands over and empties. The state getters answer from the tracked fields, so
 * they do not depend on whether the log has been taken.
 */
#include "engine/AudioPlayer.h"

namespace engine {

namespace {

std::unique_ptr<AudioPlayer>& instanceSlot()
{
    static std::unique_ptr<AudioPlayer> player;
    return player;
}

float clampVolume(float v)
{
    if (!(v > 0.f))  // also NaN
        return 0.f;
    return v > 1.f ? 1.f : v;
}

RecordingAudioPlayer::Call action(const char* name, float value = 0.f)
{
    RecordingAudioPlayer::Call c;
    c.name = name;
    c.value = value;
    return c;
}

}  // namespace

AudioPlayer* AudioPlayer::getInstance()
{
    auto& slot = instanceSlot();
    // Also runs after setInstance was given null, so callers get a recording player rather than a
    // null pointer.
    if (!slot)
        slot = std::make_unique<RecordingAudioPlayer>();
    return slot.get();
}

void AudioPlayer::setInstance(std::unique_ptr<AudioPlayer> player)
{
    // The previous player is destroyed here, so pointers obtained earlier from getInstance must
    // not be used any more.
    instanceSlot() = std::move(player);
}

void RecordingAudioPlayer::record(Call call)
{
    // Trimming waits until the list holds twice kMaxCalls and then cuts it to kMaxCalls, so the
    // cost of shifting elements is paid once in many calls instead of on each one.
    if (calls_.size() >= 2 * kMaxCalls)  // nobody is taking them: keep the latest only
        calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(kMaxCalls));
    calls_.push_back(std::move(call));
}

void RecordingAudioPlayer::playBackgroundMusic(const std::string& file, bool loop)
{
    Call c = action("playBackgroundMusic");
    c.file = file;
    c.loop = loop;
    record(std::move(c));
    music_ = file;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void RecordingAudioPlayer::stopBackgroundMusic(bool releaseData)
{
    // The flag travels in the value field, as 1 for release and 0 otherwise.
    record(action("stopBackgroundMusic", releaseData ? 1.f : 0.f));
    musicPlaying_ = false;
    musicPaused_ = false;
    if (releaseData)
        music_.clear();
}

void RecordingAudioPlayer::pauseBackgroundMusic()
{
    record(action("pauseBackgroundMusic"));
    // Only playing music can become paused, so a resume after a stop, or without music, changes
    // nothing although it is still logged.
    if (musicPlaying_) {
        musicPlaying_ = false;
        musicPaused_ = true;
    }
}

void RecordingAudioPlayer::resumeBackgroundMusic()
{
    record(action("resumeBackgroundMusic"));
    if (musicPaused_) {
        musicPaused_ = false;
        musicPlaying_ = true;
    }
}

bool RecordingAudioPlayer::isBackgroundMusicPlaying() const
{
    return musicPlaying_;
}

float RecordingAudioPlayer::getBackgroundMusicVolume() const
{
    return musicVolume_;
}

void RecordingAudioPlayer::setBackgroundMusicVolume(float volume)
{
    // The log keeps the volume as requested, while the tracked value is clamped to 0 to 1. A
    // request of 1.5 is logged as 1.5 and read back as 1.
    record(action("setBackgroundMusicVolume", volume));
    musicVolume_ = clampVolume(volume);
}

unsigned int RecordingAudioPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain)
{
    unsigned int id = nextEffectId_++;
    // The last id handed out before the wrap is 0xFFFFFFFE, and numbering restarts at 1, so
    // wrapping does not produce 0 either.
    if (nextEffectId_ == 0xFFFFFFFFu)  // wraps before the game's "not played" id
        nextEffectId_ = 1;
    Call c = action("playEffect", gain);
    c.file = file;
    c.loop = loop;
    c.pitch = pitch;
    c.pan = pan;
    c.id = id;
    record(std::move(c));
    return id;
}

void RecordingAudioPlayer::stopAllEffects()
{
    record(action("stopAllEffects"));
}

void RecordingAudioPlayer::pauseAllEffects()
{
    record(action("pauseAllEffects"));
}

void RecordingAudioPlayer::resumeAllEffects()
{
    record(action("resumeAllEffects"));
}

float RecordingAudioPlayer::getEffectsVolume() const
{
    return effectsVolume_;
}

void RecordingAudioPlayer::setEffectsVolume(float volume)
{
    record(action("setEffectsVolume", volume));
    effectsVolume_ = clampVolume(volume);
}

std::vector<RecordingAudioPlayer::Call> RecordingAudioPlayer::takeCalls()
{
    std::vector<Call> taken;
    // The swap leaves calls_ empty, so each logged call is handed out once.
    taken.swap(calls_);
    return taken;
}

}  // namespace engine
