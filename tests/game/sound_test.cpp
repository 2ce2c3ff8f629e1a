/*
 * Tests the sound functions of the game by the calls they make on the audio player. A recording
 * player is installed as the shared instance; a test sets volumes or starts music, then compares
 * the recorded calls, in order, with a list of short strings. The sound code keeps its volumes,
 * media path and looping theme between calls, so the fixture resets that state around each test.
 * Reading the record also empties it, which is why many tests read it once just to drop the calls
 * of their setup.
 */
#include "game/audio/Sound.h"

#include "engine/AudioPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using engine::AudioPlayer;
using engine::RecordingAudioPlayer;

namespace {

using Call = RecordingAudioPlayer::Call;

// A call reduced to what these tests compare: "name", "name file loop" or "name value".
std::string describe(const Call& c)
{
    if (c.name == "playBackgroundMusic" || c.name == "playEffect")
        return c.name + " " + c.file + (c.loop ? " loop" : " once");
    // Two decimals hide float rounding, so 1.0 scaled by 0.6 compares as "0.60".
    if (c.name == "setBackgroundMusicVolume" || c.name == "setEffectsVolume") {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %.2f", c.value);
        return c.name + buf;
    }
    // Arguments of other calls are dropped here; a test that needs them reads the raw record
    // instead.
    return c.name;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the new player goes in, so volumes, path and theme left by earlier code do
        // not leak into the test.
        ResetSoundStateForTests();
        auto p = std::make_unique<RecordingAudioPlayer>();
        // Taken before the move, after which p is empty. The pointer is for use during the test
        // only, since TearDown replaces the instance.
        player = p.get();
        AudioPlayer::setInstance(std::move(p));
    }
    void TearDown() override
    {
        AudioPlayer::setInstance(nullptr);
        ResetSoundStateForTests();
    }

    // Hands over the calls recorded since the last reading, so two readings in a row give an empty
    // second list.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (const auto& c : player->takeCalls())
            out.push_back(describe(c));
        return out;
    }

    RecordingAudioPlayer* player = nullptr;
};

using Calls = std::vector<std::string>;

// The volume is capped at 1 and multiplied by 0.6 before it is compared: 0.05 becomes 0.03, under
// the limit of 0.05, so effects are stopped instead of being set to a low volume.
TEST_F(SoundTest, EffectsVolumeIsScaledCappedAndSilencedBelowTheThreshold)
{
    struct Case {
        float volume;
        Calls expected;
    };
    const Case cases[] = {
        {1.0f, {"setEffectsVolume 0.60"}},
        {0.5f, {"setEffectsVolume 0.30"}},
        {2.0f, {"setEffectsVolume 0.60"}},   // capped
        {0.1f, {"setEffectsVolume 0.06"}},   // 0.06 is above 0.05
        {0.05f, {"stopAllEffects"}},
        {0.0f, {"stopAllEffects"}},
        {-1.0f, {"stopAllEffects"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        SetSfxVol(c.volume);
        EXPECT_EQ(calls(), c.expected);
    }
}

TEST_F(SoundTest, SilencingEffectsLeavesThePlayersVolumeAsItWas)
{
    SetSfxVol(0.5f);
    EXPECT_FLOAT_EQ(player->getEffectsVolume(), 0.3f);
    // 0.05 leads to stopAllEffects alone, with no volume call, so the player still reports the 0.3
    // set before.
    SetSfxVol(0.05f);
    EXPECT_FLOAT_EQ(player->getEffectsVolume(), 0.3f);
    SetSfxVol(1.0f);
    EXPECT_FLOAT_EQ(player->getEffectsVolume(), 0.6f);
}

// Playing needs more than staying unsilenced does. At 0.1 the player is still given the volume
// 0.06, yet no new effect starts; at 0.11, scaled to 0.066, it does.
TEST_F(SoundTest, EffectsPlayOnlyAboveTheirThreshold)
{
    SetMediaPath("media");
    calls();
    struct Case {
        float volume;
        bool plays;
    };
    const Case cases[] = {{0.1f, false}, {0.11f, true}, {0.0f, false}, {1.0f, true}, {0.05f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        SetSfxVol(c.volume);
        // Drops what SetSfxVol recorded, so the check below sees the calls of PlayEffect alone.
        calls();
        unsigned int id = PlayEffect("click.mp3");
        if (c.plays) {
            EXPECT_NE(id, 0xFFFFFFFFu);
            EXPECT_EQ(calls(), Calls{"playEffect media/click.mp3 once"});
        } else {
            // 0xFFFFFFFF is the id returned when nothing was played, and the player is not called
            // at all.
            EXPECT_EQ(id, 0xFFFFFFFFu);
            EXPECT_TRUE(calls().empty());
        }
    }
}

TEST_F(SoundTest, EffectsUseTheMediaPathAndThePlayersIds)
{
    // The initial effects volume (0.6) is loud enough.
    EXPECT_EQ(PlayEffect("pop.mp3"), 1u);
    SetMediaPath("media");
    EXPECT_EQ(PlayEffect("click.mp3", true), 2u);
    auto raw = player->takeCalls();
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].file, "pop.mp3");
    EXPECT_EQ(raw[1].file, "media/click.mp3");
    EXPECT_TRUE(raw[1].loop);
    EXPECT_FLOAT_EQ(raw[1].value, 1.0f);  // gain
    EXPECT_FLOAT_EQ(raw[1].pitch, 1.0f);
    EXPECT_FLOAT_EQ(raw[1].pan, 0.0f);
}

// An empty path must not leave a leading slash, which would turn the name into an absolute path.
TEST_F(SoundTest, AnEmptyMediaPathAddsNoPrefix)
{
    SetMediaPath("");
    PlayEffect("click.mp3");
    EXPECT_EQ(calls(), Calls{"playEffect click.mp3 once"});
}

// The volume is passed on first, then the theme is paused or resumed. Resuming needs a remembered
// looping theme; without one a loud volume sets the volume and nothing else.
TEST_F(SoundTest, MusicVolumePausesOrResumesTheRememberedTheme)
{
    SetMediaPath("media");
    SetMusVol(1.0f);
    EXPECT_EQ(calls(), Calls{"setBackgroundMusicVolume 1.00"}) << "nothing remembered: only the volume";

    PlayMusic("music_theme.mp3", true);
    calls();
    SetMusVol(0.0f);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 0.00", "pauseBackgroundMusic"}));
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    SetMusVol(1.0f);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "resumeBackgroundMusic"}));
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    // Low but not zero: the player gets the real value 0.05 and the theme is paused all the same.
    SetMusVol(0.05f);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 0.05", "pauseBackgroundMusic"}));
    SetMusVol(3.0f);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "resumeBackgroundMusic"})) << "capped at 1";
}

TEST_F(SoundTest, LoopingMusicThatAlreadyPlaysIsNotRestarted)
{
    SetMediaPath("media");
    PlayMusic("music_theme.mp3", true);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "playBackgroundMusic media/music_theme.mp3 loop"}));
    PlayMusic("music_theme.mp3", true);
    // The same looping file already plays, so only the volume is applied again.
    EXPECT_EQ(calls(), Calls{"setBackgroundMusicVolume 1.00"});
    PlayMusic("Music_Theme.mp3", true);  // names compare exactly
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "playBackgroundMusic media/Music_Theme.mp3 loop"}));
}

// At 0.1 a pause takes the place of the volume call and comes before the play call, the reverse of
// what ResumeMusic does below.
TEST_F(SoundTest, MusicAtALowVolumeStartsWithAPause)
{
    SetMusVol(0.1f);
    calls();
    PlayMusic("music_theme.mp3", true);
    EXPECT_EQ(calls(), (Calls{"pauseBackgroundMusic", "playBackgroundMusic music_theme.mp3 loop"}));
}

TEST_F(SoundTest, OneShotMusicIsNotRemembered)
{
    SetMediaPath("media");
    // Played twice in a row to show that the check for music already playing does not hold back
    // one-shot files.
    PlayMusic("finish.mp3", false);
    PlayMusic("finish.mp3", false);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "playBackgroundMusic media/finish.mp3 once",
                              "setBackgroundMusicVolume 1.00", "playBackgroundMusic media/finish.mp3 once"}));
    player->stopBackgroundMusic(false);
    calls();
    ResumeMusic();
    EXPECT_TRUE(calls().empty());
    SetMusVol(1.0f);
    EXPECT_EQ(calls(), Calls{"setBackgroundMusicVolume 1.00"}) << "no looping music to resume";
}

TEST_F(SoundTest, OneShotMusicReplacesTheRememberedTheme)
{
    PlayMusic("music_theme.mp3", true);
    PlayMusic("finish.mp3", false);
    PlayMusic("music_theme.mp3", true);
    auto raw = player->takeCalls();
    int plays = 0;
    for (const auto& c : raw)
        plays += c.name == "playBackgroundMusic";
    // Had the theme still been remembered after the one-shot, the third call would have been taken
    // as already playing and only two plays recorded.
    EXPECT_EQ(plays, 3);
}

// ResumeMusic stops and plays the file again, whereas raising the volume with SetMusVol continues
// it through resumeBackgroundMusic. The volume is set last, after the play call.
TEST_F(SoundTest, ResumeRestartsAPausedThemeFromItsBeginning)
{
    SetMediaPath("media");
    PlayMusic("music_theme.mp3", true);
    player->pauseBackgroundMusic();
    calls();
    ResumeMusic();
    EXPECT_EQ(calls(), (Calls{"stopBackgroundMusic", "playBackgroundMusic media/music_theme.mp3 loop",
                              "setBackgroundMusicVolume 1.00"}));
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
}

TEST_F(SoundTest, ResumeKeepsTheMusicData)
{
    PlayMusic("music_theme.mp3", true);
    player->stopBackgroundMusic(false);
    player->takeCalls();
    ResumeMusic();
    auto raw = player->takeCalls();
    ASSERT_FALSE(raw.empty());
    // Read raw because the string form leaves out the argument of the stop call; false is recorded
    // as 0.
    EXPECT_EQ(raw[0].name, "stopBackgroundMusic");
    EXPECT_FLOAT_EQ(raw[0].value, 0.f) << "stopped without releasing the data";
}

TEST_F(SoundTest, ResumeDoesNothingWhileTheMusicPlays)
{
    PlayMusic("music_theme.mp3", true);
    calls();
    ResumeMusic();
    EXPECT_TRUE(calls().empty());
}

TEST_F(SoundTest, ResumeWithoutRememberedMusicDoesNothing)
{
    ResumeMusic();
    EXPECT_TRUE(calls().empty());
}

TEST_F(SoundTest, ResumeAtLowVolumeRestartsAndPauses)
{
    PlayMusic("music_theme.mp3", true);
    SetMusVol(0.0f);  // pauses
    calls();
    ResumeMusic();
    // The pause comes after the play call, so the restarted theme ends up silent.
    EXPECT_EQ(calls(), (Calls{"stopBackgroundMusic", "playBackgroundMusic music_theme.mp3 loop", "pauseBackgroundMusic"}));
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
}

TEST_F(SoundTest, SilentStartSetsBothVolumesBeforeTheTheme)
{
    // The launch with sound switched off.
    SetMediaPath("media");
    // Records a pause although no theme is known yet. PlayMusic adds its own, hence the two pauses
    // in the list below.
    SetMusVol(0.0f);
    SetSfxVol(0.0f);
    PlayMusic("music_theme.mp3", true);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 0.00", "pauseBackgroundMusic", "stopAllEffects",
                              "pauseBackgroundMusic", "playBackgroundMusic media/music_theme.mp3 loop"}));
    EXPECT_FLOAT_EQ(player->getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(PlayEffect("click.mp3"), 0xFFFFFFFFu);
    // Switching sound on later makes the theme audible without restarting it.
    SetMusVol(1.0f);
    SetSfxVol(1.0f);
    EXPECT_EQ(calls(), (Calls{"setBackgroundMusicVolume 1.00", "resumeBackgroundMusic", "setEffectsVolume 0.60"}));
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
}

// Each ordered comparison with NaN is false, so NaN ends up silent only where the code asks
// whether the volume is above a limit. Turning such a test round would let NaN through as loud.
TEST_F(SoundTest, NanVolumesCountAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SetSfxVol(nan);
    EXPECT_EQ(calls(), Calls{"stopAllEffects"});
    EXPECT_EQ(PlayEffect("click.mp3"), 0xFFFFFFFFu);
    SetMusVol(nan);
    PlayMusic("music_theme.mp3", true);
    auto c = calls();
    // Guards the indexing below. The first entry is the volume call, left uncompared because the
    // printed form of NaN varies between C libraries; the two pauses come from SetMusVol and
    // PlayMusic.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[1], "pauseBackgroundMusic");
    EXPECT_EQ(c[2], "pauseBackgroundMusic");
}

}  // namespace
