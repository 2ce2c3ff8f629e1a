// Where the desktop game looks for its resources: the flag, the environment, an installed
// folder beside the executable, the build tree, in that order, over real folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResourceDir.h"

namespace {

namespace fs = std::filesystem;

class ResourceDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("resource_dir_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "tree/resources/Data");
        fs::create_directories(root_ / "prefix/bin");
        fs::create_directories(root_ / "prefix/share/tintfeud/Data");
        fs::create_directories(root_ / "bare/bin");
        fs::create_directories(root_ / "empty");
        std::ofstream(root_ / "file") << "not a folder";
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path root_;
};

TEST_F(ResourceDirTest, ChoosesTheFirstPlaceThatHoldsTheResources) {
    struct Case {
        const char* what;
        std::string flag, environment, executableDir, buildTree;
        std::string expected;
    };
    const std::string tree = at("tree/resources"), installed = at("prefix/share/tintfeud") + "/";
    const std::vector<Case> cases = {
        {"the flag before everything", at("empty/../tree/resources"), at("prefix/share/tintfeud"), at("prefix/bin"),
         tree, at("empty/../tree/resources") + "/"},
        {"the variable before the installed folder", "", tree + "/", at("prefix/bin"), tree, tree + "/"},
        {"an installed game beside its executable", "", "", at("prefix/bin") + "/", tree, installed},
        {"the installed folder before the build tree", "", "", at("prefix/bin"), tree, installed},
        {"a build runs from its tree", "", "", at("bare/bin"), tree, tree + "/"},
        {"no executable folder known", "", "", "", tree, tree + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceSearch search{c.flag, c.environment, c.executableDir, "../share/tintfeud", c.buildTree};
        std::string dir, problem = "stale";
        ASSERT_TRUE(findResourceDir(search, dir, problem));
        EXPECT_EQ(dir, c.expected);
        EXPECT_EQ(problem, "");
    }
}

// A folder named on purpose that holds no resources is refused with the name in the reason,
// rather than silently running from another copy.
TEST_F(ResourceDirTest, RefusesANamedFolderWithoutResources) {
    struct Case {
        std::string flag, environment, mentions;
    };
    const std::vector<Case> cases = {
        {at("empty"), "", "--resources names " + at("empty")},
        {at("missing"), at("tree/resources"), "--resources names " + at("missing")},
        {at("file"), "", "--resources names " + at("file")},
        {"", at("empty"), "TINTFEUD_RESOURCES names " + at("empty")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag + " | " + c.environment);
        ResourceSearch search{c.flag, c.environment, at("prefix/bin"), "../share/tintfeud", at("tree/resources")};
        std::string dir = "stale", problem;
        EXPECT_FALSE(findResourceDir(search, dir, problem));
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
    }
}

// With nothing anywhere the game still starts (it shows what it can) from the installed
// place, and says where it looked.
TEST_F(ResourceDirTest, NothingFoundStartsFromTheInstalledPlaceWithAWarning) {
    ResourceSearch search{"", "", at("bare/bin"), "../share/tintfeud", at("tree/nothing")};
    std::string dir, problem;
    ASSERT_TRUE(findResourceDir(search, dir, problem));
    EXPECT_EQ(dir, at("bare/share/tintfeud") + "/");
    EXPECT_NE(problem.find(at("bare/share/tintfeud")), std::string::npos) << problem;
    EXPECT_NE(problem.find(at("tree/nothing")), std::string::npos) << problem;
    EXPECT_NE(problem.find("--resources"), std::string::npos) << problem;
}

}  // namespace
