/*
 * Exercises the stored player statistics, the match's player records and the computer players'
 * names and accounts against real files in a temporary folder. The fixture points the settings and
 * resource singletons at that folder, and a test simulates a restart by destroying the instances,
 * which writes the settings out so that the next use reads them back. Statistics imports go
 * through GameData as well as through MergeStats directly, to pin down when a document replaces
 * the stored values. Tests of random picks seed rand(), work out the expected draw themselves,
 * then seed again before calling the code.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "game/data/GameData.h"
#include "game/data/StatsDocument.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for both the settings and the resources, and a fresh GameData, per test.
class GameDataTest : public ::testing::Test {
protected:
    // Old instances are dropped before the new paths are set, so values a previous test left in
    // memory cannot show up in this folder. mkdtemp replaces the X's in place, which is why the
    // pattern is a writable array and not a pointer to a literal.
    void SetUp() override {
        char pattern[] = "/tmp/tintfeud-gamedata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ + "/res");
        GameData::Destroy();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setResourceRoot(dir_ + "/res");
        engine::FileUtils::getInstance()->setWritablePath(dir_ + "/");
    }
    // Destroying the settings store writes its file, so the folder can only be removed after that.
    void TearDown() override {
        GameData::Destroy();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        fs::remove_all(dir_);
    }

    // The instance is fetched on each call instead of being kept, because several tests destroy
    // GameData halfway and a stored pointer would dangle.
    GameData* Data() { return GameData::share(); }
    engine::UserDefault* Store() { return engine::UserDefault::getInstance(); }

    // Replaces the whole name file. Binary mode keeps line ends and NULs exactly as given, and the
    // stream closes on return, so the next read sees the complete file.
    void WriteNames(const std::string& bytes) {
        std::ofstream out(dir_ + "/res/" + GameData::kNameFile, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The arguments follow the field order of BattleStats, so SetStats(10, 5, 2, 3) stores the
    // same values as BattleStats{10, 5, 2, 3}.
    void SetStats(int played, int won, int lost, int avatar) {
        Data()->setPlayedCount(played);
        Data()->setWinCount(won);
        Data()->setLostCount(lost);
        Data()->SetLocalplayerAvator(avatar);
    }

    // Held without a trailing slash; the writable path adds its own.
    std::string dir_;
};

// The number in each name is its index, and no name repeats, so looking a drawn name up gives back
// exactly the position it was drawn from.
std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("name" + std::to_string(i));
    return names;
}

// The last name gets a line end too: {"a", "b"} becomes "a\nb\n".
std::string JoinLf(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    return text;
}

// Create() on an existing instance reports success and keeps that instance, so callers may call it
// without losing state.
TEST_F(GameDataTest, InstanceLifecycle) {
    GameData* first = GameData::share();
    EXPECT_EQ(GameData::share(), first);
    EXPECT_TRUE(GameData::Create());
    EXPECT_EQ(GameData::share(), first);
    GameData::Destroy();
    GameData::Destroy();  // twice is harmless
    EXPECT_TRUE(GameData::Create());
    EXPECT_NE(GameData::share(), nullptr);
}

// The avatar's default is -1 and not 0, because 0 is a real avatar number. The export lists its
// members in alphabetical order and leaves out the player's id and name.
TEST_F(GameDataTest, NothingStoredReadsTheDefaults) {
    EXPECT_EQ(Data()->getPlayedCount(), 0);
    EXPECT_EQ(Data()->getWinCount(), 0);
    EXPECT_EQ(Data()->getLostCount(), 0);
    EXPECT_EQ(Data()->GetLocalPlayerAvator(), -1);
    EXPECT_EQ(Data()->GetLocalPlayerID(), "");
    EXPECT_EQ(Data()->GetLocalPlayerName(), "");
    EXPECT_EQ(Data()->Export(),
              "{\n  \"avator\" : -1,\n  \"lost_count\" : 0,\n  \"played_count\" : 0,\n  \"win_count\" : 0\n}");
}

// Fixes the key names in the settings file. Renaming one would make existing players lose that
// value, since it would read as its default.
TEST_F(GameDataTest, ValuesAreKeptUnderTheirKeysAcrossARestart) {
    SetStats(10, 5, 2, 3);
    Data()->SetLocalPlayerID("device-1234");
    Data()->SetLocalPlayerName("Quiet\"Fox");
    GameData::Destroy();
    engine::UserDefault::destroyInstance();  // writes the file; the next use reads it

    // The fallbacks -9 and "?" are neither the values stored above nor GameData's own defaults, so
    // a missing key cannot pass for a stored one.
    EXPECT_EQ(Store()->getIntegerForKey("played_count", -9), 10);
    EXPECT_EQ(Store()->getIntegerForKey("win_count", -9), 5);
    EXPECT_EQ(Store()->getIntegerForKey("lost_count", -9), 2);
    EXPECT_EQ(Store()->getIntegerForKey("player_avator", -9), 3);
    EXPECT_EQ(Store()->getStringForKey("player_id", "?"), "device-1234");
    EXPECT_EQ(Store()->getStringForKey("player_name", "?"), "Quiet\"Fox");
    EXPECT_EQ(Data()->Export(),
              "{\n  \"avator\" : 3,\n  \"lost_count\" : 2,\n  \"played_count\" : 10,\n  \"win_count\" : 5\n}");
    EXPECT_EQ(Data()->GetLocalPlayerName(), "Quiet\"Fox");

    // A null id or name is stored as empty text and does not leave the earlier one in place.
    Data()->SetLocalPlayerID(nullptr);
    Data()->SetLocalPlayerName(nullptr);
    EXPECT_EQ(Data()->GetLocalPlayerID(), "");
    EXPECT_EQ(Data()->GetLocalPlayerName(), "");
}

// A stored value of another type is not converted: the text "7" does not become 7, 2.5 does not
// become 2 and true does not become 1. Each getter falls back to the default it gives when nothing
// is stored.
TEST_F(GameDataTest, MistypedStoredValuesReadAsDefaults) {
    Store()->setStringForKey("played_count", "7");
    Store()->setFloatForKey("win_count", 2.5f);
    Store()->setBoolForKey("lost_count", true);
    Store()->setStringForKey("player_avator", "4");
    Store()->setIntegerForKey("player_id", 42);
    Store()->setBoolForKey("player_name", false);
    EXPECT_EQ(Data()->getPlayedCount(), 0);
    EXPECT_EQ(Data()->getWinCount(), 0);
    EXPECT_EQ(Data()->getLostCount(), 0);
    EXPECT_EQ(Data()->GetLocalPlayerAvator(), -1);
    EXPECT_EQ(Data()->GetLocalPlayerID(), "");
    EXPECT_EQ(Data()->GetLocalPlayerName(), "");
}

// Covers both ends of int, where a sign or width error in the number writing would show.
TEST_F(GameDataTest, ExportWritesNegativeAndLargeValues) {
    SetStats(INT_MAX, INT_MIN, -1, 8);
    EXPECT_EQ(Data()->Export(), "{\n  \"avator\" : 8,\n  \"lost_count\" : -1,\n  \"played_count\" : 2147483647,\n"
                                "  \"win_count\" : -2147483648\n}");
}

// An import is taken whole or not at all: its played_count must be strictly greater than the
// stored one. Once taken, all four values are replaced, and a member that is missing or no integer
// becomes 0 instead of keeping its stored value.
TEST_F(GameDataTest, ImportMerge) {
    struct Case {
        const char* name;
        std::string text;
        BattleStats after;  // stored before: played 10, won 5, lost 2, avatar 3
    };
    // Equal to what is stored before each case, so it stands for a refused import.
    const BattleStats kept{10, 5, 2, 3};
    // The count is compared at full width but stored in its low 32 bits. 4294967308 is 2^32 + 12
    // and is stored as 12; 4294967295 becomes -1. 4294967296 beats the stored 10 in the
    // comparison, yet is stored as 0. A count too large for 64 bits is read as a real and so
    // compares as 0. The bracket cases need a bound on nesting, as a parser recursing once per
    // bracket could run out of stack.
    const Case cases[] = {
        {"newer copy", R"({"played_count":12,"win_count":7,"lost_count":4,"avator":6})", {12, 7, 4, 6}},
        {"same count, other wins", R"({"played_count":10,"win_count":9,"lost_count":0,"avator":1})", kept},
        {"older copy", R"({"played_count":9,"win_count":9,"lost_count":0,"avator":1})", kept},
        {"real wins", R"({"played_count":12,"win_count":7.5,"lost_count":4,"avator":6})", {12, 0, 4, 6}},
        {"a real count compares as 0", R"({"played_count":12.0,"win_count":7})", kept},
        {"string count compares as 0", R"({"played_count":"20","win_count":7})", kept},
        {"members missing", R"({"played_count":11})", {11, 0, 0, 0}},
        {"strings, booleans, nulls, reals", R"({"played_count":11,"win_count":"3","lost_count":true,"avator":5.0})",
         {11, 0, 0, 0}},
        {"null member", R"({"played_count":11,"avator":null})", {11, 0, 0, 0}},
        {"low 32 bits", R"({"played_count":4294967308,"win_count":4294967295,"lost_count":-4294967295,"avator":3})",
         {12, -1, 1, 3}},
        {"count beyond int, compared whole", R"({"played_count":4294967296,"win_count":1})", {0, 1, 0, 0}},
        {"count beyond 64 bits is a real", R"({"played_count":99999999999999999999999})", kept},
        {"negative avatar kept", R"({"played_count":11,"avator":-1})", {11, 0, 0, -1}},
        {"no played_count", R"({"win_count":9,"lost_count":9,"avator":1})", kept},
        {"null played_count", R"({"played_count":null,"win_count":9})", kept},
        {"empty text", "", kept},
        {"array", R"([{"played_count":99}])", kept},
        {"number", "99", kept},
        {"not json", "played_count=99", kept},
        {"cut short", R"({"played_count":99,)", kept},
        {"trailing bytes", R"({"played_count":99} x)", kept},
        {"deep nesting", R"({"played_count":99,"x":)" + std::string(1000, '[') + std::string(1000, ']') + "}", kept},
        {"a megabyte of brackets", std::string(1 << 20, '['), kept},
        {"own export", "{\n  \"avator\" : 3,\n  \"lost_count\" : 2,\n  \"played_count\" : 10,\n  \"win_count\" : 5\n}",
         kept},
    };
    for (const Case& c : cases) {
        // Stored anew for each case, because an accepted import raises the count: after the first
        // case leaves 12, the later documents with 11 would be refused.
        SetStats(10, 5, 2, 3);
        Data()->Import(c.text.c_str());
        EXPECT_EQ(Data()->getPlayedCount(), c.after.played) << c.name;
        EXPECT_EQ(Data()->getWinCount(), c.after.won) << c.name;
        EXPECT_EQ(Data()->getLostCount(), c.after.lost) << c.name;
        EXPECT_EQ(Data()->GetLocalPlayerAvator(), c.after.avatar) << c.name;
    }
    // A null text is refused like an empty one. Comparing with ExportStats also ties GameData's
    // export to the same format.
    SetStats(10, 5, 2, 3);
    Data()->Import(nullptr);
    EXPECT_EQ(Data()->Export(), ExportStats(kept));
}

// With nothing stored the count reads as 0, so a document with a single game is already ahead.
TEST_F(GameDataTest, ImportOverNothingStored) {
    Data()->Import(R"({"played_count":1,"win_count":1,"lost_count":0,"avator":2})");
    EXPECT_EQ(Data()->getPlayedCount(), 1);
    EXPECT_EQ(Data()->getWinCount(), 1);
    EXPECT_EQ(Data()->GetLocalPlayerAvator(), 2);
    // A count of 0 is not ahead of nothing stored.
    engine::UserDefault::getInstance()->deleteValueForKey("played_count");
    // Deleted as well, so that the -1 below proves the refused document wrote nothing; otherwise
    // the 2 of the first import would still be read.
    engine::UserDefault::getInstance()->deleteValueForKey("player_avator");
    Data()->Import(R"({"played_count":0,"avator":5})");
    EXPECT_EQ(Data()->GetLocalPlayerAvator(), -1);
}

// MergeStats works in place on the struct and returns true only when it replaced it. Merging the
// same document again returns false, because 4 is not greater than 4.
TEST(StatsDocument, MergeReportsWhetherItOverwrote) {
    BattleStats local{3, 1, 1, 4};
    const std::string newer = R"({"played_count":4,"win_count":2,"lost_count":1,"avator":4})";
    EXPECT_TRUE(MergeStats(newer.data(), newer.size(), local));
    EXPECT_EQ(local.played, 4);
    EXPECT_EQ(local.won, 2);
    EXPECT_FALSE(MergeStats(newer.data(), newer.size(), local));
    EXPECT_FALSE(MergeStats(nullptr, 10, local));
    // The length decides: the cut text does not parse, and bytes after a NUL are still there.
    EXPECT_FALSE(MergeStats(newer.data(), 10, local));
    // The length 21 is 19 bytes of JSON, the NUL and the x. Without it the string would end at the
    // NUL, and the 99 would be accepted.
    const std::string withNul("{\"played_count\":99}\0x", 21);
    EXPECT_FALSE(MergeStats(withNul.data(), withNul.size(), local));
    EXPECT_EQ(local.played, 4);

    // A stored negative count is behind any document, even one whose count is not a number.
    BattleStats broken{-5, 0, 0, -1};
    // The text count reads as 0, and 0 is greater than -5.
    const std::string text = R"({"played_count":"x","win_count":1})";
    EXPECT_TRUE(MergeStats(text.data(), text.size(), broken));
    EXPECT_EQ(broken.played, 0);
    EXPECT_EQ(broken.won, 1);

    // What is exported merges back onto an older copy as the same values.
    const BattleStats source{INT_MAX, -3, 7, 8};
    // The extreme and negative values must survive the trip through text; comparing the two
    // exports checks all four members at once.
    const std::string exported = ExportStats(source);
    BattleStats older{0, 0, 0, -1};
    EXPECT_TRUE(MergeStats(exported.data(), exported.size(), older));
    EXPECT_EQ(ExportStats(older), exported);
}

// A record is made on first request and draws its avatar as rand() % 9. Drawing once with the same
// seed beforehand predicts it.
TEST_F(GameDataTest, PlayersOfTheMatch) {
    std::srand(99);
    const int expectedAvatar = std::rand() % 9;
    std::srand(99);
    GamePlayer& made = Data()->GetPlayerData("user-b");
    EXPECT_EQ(made.id, "user-b");
    EXPECT_EQ(made.name, "");
    EXPECT_EQ(made.avatar, expectedAvatar);
    EXPECT_FALSE(made.joined);
    EXPECT_FALSE(made.ready);
    EXPECT_EQ(made.electionNumber, -1);
    made.joined = true;
    made.electionNumber = 77;
    // Asking again finds the same record and draws nothing.
    const int next = std::rand();
    // The sequence is replayed past the avatar's draw. If the second request drew a number, the
    // rand() after it would no longer equal next; the same check shows that making the record took
    // exactly one draw.
    std::srand(99);
    std::rand();
    GamePlayer& again = Data()->GetPlayerData("user-b");
    EXPECT_EQ(&again, &made);
    EXPECT_TRUE(again.joined);
    EXPECT_EQ(again.electionNumber, 77);
    EXPECT_EQ(std::rand(), next);
    EXPECT_EQ(Data()->players.size(), 1u);

    // A null id is filed under the empty string, so it gets a record of its own.
    EXPECT_EQ(Data()->GetPlayerData(nullptr).id, "");
    EXPECT_EQ(Data()->players.count(""), 1u);

    for (int i = 0; i < 200; ++i) {
        const int avatar = GamePlayer("x").avatar;
        EXPECT_GE(avatar, 0);
        EXPECT_LE(avatar, 8);
    }
}

// The opponent is the first record in id order whose id differs from the asking one, whether or
// not the asking player has a record. Nothing limits a match to two, so the order decides when
// several qualify.
TEST_F(GameDataTest, OpponentOfAPlayer) {
    struct Case {
        std::vector<std::string> ids;
        const char* asking;
        const char* opponent;  // null: none
    } cases[] = {
        {{}, "a", nullptr},
        {{"a"}, "a", nullptr},
        {{"a", "b"}, "a", "b"},
        {{"a", "b"}, "b", "a"},
        {{"c", "b"}, "x", "b"},      // not in the match: the first in id order
        {{"a", "B"}, "x", "B"},      // byte order: capitals first
        {{"\xff", "z"}, "q", "z"},   // bytes above 127 sort last
        {{"abc", "abcd"}, "abc", "abcd"},
        {{"", "a"}, nullptr, "a"},   // a null id is ""
        {{"a"}, nullptr, "a"},
    };
    for (const Case& c : cases) {
        // Records outlive a case, so they are cleared before GetPlayerData adds the ids of the
        // next one.
        Data()->players.clear();
        for (const std::string& id : c.ids) Data()->GetPlayerData(id.c_str());
        GamePlayer* found = Data()->GetOpponentData(c.asking);
        if (!c.opponent) {
            EXPECT_EQ(found, nullptr) << (c.asking ? c.asking : "(null)");
        } else {
            ASSERT_NE(found, nullptr) << (c.asking ? c.asking : "(null)");
            EXPECT_EQ(found->id, c.opponent);
        }
    }
}

// With 2000 names, group 1 draws from the second thousand, -1 from the whole file, and another
// number, here 0 or 5, from the first thousand. If rand() gives 1234, group 0 picks name 234 and
// group 1 picks name 1234.
TEST_F(GameDataTest, NameDrawsOfTheGroups) {
    const std::vector<std::string> names = NumberedNames(2000);
    WriteNames(JoinLf(names));
    for (unsigned seed : {1u, 7u, 12345u}) {
        std::srand(seed);
        const int r = std::rand();
        const int second = std::rand();
        std::srand(seed);
        EXPECT_EQ(Data()->getRandomName(0), names[static_cast<size_t>(r % 1000)]);
        std::srand(seed);
        EXPECT_EQ(Data()->getRandomName(1), names[static_cast<size_t>(1000 + r % 1000)]);
        std::srand(seed);
        EXPECT_EQ(Data()->getRandomName(5), names[static_cast<size_t>(r % 1000)]);
        std::srand(seed);
        // Group -1 uses the second number of the sequence, so it consumes two draws where the
        // other groups are decided by the first.
        EXPECT_EQ(Data()->getRandomName(-1), names[static_cast<size_t>(second % 2000)]);
    }
}

// The match is exact in case and length, and -1 stands for not found.
TEST_F(GameDataTest, NameIndex) {
    EXPECT_EQ(Data()->getNameIndex("a"), -1);  // nothing loaded yet
    WriteNames("Amber\nBirch\nCedar\nBirch\n");
    EXPECT_EQ(Data()->getNameIndex("Amber"), -1);  // the lookup does not load the file
    // Called for its side effect: a draw is what loads the file.
    Data()->getRandomName(0);
    EXPECT_EQ(Data()->getNameIndex("Amber"), 0);
    EXPECT_EQ(Data()->getNameIndex("Birch"), 1);  // the first of two
    EXPECT_EQ(Data()->getNameIndex("Cedar"), 2);
    EXPECT_EQ(Data()->getNameIndex("cedar"), -1);
    EXPECT_EQ(Data()->getNameIndex("Ceda"), -1);
    EXPECT_EQ(Data()->getNameIndex(""), -1);
    EXPECT_EQ(Data()->getNameIndex(nullptr), -1);
}

// The same seed must give the same 300 names from both files. Blank lines therefore cannot count
// as names, since one kept would shift the index of those after it. The group i % 3 - 1 runs
// through -1, 0 and 1.
TEST_F(GameDataTest, WindowsLineEndsAndBlankLinesReadLikeLineFeeds) {
    const std::vector<std::string> names = NumberedNames(2000);
    WriteNames(JoinLf(names));
    std::vector<std::string> plain;
    std::srand(5);
    for (int i = 0; i < 300; ++i) plain.push_back(Data()->getRandomName(i % 3 - 1));
    // A new instance starts with no names loaded, so the next draw reads the second file.
    GameData::Destroy();

    std::string windows = "\r\n\r\n";
    for (size_t i = 0; i < names.size(); ++i) {
        windows += names[i] + "\r\n";
        if (i % 7 == 0) windows += "\r\n";
        if (i % 11 == 0) windows += "\n\r";
    }
    // Removes exactly one "\r\n". The last index, 1999, leaves 4 when divided by 7 and 8 when
    // divided by 11, so no blank line was added after that name.
    windows.resize(windows.size() - 2);  // the last name without a line end
    WriteNames(windows);
    std::vector<std::string> crlf;
    std::srand(5);
    for (int i = 0; i < 300; ++i) crlf.push_back(Data()->getRandomName(i % 3 - 1));
    EXPECT_EQ(crlf, plain);
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(Data()->getNameIndex(names[i].c_str()), static_cast<int>(i)) << names[i];
}

TEST_F(GameDataTest, ShortNameFilesAreNeverReadPastTheirEnd) {
    // The counts lie around the edge between the two halves and just below the full 2000. With
    // 1001 names the second half holds a single name.
    for (int count : {1, 3, 999, 1000, 1001, 1500, 1999}) {
        GameData::Destroy();
        const std::vector<std::string> names = NumberedNames(count);
        WriteNames(JoinLf(names));
        std::srand(static_cast<unsigned>(count));
        for (int draw = 0; draw < 3000; ++draw) {
            const int group = draw % 3 - 1;
            const std::string name = Data()->getRandomName(group);
            const int index = Data()->getNameIndex(name.c_str());
            // An index of -1 would mean the draw returned something that is not in the file, such
            // as an empty name.
            ASSERT_GE(index, 0) << count << " names, group " << group << ": \"" << name << "\"";
            // A group keeps to its half as far as the file has one.
            if (group == 0) {
                EXPECT_LT(index, 1000) << count;
            }
            // With 1000 names or fewer there is no second half, so group 1 is only required to
            // return some name from the file.
            if (group == 1 && count > 1000) {
                EXPECT_GE(index, 1000) << count;
            }
        }
    }
}

TEST_F(GameDataTest, UnreadableOrEmptyNameFileGivesEmptyNamesUntilItIsThere) {
    EXPECT_EQ(Data()->getRandomName(0), "");  // no file
    EXPECT_EQ(Data()->getRandomName(-1), "");
    WriteNames("");
    EXPECT_EQ(Data()->getRandomName(1), "");
    // Line ends alone make no names, so this file counts as empty.
    WriteNames("\r\n\n\r\r\n");
    EXPECT_EQ(Data()->getRandomName(1), "");
    EXPECT_EQ(Data()->getNameIndex(""), -1);
    WriteNames("Only\n");
    // The same instance has been asked all along: finding nothing is not remembered. One name is
    // also enough for group 1.
    EXPECT_EQ(Data()->getRandomName(1), "Only");  // a later call tries again
    EXPECT_EQ(Data()->getNameIndex("Only"), 0);
}

// The accounts form a fixed set of 50. At 2000 draws each is due about 40 times, so seeing all 50
// is expected, and the fixed seed keeps the result repeatable.
TEST_F(GameDataTest, RobotAccounts) {
    std::set<std::string> all;
    for (int n = 0; n < 50; ++n) {
        char id[64];
        std::snprintf(id, sizeof id, "hvtktm-358532-Buruyjzs-%02d", n);
        all.insert(id);
    }
    std::set<std::string> seen;
    std::srand(3);
    for (int i = 0; i < 2000; ++i) {
        const std::string account = Data()->getRandomAccount();
        ASSERT_EQ(all.count(account), 1u) << account;
        seen.insert(account);
    }
    EXPECT_EQ(seen.size(), 50u);

    // The number is rand() % 50, written with two digits.
    for (int wanted : {0, 7, 49}) {
        // Searches for a seed whose first draw leaves the wanted remainder. The search uses up
        // that draw, so the seed is set again before the account is drawn. For 7 the account must
        // end in 07.
        unsigned seed = 1;
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % 50 == wanted) break;
        }
        std::srand(seed);
        char expected[64];
        std::snprintf(expected, sizeof expected, "hvtktm-358532-Buruyjzs-%02d", wanted);
        EXPECT_EQ(Data()->getRandomAccount(), expected);
    }
}

}  // namespace
