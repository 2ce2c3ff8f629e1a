// The desktop window's remembered size, through a real settings file in a folder of its own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WindowMemory.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"

namespace {

class WindowMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tintfeud-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        engine::UserDefault::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath(dir_ + "/");
    }
    void TearDown() override {
        engine::UserDefault::destroyInstance();
        std::filesystem::remove_all(dir_);
    }
    engine::UserDefault& Store() { return *engine::UserDefault::getInstance(); }
    // The next run of the game: the file is written and read again.
    void Restart() { engine::UserDefault::destroyInstance(); }

    std::string dir_;
};

TEST_F(WindowMemoryTest, TheNextRunOpensAtTheStoredSize) {
    EXPECT_EQ(loadWindowSize(Store()).width, 0) << "a first run has no size of its own";
    storeWindowSize(Store(), {720, 1000});
    Restart();
    const WindowSize size = loadWindowSize(Store());
    EXPECT_EQ(size.width, 720);
    EXPECT_EQ(size.height, 1000);
}

// What a damaged or hand-edited file may hold reads as no size, so the window gets the
// host's default instead of a size no one can use.
TEST_F(WindowMemoryTest, StoredValuesThatAreNoWindowReadAsNone) {
    struct Case {
        const char* what;
        int width, height;
        bool storeHeight = true;
    };
    const std::vector<Case> cases = {
        {"zero wide", 0, 800},
        {"negative", -450, 800},
        {"a side below the least", 99, 800},
        {"a side above the most", 450, 16385},
        {"only the width", 450, 800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store().deleteValueForKey("window_width");
        Store().deleteValueForKey("window_height");
        Store().setIntegerForKey("window_width", c.width);
        if (c.storeHeight) Store().setIntegerForKey("window_height", c.height);
        Restart();
        const WindowSize size = loadWindowSize(Store());
        EXPECT_EQ(size.width, 0);
        EXPECT_EQ(size.height, 0);
    }
    Store().setStringForKey("window_width", "450");
    Store().setIntegerForKey("window_height", 800);
    EXPECT_EQ(loadWindowSize(Store()).width, 0) << "a side stored as text";
}

TEST_F(WindowMemoryTest, ASizeItWouldRefuseIsNotStored) {
    storeWindowSize(Store(), {640, 900});
    storeWindowSize(Store(), {50, 900});
    storeWindowSize(Store(), {640, 20000});
    Restart();
    const WindowSize size = loadWindowSize(Store());
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 900);
}

}  // namespace
