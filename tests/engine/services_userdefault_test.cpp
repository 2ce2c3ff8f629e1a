/*
 * Exercises the settings store through its calls and through the settings.json file it leaves on
 * disk. The fixture points FileUtils at a fresh folder and drops both singletons around each test,
 * so a value reaches a later UserDefault instance through the file alone. The tests go from
 * defaults, types and dirty tracking to files that cannot be used, failed flushes and leftover
 * temporary files. The last one forks a child that writes without pause, kills it and checks that
 * the file is whole.
 */
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"

#include "services_testutil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::FileUtils;
using engine::UserDefault;
using services_test::listFolder;
using services_test::readFile;
using services_test::TempDir;
using services_test::writeFile;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both objects live as long as the process, so one left by earlier code would still hold
        // its values and path. They are dropped before the new path is set.
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        // The fixture only names this subfolder and does not create it; writeFile does so when a
        // test plants a file first.
        dataDir = tmp / "data";
        FileUtils::getInstance()->setWritablePath(dataDir);
    }
    void TearDown() override
    {
        // Dropping the store flushes it, so this has to happen while the folder still exists. The
        // tmp member is destroyed later, after TearDown has returned.
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }

    // Drops the in-memory store (flushing it) and loads the file again.
    UserDefault* reload()
    {
        UserDefault::destroyInstance();
        // Pointers taken before this call are no longer valid, which is why callers assign the
        // result back to their own variable.
        return UserDefault::getInstance();
    }

    std::string settingsPath() const { return dataDir + "/settings.json"; }

    // Finds the files moved aside on load. With a start position of 0, rfind can match only at the
    // front of the name. The result is in name order and is empty when the folder does not exist.
    std::vector<std::string> corruptCopies() const
    {
        std::vector<std::string> out;
        for (const auto& n : listFolder(dataDir))
            if (n.rfind("settings.json.corrupt-", 0) == 0)
                out.push_back(n);
        return out;
    }

    // gtest builds a new fixture object for each test, so each gets its own folder.
    TempDir tmp;
    std::string dataDir;
};

TEST_F(UserDefaultTest, FirstRunReadsDefaultsAndCreatesTheFolderOnFlush)
{
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getFilePath(), settingsPath());
    EXPECT_TRUE(ud->getBoolForKey("sfx_on", true));
    EXPECT_EQ(ud->getIntegerForKey("step_1", -1), -1);
    EXPECT_FLOAT_EQ(ud->getFloatForKey("vol", 0.25f), 0.25f);
    EXPECT_EQ(ud->getStringForKey("player_name", "nobody"), "nobody");
    // Handing out a default must not store it, or the four reads above would have made the store
    // dirty.
    EXPECT_FALSE(ud->isDirty());
    EXPECT_TRUE(ud->flush());
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "nothing to write yet";

    ud->setBoolForKey("sfx_on", false);
    EXPECT_TRUE(ud->isDirty());
    EXPECT_TRUE(ud->flush());
    EXPECT_FALSE(ud->isDirty());
    EXPECT_TRUE(std::filesystem::is_regular_file(settingsPath()));
}

TEST_F(UserDefaultTest, ValuesSurviveAReloadWithTheirJsonTypes)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setBoolForKey("help_on", true);
    ud->setIntegerForKey("step_3", 17);
    // The two ends of the int range: a range check that is off by one would turn them into the
    // default 0 on reading.
    ud->setIntegerForKey("neg", INT_MIN);
    ud->setIntegerForKey("big", INT_MAX);
    ud->setFloatForKey("ratio", 2.0f);
    // One third has no exact decimal form. The exact comparison after the reload holds only if the
    // file carries enough digits to give the same float back.
    ud->setFloatForKey("third", 1.0f / 3.0f);
    ud->setStringForKey("player_name", "Ana \"quoted\" \xc3\xa9\n");
    ud->setStringForKey("empty", "");
    ASSERT_TRUE(ud->flush());

    // Parses the file directly, so the stored types are checked without going through the getters
    // of UserDefault.
    auto doc = nlohmann::json::parse(readFile(settingsPath()));
    EXPECT_TRUE(doc["help_on"].is_boolean());
    EXPECT_TRUE(doc["step_3"].is_number_integer());
    EXPECT_TRUE(doc["ratio"].is_number_float()) << "an integral float keeps its type";
    EXPECT_TRUE(doc["player_name"].is_string());

    ud = reload();
    EXPECT_TRUE(ud->getBoolForKey("help_on", false));
    EXPECT_EQ(ud->getIntegerForKey("step_3", -1), 17);
    EXPECT_EQ(ud->getIntegerForKey("neg", 0), INT_MIN);
    EXPECT_EQ(ud->getIntegerForKey("big", 0), INT_MAX);
    EXPECT_EQ(ud->getFloatForKey("ratio", 0.f), 2.0f);
    EXPECT_EQ(ud->getFloatForKey("third", 0.f), 1.0f / 3.0f);
    EXPECT_EQ(ud->getStringForKey("player_name", ""), "Ana \"quoted\" \xc3\xa9\n");
    // The default differs from the stored value on purpose: an empty string counts as present, not
    // as missing.
    EXPECT_EQ(ud->getStringForKey("empty", "default"), "");
    EXPECT_FALSE(ud->isDirty());
}

TEST_F(UserDefaultTest, ReadingWithAnotherTypeGivesTheDefault)
{
    // Has to be written before the first getInstance, which loads the file.
    writeFile(settingsPath(), R"({
      "bool_as_text": "true", "bool_as_int": 1, "int_as_text": "5", "int_as_float": 5.0,
      "int_as_bool": true, "float_as_int": 2, "float_as_text": "0.5", "text_as_int": 7,
      "null": null, "array": [1], "object": {"a": 1},
      "too_big": 3000000000, "too_small": -3000000000, "float_too_big": 1e300
    })");
    UserDefault* ud = UserDefault::getInstance();
    // With true as the default, as on the next line, a converted "true" would go unnoticed; false
    // as the default shows that text is not converted.
    EXPECT_FALSE(ud->getBoolForKey("bool_as_text", false));
    EXPECT_TRUE(ud->getBoolForKey("bool_as_text", true));
    EXPECT_FALSE(ud->getBoolForKey("bool_as_int", false));
    EXPECT_EQ(ud->getIntegerForKey("int_as_text", -1), -1);
    // 5.0 is a whole number but a JSON float, so the integer getter refuses it. The float getter
    // refuses the integer 2 in the same way.
    EXPECT_EQ(ud->getIntegerForKey("int_as_float", -1), -1);
    EXPECT_EQ(ud->getIntegerForKey("int_as_bool", -1), -1);
    EXPECT_EQ(ud->getFloatForKey("float_as_int", -1.f), -1.f);
    EXPECT_EQ(ud->getFloatForKey("float_as_text", -1.f), -1.f);
    EXPECT_EQ(ud->getStringForKey("text_as_int", "d"), "d");
    for (const char* key : {"null", "array", "object"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(ud->getBoolForKey(key, true));
        EXPECT_EQ(ud->getIntegerForKey(key, 9), 9);
        EXPECT_EQ(ud->getFloatForKey(key, 9.f), 9.f);
        EXPECT_EQ(ud->getStringForKey(key, "d"), "d");
    }
    // 3000000000 lies above INT_MAX (2147483647). Cut down to 32 bits it would read as
    // -1294967296, so the default 4 has to come back instead.
    EXPECT_EQ(ud->getIntegerForKey("too_big", 4), 4);
    EXPECT_EQ(ud->getIntegerForKey("too_small", 4), 4);
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38.
    EXPECT_EQ(ud->getFloatForKey("float_too_big", 4.f), 4.f);
    EXPECT_FALSE(ud->isDirty()) << "reading never writes";
    EXPECT_TRUE(corruptCopies().empty()) << "a well-formed file is not corrupt";
}

TEST_F(UserDefaultTest, SettingAnotherTypeReplacesTheValue)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("k", 1);
    ud->setFloatForKey("k", 1.0f);  // equal as numbers, but now a float
    EXPECT_EQ(ud->getFloatForKey("k", 0.f), 1.0f);
    // nlohmann compares 1 and 1.0 as equal, so a change check by value alone would have skipped
    // the write above and left an integer here.
    EXPECT_EQ(ud->getIntegerForKey("k", 7), 7);
    ud->setBoolForKey("k", true);
    EXPECT_TRUE(ud->getBoolForKey("k", false));
    EXPECT_EQ(ud->getStringForKey("k", "d"), "d");
    ud = reload();
    EXPECT_TRUE(ud->getBoolForKey("k", false));
}

TEST_F(UserDefaultTest, OutOfRangeValuesAreStoredAsGiven)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("player_avator", 9999);
    ud->setIntegerForKey("step_1", -12345);
    ud = reload();
    // Neither the setter nor the load clamps, so a caller that needs a range has to check the
    // value after reading it.
    EXPECT_EQ(ud->getIntegerForKey("player_avator", -1), 9999);
    EXPECT_EQ(ud->getIntegerForKey("step_1", -1), -12345);
}

TEST_F(UserDefaultTest, UnchangedValuesDoNotDirtyTheStore)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("a", 3);
    ud->setStringForKey("s", "x");
    // Clears the dirty flag, so that the repeated calls below are judged on their own.
    ASSERT_TRUE(ud->flush());
    ud->setIntegerForKey("a", 3);
    ud->setStringForKey("s", "x");
    EXPECT_FALSE(ud->isDirty());
    ud->deleteValueForKey("never-there");
    EXPECT_FALSE(ud->isDirty());
    ud->deleteValueForKey("a");
    EXPECT_TRUE(ud->isDirty());
    EXPECT_EQ(ud->getIntegerForKey("a", -1), -1);
    // There is no explicit flush here: the removal of "a" reaches the file because reload drops
    // the store, which flushes it.
    ud = reload();
    EXPECT_EQ(ud->getIntegerForKey("a", -1), -1);
    EXPECT_EQ(ud->getStringForKey("s", ""), "x");
}

TEST_F(UserDefaultTest, NullKeysAndNonFiniteFloatsAreNotStored)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey(nullptr, 3);
    ud->setBoolForKey(nullptr, true);
    ud->setFloatForKey(nullptr, 1.f);
    ud->setStringForKey(nullptr, "x");
    ud->deleteValueForKey(nullptr);
    EXPECT_FALSE(ud->isDirty());
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 5), 5);
    // Stores a good value first, so the two refused calls must leave it in place rather than erase
    // it. JSON has no number for NaN or infinity, and nlohmann would write null.
    ud->setFloatForKey("f", 0.5f);
    ud->setFloatForKey("f", std::numeric_limits<float>::quiet_NaN());
    ud->setFloatForKey("f", std::numeric_limits<float>::infinity());
    EXPECT_EQ(ud->getFloatForKey("f", 0.f), 0.5f);
}

TEST_F(UserDefaultTest, InvalidUtf8IsWrittenAsReplacementCharacters)
{
    UserDefault* ud = UserDefault::getInstance();
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    ud->setStringForKey("name", "ab\xff" "c");
    // A key can hold a bad byte as well. By default nlohmann throws when it dumps invalid UTF-8,
    // so the flush below has to cope with both entries.
    ud->setStringForKey("\xfe", "key");
    ASSERT_TRUE(ud->flush());
    ud = reload();
    // EF BF BD is the UTF-8 form of U+FFFD. One bad byte becomes three, so the text grows from 4
    // to 6 bytes.
    EXPECT_EQ(ud->getStringForKey("name", ""), "ab\xef\xbf\xbd" "c");
    EXPECT_TRUE(corruptCopies().empty());
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
// The content is a std::string because one case holds a zero byte.
struct CorruptCase {
    const char* label;
    std::string content;
};

class UserDefaultCorruptTest : public UserDefaultTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(UserDefaultCorruptTest, IsKeptAsideAndReadsAsEmpty)
{
    writeFile(settingsPath(), GetParam().content);
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(ud->getBoolForKey("sfx_on", true));
    EXPECT_EQ(ud->getIntegerForKey("step_1", -1), -1);

    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(dataDir + "/" + copies[0]), GetParam().content);
    // The bad file is moved, not copied, so its old name is free for the next flush.
    EXPECT_FALSE(std::filesystem::exists(settingsPath()));
    // What follows the prefix must be digits. An empty stamp would pass the digit search too,
    // since that also returns npos, hence the separate check for empty.
    std::string stamp = copies[0].substr(std::string("settings.json.corrupt-").size());
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << copies[0];

    // New settings go to a fresh file; the copy stays as it was.
    ud->setIntegerForKey("step_1", 12);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(readFile(dataDir + "/" + copies[0]), GetParam().content);
    EXPECT_EQ(reload()->getIntegerForKey("step_1", -1), 12);
}

// Array and Number are valid JSON but not objects, and they count as corrupt like text that does
// not parse. Garbage passes its length, 5, because it begins with a zero byte, where a plain C
// string would end.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDefaultCorruptTest,
    ::testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"Truncated", "{\"sfx_on\": fal"},
                      CorruptCase{"Garbage", std::string("\x00\x01\xff{}", 5)}, CorruptCase{"Array", "[1, 2]"},
                      CorruptCase{"Number", "42"}, CorruptCase{"TrailingJunk", "{\"a\": 1} x"},
                      CorruptCase{"BadUtf8", "{\"a\": \"\xff\"}"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST_F(UserDefaultTest, TwoCorruptFilesInOneSecondKeepBothCopies)
{
    writeFile(settingsPath(), "first bad");
    // This load moves the first bad file away and so frees the path for the second. Both loads
    // normally fall within one second, so a name built from the time alone could clash and cost a
    // copy.
    reload();
    writeFile(settingsPath(), "second bad");
    reload();
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents{readFile(dataDir + "/" + copies[0]), readFile(dataDir + "/" + copies[1])};
    // The order of the names need not follow the order of writing, so the contents are sorted
    // before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(UserDefaultTest, AnUnreadableSettingsPathIsNeverWrittenOver)
{
    // A folder in place of the file cannot be read; it is moved aside, not deleted.
    std::filesystem::create_directories(settingsPath());
    // The file inside shows that the folder was moved with everything in it.
    writeFile(settingsPath() + "/keep.txt", "kept");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("a", 1), 1);
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readFile(dataDir + "/" + copies[0] + "/keep.txt"), "kept");
    ud->setIntegerForKey("a", 2);
    // With the folder out of the way, the path is free again for a regular file.
    EXPECT_TRUE(ud->flush());
}

TEST_F(UserDefaultTest, FlushFailureKeepsTheValuesAndTheDirtyFlag)
{
    // A regular file in the parent's place makes the folder impossible to create, even for root,
    // whom permission bits would not stop.
    writeFile(tmp / "blocker", "a file where the data folder should be");
    FileUtils::getInstance()->setWritablePath(tmp / "blocker/data");
    UserDefault* ud = reload();
    ud->setIntegerForKey("a", 5);
    EXPECT_FALSE(ud->flush());
    // If the flag were cleared here, a later flush would find nothing to write and the 5 would be
    // lost.
    EXPECT_TRUE(ud->isDirty());
    EXPECT_EQ(ud->getIntegerForKey("a", 0), 5);
}

TEST_F(UserDefaultTest, StaleTemporaryFilesAreRemovedOnLoad)
{
    // Six letters or digits after "tmp" is the form mkstemp gives. The next name shares the prefix
    // but not that form and has to survive, so matching the prefix alone would remove too much.
    writeFile(dataDir + "/settings.json.tmpAb12Cd", "half written");
    writeFile(dataDir + "/settings.json.tmp-not-ours", "other");
    writeFile(settingsPath(), "{\"a\": 1}");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("a", 0), 1);
    EXPECT_EQ(listFolder(dataDir), (std::vector<std::string>{"settings.json", "settings.json.tmp-not-ours"}));
}

// The payload of version n; a file holding anything else was torn by a write.
std::string payloadFor(int n)
{
    std::string s = "v" + std::to_string(n) + ":";
    // Version 1 gives "v1:" and 160000 times 'b'. Neighbouring versions differ in prefix, letter
    // and length, so a mix of two shows up, and the size gives a kill more chance to land inside a
    // write.
    s.append(150000 + (n % 7) * 10000, static_cast<char>('a' + n % 26));
    return s;
}

// Runs in the forked child until it is killed. It leaves through _exit, which runs no destructors:
// a normal exit path could let the child's copy of the fixture delete the folder the parent still
// uses. Code 3 means a failed flush, 4 a failed write to the pipe.
[[noreturn]] void writeForever(const std::string& dataDir, int notifyFd)
{
    alarm(60);  // never outlive a test run that went wrong
    FileUtils::getInstance()->setWritablePath(dataDir);
    UserDefault* ud = UserDefault::getInstance();
    // Goes on from the version in the file, so the numbers rise from round to round, as the parent
    // expects.
    int n = ud->getIntegerForKey("version", 0);
    for (;;) {
        ++n;
        ud->setIntegerForKey("version", n);
        ud->setStringForKey("payload", payloadFor(n));
        // Set after the payload but saved by the same flush, so in a complete file all three
        // entries belong to one version.
        ud->setIntegerForKey("check", n);
        if (!ud->flush())
            _exit(3);
        char c = 1;
        // Sent only after a successful flush, so a byte in the pipe means that a complete file is
        // on disk.
        if (write(notifyFd, &c, 1) != 1)
            _exit(4);
    }
}

TEST_F(UserDefaultTest, AWriterKilledAtAnyMomentLeavesACompleteFile)
{
    std::random_device rd;
    const unsigned seed = rd();
    // A failure then reports the seed and so the delays drawn, though the exact moment of a kill
    // still depends on scheduling.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 4000);

    int lastVersion = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // fork copies the parent's memory. A live store would be copied too, and the child would
        // go on from that instead of loading the file.
        UserDefault::destroyInstance();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writeForever(dataDir, fds[1]);
        }
        // With the parent's write end closed, the read below returns 0 if the child dies early,
        // instead of blocking for good.
        close(fds[1]);
        // Wait for a first complete write so every round moves on, then kill the writer at
        // a random moment of the following ones.
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1) << "the writer failed before its first write";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        // Also makes sure that the writer is gone before the file is read.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Death by SIGKILL shows that the writer was still running; an _exit or the alarm's own
        // signal fails here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended by itself: " << status;
        close(fds[0]);

        // The last argument turns exceptions off: broken text gives a discarded value, for which
        // is_object() is false.
        auto doc = nlohmann::json::parse(readFile(settingsPath()), nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "the file does not parse";
        ASSERT_TRUE(doc["version"].is_number_integer());
        int v = doc["version"].get<int>();
        EXPECT_GT(v, lastVersion);
        EXPECT_EQ(doc["check"], v);
        // Compared inside EXPECT_TRUE, so a failure does not print two strings of 150000
        // characters or more.
        EXPECT_TRUE(doc["payload"] == payloadFor(v)) << "payload of another version in version " << v;
        lastVersion = v;
    }
    // A kill in the middle of a write can leave a temporary file behind. This load clears it away,
    // so it must come before the folder is listed.
    UserDefault* ud = reload();
    EXPECT_EQ(ud->getIntegerForKey("version", 0), lastVersion);
    EXPECT_TRUE(corruptCopies().empty());
    EXPECT_EQ(listFolder(dataDir), std::vector<std::string>{"settings.json"});
}

}  // namespace
