#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The simple audio player: one background-music channel and any number of effects. File
// names are resolved through FileUtils (archives included). A missing file plays nothing.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // The process-wide player; a recording player until a host installs another.
    static AudioPlayer* getInstance();
    static void setInstance(std::unique_ptr<AudioPlayer> player);

    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void stopBackgroundMusic(bool releaseData = false) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual float getBackgroundMusicVolume() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;

    virtual unsigned int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual float getEffectsVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Logs every call (for tests and headless runs) and keeps the state a real player would
// report (music playing or paused, volumes). Nothing is audible.
class RecordingAudioPlayer : public AudioPlayer {
public:
    struct Call {
        std::string name;   // "playBackgroundMusic", "playEffect", "setEffectsVolume", ...
        std::string file;   // for plays; "" otherwise
        bool loop = false;
        float value = 0.f;  // volume for volume setters, gain for effects
    };

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    float getBackgroundMusicVolume() const override;
    void setBackgroundMusicVolume(float volume) override;
    unsigned int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    float getEffectsVolume() const override;
    void setEffectsVolume(float volume) override;

    // Calls recorded since the last take (and clears them).
    std::vector<Call> takeCalls();
    const std::vector<Call>& calls() const { return calls_; }
    const std::string& currentMusic() const { return music_; }

private:
    std::vector<Call> calls_;
    std::string music_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;
    unsigned int nextEffectId_ = 1;
};

// SDL_mixer implementation for the window build; falls back to silence (but still
// answers like the recording player) when no audio device can be opened.
std::unique_ptr<AudioPlayer> createSdlMixerAudioPlayer();

}  // namespace engine
