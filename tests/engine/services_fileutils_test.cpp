/*
 * Runs engine::FileUtils against real files: fixture tests build a resource tree in a temporary
 * folder, often with zips written by makeZip, and compare what lookup, reading and mounting
 * return. Lookup is treated as one ordered walk over the root and then the search paths, with
 * loose files ahead of archive entries at each step. FileUtils is a singleton, so the fixture
 * destroys it before and after a test; otherwise search paths and mounts would leak into the next
 * one. The FileUtilsWrite tests use static functions only and need no instance.
 */
#include "engine/FileUtils.h"

#include "services_testutil.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using engine::FileUtils;
using services_test::readFile;
using services_test::TempDir;
using services_test::writeFile;

namespace {

// The defaults let {name, data} describe a plain deflated entry. Tests fill this by position, so
// reordering the fields would change their meaning.
struct Entry {
    std::string name;
    std::string data;
    zip_uint16_t encryption = ZIP_EM_NONE;
    zip_int32_t compression = ZIP_CM_DEFLATE;
};

// Writes a zip with libzip; encrypted entries use the given password.
bool makeZip(const std::string& path, const std::vector<Entry>& entries, const std::string& password = "")
{
    int err = 0;
    // ZIP_TRUNCATE discards an archive already at the path, which lets a test write the same zip
    // again with another password.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const auto& e : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it during zip_close, so the
        // entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t idx = src ? zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // zip_file_add takes the source over only on success, so after a failure it is still
            // ours to free. A null source is accepted here.
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), e.compression, 0);
        if (e.encryption != ZIP_EM_NONE &&
            zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), e.encryption, password.c_str()) != 0) {
            zip_discard(za);
            return false;
        }
    }
    // Compression, encryption and writing happen in zip_close, so its result decides whether the
    // archive exists.
    return zip_close(za) == 0;
}

std::string bytesToString(const std::vector<unsigned char>& v)
{
    return std::string(v.begin(), v.end());
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
        // The root sits one level below the temporary folder, so tests can place files outside the
        // root that are still cleaned up with it.
        root = tmp / "res";
        std::filesystem::create_directories(root);
        fu->setResourceRoot(root);
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    // Lookup results are compared with this string exactly, so it must be joined with a single
    // slash, as FileUtils joins its paths.
    std::string res(const std::string& rel) const { return root + "/" + rel; }

    TempDir tmp;
    std::string root;
    // Borrowed from the singleton, and valid only between SetUp and TearDown.
    FileUtils* fu = nullptr;
};

TEST_F(FileUtilsTest, RootIsSearchedFirstThenPathsInOrder)
{
    // Each name starts one level deeper than the one before: a.txt in the root, b.txt in Data,
    // c.txt in Data/EN. The text read back therefore tells which level answered.
    writeFile(res("a.txt"), "root a");
    writeFile(res("Data/a.txt"), "data a");
    writeFile(res("Data/b.txt"), "data b");
    writeFile(res("Data/EN/b.txt"), "en b");
    writeFile(res("Data/EN/c.txt"), "en c");
    fu->addSearchPath("Data");
    fu->addSearchPath("Data/EN");

    EXPECT_EQ(fu->getStringFromFile("a.txt"), "root a");
    EXPECT_EQ(fu->getStringFromFile("b.txt"), "data b");
    EXPECT_EQ(fu->getStringFromFile("c.txt"), "en c");
    EXPECT_EQ(fu->fullPathForFilename("c.txt"), res("Data/EN/c.txt"));

    fu->addSearchPath("Data/EN", true);  // already present: the order stays
    EXPECT_EQ(fu->getStringFromFile("b.txt"), "data b");
    // This replaces the list, but the root stays in front as "" although it was not passed. That
    // is why b.txt changes its source and a.txt does not.
    fu->setSearchPaths({"Data/EN", "Data"});
    EXPECT_EQ(fu->getStringFromFile("b.txt"), "en b");
    EXPECT_EQ(fu->getStringFromFile("a.txt"), "root a");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "Data/EN", "Data"}));
}

TEST_F(FileUtilsTest, FrontInsertsRightAfterTheRoot)
{
    writeFile(res("Data/x.txt"), "data");
    writeFile(res("Extra/x.txt"), "extra");
    fu->addSearchPath("Data");
    // The new path goes to index 1, behind the root's "", and loses its trailing slash.
    fu->addSearchPath("Extra/", true);
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "Extra", "Data"}));
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "extra");
}

TEST_F(FileUtilsTest, AbsentFilesAreANormalResult)
{
    std::filesystem::create_directories(res("folder"));
    // Starts filled, so the first failing getData has to clear it rather than leave old bytes
    // behind.
    std::vector<unsigned char> out{1, 2, 3};
    // "folder" exists on disk but is no regular file, so it has to look just as absent as a
    // missing name.
    for (const std::string name : std::vector<const char*>{"missing.txt", "folder", "", "Data/missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fu->fullPathForFilename(name), "");
        EXPECT_FALSE(fu->isFileExist(name));
        EXPECT_FALSE(fu->getData(name, out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(fu->getStringFromFile(name), "");
    }
}

TEST_F(FileUtilsTest, NamesAreNormalised)
{
    writeFile(res("Data/n.txt"), "n");
    for (const std::string name : std::vector<const char*>{"Data/n.txt", "./Data/n.txt", "Data//n.txt", "Data/./n.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fu->fullPathForFilename(name), res("Data/n.txt"));
    }
}

TEST_F(FileUtilsTest, NamesNeverClimbOutOfTheRoot)
{
    // A real file one level above the root: a name that climbed out would return "secret" instead
    // of an empty string.
    writeFile(tmp / "secret.txt", "secret");
    writeFile(res("Data/ok.txt"), "ok");
    fu->addSearchPath("Data");
    // "a/../ok.txt" would stay inside the root if folded, yet it is refused too, so a ".." part is
    // rejected rather than resolved. The length 8 keeps the zero byte and the x behind it; a C
    // string call would stop at the zero and open ok.txt.
    for (const std::string& name : std::vector<std::string>{"../secret.txt", "Data/../../secret.txt", "./../secret.txt",
                                                            "a/../ok.txt", "..", std::string("ok.txt\0x", 8)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fu->fullPathForFilename(name), "");
        EXPECT_EQ(fu->getStringFromFile(name), "");
    }
    // Nor do search paths.
    fu->addSearchPath("../");
    // Starts inside the root but ends at its parent, so it is ignored like "../" and the list
    // stays as it was.
    fu->addSearchPath("Data/../..");
    EXPECT_EQ(fu->getSearchPaths(), (std::vector<std::string>{"", "Data"}));
    EXPECT_EQ(fu->getStringFromFile("secret.txt"), "");
}

TEST_F(FileUtilsTest, AbsoluteNamesAndSearchPathsAreUsedAsTheyAre)
{
    writeFile(tmp / "outside/abs.txt", "abs");
    EXPECT_EQ(fu->getStringFromFile(tmp / "outside/abs.txt"), "abs");
    // The same file is out of reach by its bare name until its folder becomes a search path.
    EXPECT_EQ(fu->getStringFromFile("abs.txt"), "");
    fu->addSearchPath(tmp / "outside");
    EXPECT_EQ(fu->fullPathForFilename("abs.txt"), tmp / "outside/abs.txt");
}

TEST_F(FileUtilsTest, ArchiveEntriesAreFoundBehindLooseFilesOfTheSameSearchPath)
{
    writeFile(res("Data/both.txt"), "loose");
    writeFile(res("Data/later.txt"), "loose later");
    // The entry names mirror the loose tree, so search paths apply to both. For only.txt the walk
    // fails in the root, loose and zipped, then on loose Data/only.txt, and ends at the entry
    // Data/only.txt.
    ASSERT_TRUE(makeZip(res("R.zip"), {{"Data/both.txt", "zipped"},
                                       {"Data/only.txt", "only in zip"},
                                       {"later.txt", "zip root"},
                                       {"Data/EN/String0.txt", "strings"}}));
    fu->addSearchPath("Data");
    fu->addSearchPath("Data/EN");
    ASSERT_TRUE(fu->mountArchive("R.zip", "", false));

    EXPECT_EQ(fu->getStringFromFile("both.txt"), "loose");
    EXPECT_EQ(fu->getStringFromFile("only.txt"), "only in zip");
    EXPECT_EQ(fu->fullPathForFilename("only.txt"), "zip:" + res("R.zip") + "#Data/only.txt");
    // The root comes before "Data", and an archive's root before loose files under "Data".
    EXPECT_EQ(fu->getStringFromFile("later.txt"), "zip root");
    EXPECT_EQ(fu->getStringFromFile("String0.txt"), "strings");

    // A full path from a lookup must work as a name itself: it reads the entry and resolves to
    // itself unchanged.
    std::string full = fu->fullPathForFilename("String0.txt");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(fu->getData(full, bytes));
    EXPECT_EQ(bytesToString(bytes), "strings");
    EXPECT_EQ(fu->fullPathForFilename(full), full);
    EXPECT_TRUE(fu->isFileExist(full));

    // In turn: an entry that does not exist, an entry name that climbs, an archive that is not
    // mounted, and a prefix with neither archive nor entry.
    for (const std::string& bad : std::vector<std::string>{"zip:" + res("R.zip") + "#Data/missing.txt",
                                  "zip:" + res("R.zip") + "#../Data/only.txt",
                                  "zip:" + res("Other.zip") + "#Data/only.txt", std::string("zip:")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fu->getData(bad, bytes));
        EXPECT_EQ(fu->fullPathForFilename(bad), "");
    }

    fu->unmountAll();
    EXPECT_EQ(fu->getStringFromFile("only.txt"), "");
    // A full path kept from before the unmount stops working, since it is resolved against the
    // current mounts.
    EXPECT_FALSE(fu->getData(full, bytes));
}

TEST_F(FileUtilsTest, EntriesThatClimbOutOfTheArchiveAreUnreachable)
{
    // Lies where "../evil.txt" would lead from the root, so climbing on disk would show up as "on
    // disk" and climbing in the zip as "evil".
    writeFile(tmp / "evil.txt", "on disk");
    // "./dot.txt" is reachable as dot.txt, so entry names are normalised like requested ones,
    // while "dir/" is a folder entry and does not count as a file.
    ASSERT_TRUE(makeZip(res("E.zip"), {{"../evil.txt", "evil"}, {"./dot.txt", "dot"}, {"dir/", ""}}));
    ASSERT_TRUE(fu->mountArchive("E.zip", "", true));
    EXPECT_EQ(fu->getStringFromFile("evil.txt"), "");
    EXPECT_EQ(fu->getStringFromFile("../evil.txt"), "");
    EXPECT_EQ(fu->getStringFromFile("dot.txt"), "dot");
    EXPECT_EQ(fu->fullPathForFilename("dir"), "");
}

struct CipherCase {
    const char* label;
    zip_uint16_t method;
    zip_int32_t compression;
};

// gtest finds this through the namespace of CipherCase, so it must stay beside the type. Without
// it, failures would print the raw bytes of the struct.
void PrintTo(const CipherCase& c, std::ostream* os)
{
    *os << c.label;
}

// A wrong password that libzip accepts when opening the entry (the header check byte
// happens to match); "" when none turns up.
std::string passwordPassingTheHeaderCheck(const std::string& zipPath, const char* entry, const std::string& right)
{
    int err = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return "";
    std::string found;
    // With about one guess in 256 passing, 20000 guesses give some 78 hits on average, so finding
    // none is practically impossible for a PKWARE entry.
    for (int i = 0; i < 20000 && found.empty(); ++i) {
        std::string candidate = "guess" + std::to_string(i);
        if (candidate == right)
            continue;
        // Opening checks only the encryption header. No data is read, so a wrong password can get
        // through here.
        if (zip_file_t* f = zip_fopen_encrypted(za, entry, 0, candidate.c_str())) {
            found = candidate;
            zip_fclose(f);
        }
    }
    zip_discard(za);
    return found;
}

// FileUtilsTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FileUtilsCipherTest : public FileUtilsTest, public ::testing::WithParamInterface<CipherCase> {};

TEST_P(FileUtilsCipherTest, OnlyTheRightPasswordMountsAndReads)
{
    const CipherCase& c = GetParam();
    const std::string body(5000, 'x');
    // plain.txt is the smallest entry and opens without a password. A mount that tried just that
    // one would accept any password, so the refusals below depend on an encrypted entry being
    // tested as well.
    ASSERT_TRUE(makeZip(res("Resources.zip"),
                        {{"Data/big.txt", body + "big", c.method, c.compression},
                         {"Data/small.txt", "small secret", c.method, c.compression},
                         {"plain.txt", "plain", ZIP_EM_NONE, c.compression}},
                        "Pk3#vQ9!"));
    fu->addSearchPath("Data");

    EXPECT_FALSE(fu->mountArchive("Resources.zip", "", true)) << "no password";
    EXPECT_FALSE(fu->mountArchive("Resources.zip", "pk3#vQ9!", false)) << "case differs";
    // Odd numbers mount in memory and even ones from disk, so both ways of loading face wrong
    // passwords.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(fu->mountArchive("Resources.zip", "wrong" + std::to_string(i), (i & 1) != 0)) << i;
    if (c.method == ZIP_EM_TRAD_PKWARE) {
        // About one wrong password in 256 passes the one-byte header check of traditional
        // PKWARE encryption; only the full read with its CRC check can refuse those.
        std::string lucky = passwordPassingTheHeaderCheck(res("Resources.zip"), "Data/small.txt", "Pk3#vQ9!");
        // An empty result would turn the next two checks into a repeat of the case without a
        // password.
        ASSERT_FALSE(lucky.empty());
        EXPECT_FALSE(fu->mountArchive("Resources.zip", lucky, true)) << lucky;
        EXPECT_FALSE(fu->mountArchive("Resources.zip", lucky, false)) << lucky;
    }
    // None of the refused mounts may leave an archive behind that lookup can see.
    EXPECT_EQ(fu->getStringFromFile("small.txt"), "");

    for (bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory);
        ASSERT_TRUE(fu->mountArchive("Resources.zip", "Pk3#vQ9!", inMemory));
        EXPECT_EQ(fu->getStringFromFile("small.txt"), "small secret");
        EXPECT_EQ(fu->getStringFromFile("big.txt"), body + "big");
        EXPECT_EQ(fu->getStringFromFile("plain.txt"), "plain");
        // Without this the second round could be answered by the mount left from the first.
        fu->unmountAll();
    }
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Ciphers, FileUtilsCipherTest,
                         ::testing::Values(CipherCase{"PkwareStored", ZIP_EM_TRAD_PKWARE, ZIP_CM_STORE},
                                           CipherCase{"PkwareDeflated", ZIP_EM_TRAD_PKWARE, ZIP_CM_DEFLATE},
                                           CipherCase{"Aes128", ZIP_EM_AES_128, ZIP_CM_DEFLATE},
                                           CipherCase{"Aes256Stored", ZIP_EM_AES_256, ZIP_CM_STORE}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

TEST_F(FileUtilsTest, ArchiveMadeByTheZipToolOpensWithItsPassword)
{
    // The exit status of "command -v" is zero only when the shell finds the tool; its output is
    // thrown away.
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the zip tool is not installed";
    writeFile(tmp / "src/Data/hello.txt", "hello from zip -P");
    writeFile(tmp / "src/media/click.mp3", std::string(3000, '\x55'));
    // Changing into src first makes the entry names start with Data/ and media/, as lookup needs.
    // The single quotes keep the shell from interpreting the password's special characters.
    std::string cmd = "cd '" + tmp / "src" + "' && zip -q -r -P 'Pk3#vQ9!' '" + res("Resources.zip") + "' Data media";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fu->addSearchPath("Data");
    EXPECT_FALSE(fu->mountArchive("Resources.zip", "Pk3#vQ9?", true));
    ASSERT_TRUE(fu->mountArchive("Resources.zip", "Pk3#vQ9!", true));
    EXPECT_EQ(fu->getStringFromFile("hello.txt"), "hello from zip -P");
    EXPECT_EQ(fu->getStringFromFile("media/click.mp3"), std::string(3000, '\x55'));
}

TEST_F(FileUtilsTest, MissingOrCorruptArchivesAreRefused)
{
    ASSERT_TRUE(makeZip(tmp / "good.zip", {{"a.txt", std::string(2000, 'a')}, {"b.txt", "b"}}));
    const std::string good = readFile(tmp / "good.zip");
    writeFile(res("noise.zip"), std::string(4096, '\x5a'));
    writeFile(res("empty.zip"), "");
    // The end record of a zip without a comment takes 22 bytes, so cutting 30 removes it together
    // with the tail of the central directory.
    writeFile(res("truncated.zip"), good.substr(0, good.size() - 30));
    // The first local header takes 30 bytes and its name 5, so both are gone, and the offsets
    // stored in the directory are now 40 too high.
    writeFile(res("headless.zip"), good.substr(40));
    std::filesystem::create_directories(res("folder.zip"));

    // "../good.zip" is intact but lies outside the root, so a relative archive name is refused for
    // climbing, just like a file name. The absolute path to the same file mounts below.
    for (const std::string name : std::vector<const char*>{"missing.zip", "noise.zip", "empty.zip", "truncated.zip", "headless.zip",
                                   "folder.zip", "../good.zip"}) {
        for (bool inMemory : {false, true}) {
            SCOPED_TRACE(name + (inMemory ? " in memory" : " on disk"));
            EXPECT_FALSE(fu->mountArchive(name, "", inMemory));
        }
    }
    EXPECT_TRUE(fu->mountArchive(tmp / "good.zip", "", false)) << "absolute archive path";
}

// Flips one byte of an entry's stored data, found by its content.
void damageEntry(const std::string& path, const std::string& content)
{
    std::string bytes = readFile(path);
    // Works only for stored, unencrypted entries, whose bytes appear in the zip as they are.
    auto pos = bytes.find(content);
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(pos, std::string::npos);
    // Changes one bit and no length, so the zip's structure stays valid and only the CRC can
    // reveal it.
    bytes[pos + content.size() / 2] ^= 0x01;
    writeFile(path, bytes);
}

TEST_F(FileUtilsTest, EntriesFailingTheirCrcReadAsAbsent)
{
    const std::string one = "first entry, stored without compression";
    // At 48 bytes against 39 this is the larger entry, so the mount does not test it and the
    // damage shows only when it is read.
    const std::string two = "second entry, a little longer than the first one";
    ASSERT_TRUE(makeZip(res("crc.zip"), {{"one.txt", one, ZIP_EM_NONE, ZIP_CM_STORE},
                                         {"two.txt", two, ZIP_EM_NONE, ZIP_CM_STORE}}));
    damageEntry(res("crc.zip"), two);
    ASSERT_TRUE(fu->mountArchive("crc.zip", "", true));  // the probe (smallest) entry is sound
    EXPECT_EQ(fu->getStringFromFile("one.txt"), one);
    std::vector<unsigned char> out;
    EXPECT_FALSE(fu->getData("two.txt", out));
    EXPECT_TRUE(out.empty());

    // When the entry that proves the archive is damaged, the mount is refused.
    ASSERT_TRUE(makeZip(res("crc1.zip"), {{"only.txt", two, ZIP_EM_NONE, ZIP_CM_STORE}}));
    damageEntry(res("crc1.zip"), two);
    EXPECT_FALSE(fu->mountArchive("crc1.zip", "", false));
}

TEST_F(FileUtilsTest, InMemoryMountSurvivesChangesOnDisk)
{
    ASSERT_TRUE(makeZip(res("m.zip"), {{"m.txt", "memory", ZIP_EM_TRAD_PKWARE}}, "pw"));
    ASSERT_TRUE(fu->mountArchive("m.zip", "pw", true));
    // Replaces the zip with text that is no archive, so the entry can only come from what was
    // loaded at mount time.
    writeFile(res("m.zip"), "overwritten");
    EXPECT_EQ(fu->getStringFromFile("m.txt"), "memory");
    std::filesystem::remove(res("m.zip"));
    EXPECT_EQ(fu->getStringFromFile("m.txt"), "memory");
}

TEST_F(FileUtilsTest, RemountReplacesOnlyOnSuccess)
{
    ASSERT_TRUE(makeZip(res("r.zip"), {{"r.txt", "first", ZIP_EM_AES_256}}, "one"));
    ASSERT_TRUE(fu->mountArchive("r.zip", "one", true));
    ASSERT_TRUE(makeZip(res("r.zip"), {{"r.txt", "second", ZIP_EM_AES_256}}, "two"));
    // The old password no longer fits the file on disk, and the failed attempt must leave the
    // earlier mount in use.
    EXPECT_FALSE(fu->mountArchive("r.zip", "one", true));
    EXPECT_EQ(fu->getStringFromFile("r.txt"), "first");
    EXPECT_TRUE(fu->mountArchive("r.zip", "two", true));
    // Had the archive been added a second time instead of replaced, the earlier mount would be
    // searched first and still give "first".
    EXPECT_EQ(fu->getStringFromFile("r.txt"), "second");
}

TEST_F(FileUtilsTest, LaterArchivesAreSearchedAfterEarlierOnes)
{
    ASSERT_TRUE(makeZip(res("first.zip"), {{"same.txt", "first"}}));
    ASSERT_TRUE(makeZip(res("second.zip"), {{"same.txt", "second"}, {"own.txt", "own"}}));
    ASSERT_TRUE(fu->mountArchive("first.zip", "", false));
    ASSERT_TRUE(fu->mountArchive("second.zip", "", false));
    EXPECT_EQ(fu->getStringFromFile("same.txt"), "first");
    // Found only in the second archive, so a miss in the first does not end the search.
    EXPECT_EQ(fu->getStringFromFile("own.txt"), "own");
}

TEST_F(FileUtilsTest, WritablePathEndsInASlash)
{
    fu->setWritablePath(tmp / "data");
    EXPECT_EQ(fu->getWritablePath(), tmp / "data/");
    // A slash that is already there is not doubled.
    fu->setWritablePath(tmp / "data/");
    EXPECT_EQ(fu->getWritablePath(), tmp / "data/");
}

TEST(FileUtilsWrite, AtomicWriteReplacesTheFileAndLeavesNothingBehind)
{
    TempDir tmp;
    const std::string path = tmp / "file.json";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "old"));
    // The length 9 carries the zero byte and the text after it, so the write must go by size and
    // not stop at the zero.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(services_test::listFolder(tmp.path()), std::vector<std::string>{"file.json"});
    // Empty content is a valid write that empties the file, not an error.
    EXPECT_TRUE(FileUtils::writeFileAtomically(path, ""));
    EXPECT_EQ(readFile(path), "");
}

TEST(FileUtilsWrite, AFailedWriteLeavesWhatWasThere)
{
    TempDir tmp;
    // Missing parent folders are not created by the write; that takes a separate createDirectories
    // call.
    EXPECT_FALSE(FileUtils::writeFileAtomically(tmp / "no/such/folder/f.txt", "x"));
    EXPECT_FALSE(FileUtils::writeFileAtomically(tmp / "dir/", "x"));
    EXPECT_FALSE(FileUtils::writeFileAtomically("", "x"));

    // A folder in the way cannot be replaced by the rename; it and its content stay.
    writeFile(tmp / "taken/inner.txt", "inner");
    EXPECT_FALSE(FileUtils::writeFileAtomically(tmp / "taken", "new"));
    EXPECT_EQ(readFile(tmp / "taken/inner.txt"), "inner");
    EXPECT_EQ(services_test::listFolder(tmp.path()), std::vector<std::string>{"taken"}) << "no temporary left";
}

TEST(FileUtilsWrite, CreateDirectoriesMakesParents)
{
    TempDir tmp;
    EXPECT_TRUE(FileUtils::createDirectories(tmp / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b/c"));
    // True means the folder is there, not that this call made it, so repeating the call succeeds.
    // A regular file in its place makes it fail.
    EXPECT_TRUE(FileUtils::createDirectories(tmp / "a/b/c"));
    writeFile(tmp / "file", "x");
    EXPECT_FALSE(FileUtils::createDirectories(tmp / "file"));
    EXPECT_FALSE(FileUtils::createDirectories(""));
}

}  // namespace
