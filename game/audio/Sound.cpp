#include "game/audio/Sound.h"

#include "engine/AudioPlayer.h"

namespace {

float g_sfxVolume = 0.6f;
float g_musicVolume = 1.0f;
std::string g_mediaPath;
std::string g_currentMusic;  // the looping music last started; "" for none or a one-shot
bool g_musicLoop = false;

engine::AudioPlayer* player()
{
    return engine::AudioPlayer::getInstance();
}

// The music volume, or a pause when it is too low to be worth playing. Written as
// "not above" so that a NaN volume counts as silence.
void applyMusicVolume()
{
    if (g_musicVolume > 0.1f)
        player()->setBackgroundMusicVolume(g_musicVolume);
    else
        player()->pauseBackgroundMusic();
}

}  // namespace

void SetMediaPath(const std::string& folder)
{
    // An empty folder means no prefix; "/" alone would make every name absolute.
    g_mediaPath = folder.empty() ? std::string() : folder + "/";
}

void SetSfxVol(float volume)
{
    g_sfxVolume = volume;
    float scaled = volume * 0.6f;
    if (scaled > 0.6f)
        scaled = 0.6f;
    if (scaled > 0.05f)
        player()->setEffectsVolume(scaled);
    else
        player()->stopAllEffects();
}

void SetMusVol(float volume)
{
    g_musicVolume = volume;
    player()->setBackgroundMusicVolume(volume > 1.0f ? 1.0f : volume);
    if (!(volume > 0.05f))
        player()->pauseBackgroundMusic();
    else if (!g_currentMusic.empty())
        player()->resumeBackgroundMusic();
}

unsigned int PlayEffect(const std::string& name, bool loop)
{
    if (!(g_sfxVolume > 0.1f))
        return 0xFFFFFFFFu;
    return player()->playEffect(g_mediaPath + name, loop, 1.0f, 0.0f, 1.0f);
}

void PlayMusic(const std::string& name, bool loop)
{
    applyMusicVolume();
    if (name == g_currentMusic)
        return;
    g_currentMusic = loop ? name : std::string();
    g_musicLoop = loop;
    player()->playBackgroundMusic(g_mediaPath + name, loop);
}

void ResumeMusic()
{
    if (player()->isBackgroundMusicPlaying())
        return;
    if (g_currentMusic.empty() || !g_musicLoop)
        return;
    player()->stopBackgroundMusic(false);
    player()->playBackgroundMusic(g_mediaPath + g_currentMusic, g_musicLoop);
    applyMusicVolume();
}

void ResetSoundStateForTests()
{
    g_sfxVolume = 0.6f;
    g_musicVolume = 1.0f;
    g_mediaPath.clear();
    g_currentMusic.clear();
    g_musicLoop = false;
}
