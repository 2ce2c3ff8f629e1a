/*
 * Tests the audio player interface in its recording form, which logs calls and keeps the state
 * they imply, and in the SDL_mixer form, which also plays files. The recording tests compare the
 * log from takeCalls() and the music and volume state that the calls leave. The SDL tests write
 * small sound files into a temporary resource root and choose the audio driver through
 * SDL_AUDIODRIVER, which must be set before openDevice(). The SDL player is itself a recording
 * player, so it can be asked the same questions before, after or without an open device.
 */
#include "engine/AudioPlayer.h"
#include "engine/FileUtils.h"

#include "services_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using engine::AudioPlayer;
using engine::FileUtils;
using engine::RecordingAudioPlayer;
using services_test::TempDir;
using services_test::writeFile;

namespace {

using Call = RecordingAudioPlayer::Call;

std::vector<std::string> names(const std::vector<Call>& calls)
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.name);
    return out;
}

TEST(AudioPlayerInstance, IsARecordingPlayerUntilAHostInstallsAnother)
{
    // The instance is shared by the whole process; clearing it first makes the result independent
    // of what ran before.
    AudioPlayer::setInstance(nullptr);
    AudioPlayer* first = AudioPlayer::getInstance();
    ASSERT_NE(dynamic_cast<RecordingAudioPlayer*>(first), nullptr);
    EXPECT_EQ(AudioPlayer::getInstance(), first);

    auto mine = std::make_unique<RecordingAudioPlayer>();
    RecordingAudioPlayer* raw = mine.get();
    AudioPlayer::setInstance(std::move(mine));
    EXPECT_EQ(AudioPlayer::getInstance(), raw);

    AudioPlayer::setInstance(nullptr);
    auto* fresh = dynamic_cast<RecordingAudioPlayer*>(AudioPlayer::getInstance());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->calls().empty());
}

TEST(RecordingAudioPlayer, RecordsEveryActionWithItsArguments)
{
    RecordingAudioPlayer p;
    p.playBackgroundMusic("media/music_theme.mp3", true);
    p.setBackgroundMusicVolume(0.5f);
    // Ids count from 1 in the order of the playEffect() calls.
    EXPECT_EQ(p.playEffect("media/click.mp3", false, 1.f, 0.f, 1.f), 1u);
    EXPECT_EQ(p.playEffect("media/pop.mp3", true, 0.5f, -0.25f, 0.75f), 2u);
    p.setEffectsVolume(0.6f);
    p.stopAllEffects();
    p.pauseAllEffects();
    p.resumeAllEffects();
    p.pauseBackgroundMusic();
    p.resumeBackgroundMusic();
    p.stopBackgroundMusic(true);
    (void)p.isBackgroundMusicPlaying();  // queries are not recorded
    (void)p.getEffectsVolume();

    auto calls = p.takeCalls();
    EXPECT_EQ(names(calls), (std::vector<std::string>{"playBackgroundMusic", "setBackgroundMusicVolume", "playEffect",
                                                      "playEffect", "setEffectsVolume", "stopAllEffects",
                                                      "pauseAllEffects", "resumeAllEffects", "pauseBackgroundMusic",
                                                      "resumeBackgroundMusic", "stopBackgroundMusic"}));
    EXPECT_EQ(calls[0].file, "media/music_theme.mp3");
    EXPECT_TRUE(calls[0].loop);
    EXPECT_FLOAT_EQ(calls[1].value, 0.5f);
    EXPECT_EQ(calls[2].file, "media/click.mp3");
    EXPECT_FALSE(calls[2].loop);
    EXPECT_FLOAT_EQ(calls[2].value, 1.f);
    EXPECT_EQ(calls[2].id, 1u);
    EXPECT_TRUE(calls[3].loop);
    // playEffect() takes pitch and pan before its last argument, and that last one lands in value,
    // the field that holds the volume for the volume calls.
    EXPECT_FLOAT_EQ(calls[3].value, 0.75f);
    EXPECT_FLOAT_EQ(calls[3].pitch, 0.5f);
    EXPECT_FLOAT_EQ(calls[3].pan, -0.25f);
    EXPECT_FLOAT_EQ(calls[4].value, 0.6f);
    EXPECT_FLOAT_EQ(calls[10].value, 1.f) << "stop with releaseData";
    EXPECT_TRUE(p.takeCalls().empty());
    EXPECT_TRUE(p.calls().empty());
}

// One action and the state expected right after it; current is the music file still remembered.
struct MusicStep {
    const char* action;
    bool playing;
    bool paused;
    const char* current;
};

TEST(RecordingAudioPlayer, MusicStateFollowsTheCalls)
{
    const MusicStep steps[] = {
        {"pause", false, false, ""},         // nothing to pause
        {"resume", false, false, ""},        // nothing paused
        {"play a", true, false, "a"},
        {"pause", false, true, "a"},
        {"pause", false, true, "a"},
        {"resume", true, false, "a"},
        {"resume", true, false, "a"},
        {"stop", false, false, "a"},         // data kept
        {"resume", false, false, "a"},       // stopped is not paused
        {"play b", true, false, "b"},
        {"pause", false, true, "b"},
        {"play a", true, false, "a"},        // a new play clears the pause
        {"stop release", false, false, ""},
    };
    // One player runs through all the rows, so each row starts from the state the row before left,
    // and the order of the table matters.
    RecordingAudioPlayer p;
    for (const auto& s : steps) {
        std::string action = s.action;
        SCOPED_TRACE(action);
        // Anything but the four named actions is a play, and substr(5) cuts off "play ", so "play
        // a" plays the file a.
        if (action == "pause")
            p.pauseBackgroundMusic();
        else if (action == "resume")
            p.resumeBackgroundMusic();
        else if (action == "stop")
            p.stopBackgroundMusic(false);
        else if (action == "stop release")
            p.stopBackgroundMusic(true);
        else
            p.playBackgroundMusic(action.substr(5), false);
        EXPECT_EQ(p.isBackgroundMusicPlaying(), s.playing);
        EXPECT_EQ(p.isBackgroundMusicPaused(), s.paused);
        EXPECT_EQ(p.currentMusic(), s.current);
    }
}

TEST(RecordingAudioPlayer, VolumesAreClampedInStateButRecordedAsGiven)
{
    struct Case {
        float given;
        float kept;
    };
    // The state is held to 0..1, so 1.5 becomes 1 and -0.2 becomes 0; NaN, which compares false
    // with both bounds, must come out as 0.
    const Case cases[] = {{0.3f, 0.3f}, {1.5f, 1.f}, {-0.2f, 0.f}, {0.f, 0.f}, {1.f, 1.f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.f}};
    RecordingAudioPlayer p;
    EXPECT_FLOAT_EQ(p.getBackgroundMusicVolume(), 1.f);
    EXPECT_FLOAT_EQ(p.getEffectsVolume(), 1.f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        p.setBackgroundMusicVolume(c.given);
        p.setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(p.getBackgroundMusicVolume(), c.kept);
        EXPECT_FLOAT_EQ(p.getEffectsVolume(), c.kept);
        auto calls = p.takeCalls();
        // The two setters are logged and the getters between are not, so calls[0] is the music
        // volume.
        ASSERT_EQ(calls.size(), 2u);
        if (std::isnan(c.given))
            EXPECT_TRUE(std::isnan(calls[0].value));
        else
            EXPECT_FLOAT_EQ(calls[0].value, c.given);
    }
}

TEST(RecordingAudioPlayer, AnUntakenLogKeepsTheLatestCalls)
{
    RecordingAudioPlayer p;
    // Three times the cap and a bit more: the log must have dropped old entries, while between
    // kMaxCalls and twice that many stay.
    const std::size_t total = 3 * RecordingAudioPlayer::kMaxCalls + 17;
    for (std::size_t i = 0; i < total; ++i)
        p.playEffect("e" + std::to_string(i), false, 1.f, 0.f, 1.f);
    auto calls = p.takeCalls();
    ASSERT_GE(calls.size(), RecordingAudioPlayer::kMaxCalls);
    EXPECT_LE(calls.size(), 2 * RecordingAudioPlayer::kMaxCalls);
    EXPECT_EQ(calls.back().file, "e" + std::to_string(total - 1));
    EXPECT_EQ(calls.back().id, total);
    // Ids run 1, 2, 3 and so on, so for consecutive entries first id + count - 1 is the last id; 5
    // kept calls ending at 100 would start at 96.
    EXPECT_EQ(calls.front().id + calls.size() - 1, total) << "no gaps among the kept calls";
}

// A mono 16-bit PCM WAV of the given length.
std::string makeWav(int millis)
{
    const int rate = 22050;
    // 2000 ms gives 22050 * 2000 / 1000 = 44100 samples. The product is an int, so millis must
    // stay below about 97000.
    const std::uint32_t samples = static_cast<std::uint32_t>(rate * millis / 1000);
    std::string w;
    // Writes the low byte first, as RIFF requires, whatever the byte order of the host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
        w += static_cast<char>(v & 0xff);
        w += static_cast<char>(v >> 8);
    };
    w += "RIFF";
    // Counts what follows this field: 36 bytes of headers plus 2 per sample, 88236 for 44100
    // samples.
    u32(36 + samples * 2);
    w += "WAVEfmt ";
    u32(16);
    // Format 1 is plain PCM; the next field is the single channel.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second for one channel of two bytes: 44100. The next field is the 2 bytes of one
    // sample frame.
    u32(rate * 2);
    u16(2);
    u16(16);
    w += "data";
    u32(samples * 2);
    // A sine that advances 0.05 radians a sample, about 175 Hz. Going through int16_t keeps the
    // negative half as two's complement before the bytes are split.
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.05))));
    return w;
}

// Gives each test a resource root with two real WAV files and puts SDL_AUDIODRIVER back
// afterwards, since the tests change it for the whole process.
class SdlMixerAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setResourceRoot(tmp.path());
        writeFile(tmp / "media/theme.wav", makeWav(2000));
        writeFile(tmp / "media/click.wav", makeWav(100));
        // The text is copied because a later setenv() may invalidate the pointer getenv()
        // returned; hadDriver tells unset apart from set but empty.
        const char* old = std::getenv("SDL_AUDIODRIVER");
        hadDriver = old != nullptr;
        if (old)
            oldDriver = old;
    }
    void TearDown() override
    {
        if (hadDriver)
            setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        // The instance still points into tmp, which goes away with the fixture.
        FileUtils::destroyInstance();
    }

    TempDir tmp;
    bool hadDriver = false;
    std::string oldDriver;
};

TEST_F(SdlMixerAudioPlayerTest, WithoutADeviceItAnswersLikeTheRecordingPlayer)
{
    // SDL has no driver of this name, so openDevice() cannot open anything and the player has to
    // carry on with its recorded state.
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    auto player = engine::createSdlMixerAudioPlayer();
    player->openDevice();
    auto* rec = dynamic_cast<RecordingAudioPlayer*>(player.get());
    ASSERT_NE(rec, nullptr);
    player->playBackgroundMusic("media/missing.mp3", true);
    // With no device the file is not needed, so even a missing one counts as playing.
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->pauseBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(player->playEffect("media/click.wav", false, 1.f, 0.f, 1.f), 1u);
    EXPECT_EQ(player->playEffect("media/none.mp3", false, 1.f, 0.f, 1.f), 2u);
    player->setEffectsVolume(0.6f);
    EXPECT_FLOAT_EQ(player->getEffectsVolume(), 0.6f);
    EXPECT_EQ(names(rec->takeCalls()), (std::vector<std::string>{"playBackgroundMusic", "pauseBackgroundMusic",
                                                                 "playEffect", "playEffect", "setEffectsVolume"}));
}

TEST_F(SdlMixerAudioPlayerTest, PlaysFilesThroughTheFileLayer)
{
    // SDL's dummy driver opens without sound hardware and discards the output.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto player = engine::createSdlMixerAudioPlayer();
    player->openDevice();

    player->playBackgroundMusic("media/theme.wav", true);
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->pauseBackgroundMusic();
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    player->resumeBackgroundMusic();
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->stopBackgroundMusic(false);
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    player->playBackgroundMusic("media/theme.wav", true);  // again from the kept data
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    player->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(player->getBackgroundMusicVolume(), 0.25f);

    // A missing file plays nothing; effects still get their ids.
    player->playBackgroundMusic("media/missing.mp3", true);
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    EXPECT_EQ(player->playEffect("media/click.wav", false, 1.f, 0.5f, 0.5f), 1u);
    EXPECT_EQ(player->playEffect("media/missing.mp3", false, 1.f, 0.f, 1.f), 2u);
    EXPECT_EQ(player->playEffect("media/click.wav", true, 1.f, -1.f, 1.f), 3u);
    player->setEffectsVolume(0.3f);
    player->pauseAllEffects();
    player->resumeAllEffects();
    player->stopAllEffects();
    EXPECT_FLOAT_EQ(player->getEffectsVolume(), 0.3f);

    // Not a sound at all: nothing plays, nothing breaks.
    writeFile(tmp / "media/bad.mp3", "this is not audio");
    player->playBackgroundMusic("media/bad.mp3", false);
    EXPECT_FALSE(player->isBackgroundMusicPlaying());
    // Failed plays use up ids too: this is the fourth call, so it gets 4.
    EXPECT_EQ(player->playEffect("media/bad.mp3", false, 1.f, 0.f, 1.f), 4u);
}

// The host opens the device after the first frame; what the game asked for before that is
// what plays once it is open.
TEST_F(SdlMixerAudioPlayerTest, MusicAskedForBeforeTheDeviceOpensStartsWithIt)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // The braces destroy each player before the next one opens the device.
        auto player = engine::createSdlMixerAudioPlayer();
        player->playBackgroundMusic("media/theme.wav", true);
        EXPECT_TRUE(player->isBackgroundMusicPlaying());
        player->setBackgroundMusicVolume(0.5f);
        EXPECT_EQ(player->playEffect("media/click.wav", false, 1.f, 0.f, 1.f), 1u);
        player->openDevice();
        EXPECT_TRUE(player->isBackgroundMusicPlaying()) << "the mixer plays the music asked for";
        EXPECT_FLOAT_EQ(player->getBackgroundMusicVolume(), 0.5f);
        // The effect asked for before opening took id 1, and opening the device does not restart
        // the count.
        EXPECT_EQ(player->playEffect("media/click.wav", false, 1.f, 0.f, 1.f), 2u);
        player->openDevice();  // once only
        EXPECT_TRUE(player->isBackgroundMusicPlaying());
    }
    {
        auto player = engine::createSdlMixerAudioPlayer();
        player->playBackgroundMusic("media/theme.wav", true);
        player->pauseBackgroundMusic();
        player->openDevice();
        EXPECT_FALSE(player->isBackgroundMusicPlaying()) << "paused music stays paused";
        // Music paused before the device opened must still be there for resume to start.
        player->resumeBackgroundMusic();
        EXPECT_TRUE(player->isBackgroundMusicPlaying());
    }
    {
        auto player = engine::createSdlMixerAudioPlayer();
        player->playBackgroundMusic("media/theme.wav", true);
        player->stopBackgroundMusic(false);
        player->openDevice();
        EXPECT_FALSE(player->isBackgroundMusicPlaying()) << "stopped music does not start";
    }
}

}  // namespace
