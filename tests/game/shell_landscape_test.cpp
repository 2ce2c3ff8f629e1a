// A window wider than it is tall (a desktop monitor): the portrait screens keep the phone's
// design, centred, with the screen's own background beside them, instead of the edge
// decorations scaled up over the menus.
#include <unistd.h>

#include <filesystem>

#include "shell_harness.h"

using namespace shelltest;
using engine::Color4B;
using nlohmann::json;

namespace {

// Runs the game in a 1920 x 1080 window and checks its screens in two ways: positions come from
// the node tree that the driver reports as JSON, and colours from a screenshot read back pixel by
// pixel. Boxes found in the tree are tested against the two decoration bands, and the centre of a
// button's box also serves as the point to tap to change the screen. A tree is a snapshot, so a
// new one is taken after a tap before boxes are looked up again.
constexpr int kWindowW = 1920, kWindowH = 1080;
const Color4B kDay(235, 235, 217, 255), kNight(81, 93, 106, 255);

struct Box {
    double x, y, w, h;
    // The comparisons are strict, so boxes that only share an edge do not overlap: a band from y =
    // 0 with height 100 and a box at y = 100 fail at 100 < 100.
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// The array is read as x, y, width, height. Indexing a const json object does not check for a
// missing key, so the node must have a "box" of four numbers.
Box BoxOf(const json& node) { return {node["box"][0], node["box"][1], node["box"][2], node["box"][3]}; }

std::string Describe(const Box& b) {
    return "(" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.w) + " x " +
           std::to_string(b.h) + ")";
}

// The bands of board cells along the top and bottom edges.
std::vector<Box> Decorations(const json& tree) {
    std::vector<Box> boxes;
    for (const json& n : Find(tree, [](const json& n) {
             const std::string picture = n.value("picture", "");
             return n.value("kind", "") == "Sprite" && (picture == "top.png" || picture == "down.png");
         }))
        boxes.push_back(BoxOf(n));
    return boxes;
}

// The menu item that holds a label with this text.
std::optional<Box> ButtonWithText(const json& tree, const std::string& text) {
    // rfind with start 0 can match only at the front, so this is a prefix test that accepts every
    // kind beginning with "MenuItem".
    for (const json& item : Find(tree, [](const json& n) { return n.value("kind", "").rfind("MenuItem", 0) == 0; }))
        if (HasText(item, text)) return BoxOf(item);
    return std::nullopt;
}

// The first node of a kind starting with `kind` that has this tag.
std::optional<Box> NodeWithTag(const json& tree, const std::string& kind, int tag) {
    // A node without a tag reads as -2, so it is passed over unless the caller asks for -2.
    for (const json& n : Find(tree, [&](const json& n) {
             return n.value("kind", "").rfind(kind, 0) == 0 && n.value("tag", -2) == tag;
         }))
        return BoxOf(n);
    return std::nullopt;
}

void ExpectClearOfDecorations(const json& tree, const Box& box, const std::string& what) {
    const std::vector<Box> bands = Decorations(tree);
    // Without this count the loop below would pass on a screen with no bands. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(bands.size(), 2u) << "both bands are on the screen";
    for (const Box& band : bands)
        EXPECT_FALSE(band.overlaps(box)) << what << " " << Describe(box) << " lies under a band " << Describe(band);
}

// Alpha is left out of the comparison. With the tolerance of 3, a red of 235 accepts 232 to 238,
// far from the night colour's 81, so one theme cannot pass for the other.
bool Near(const Color4B& a, const Color4B& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Color4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class ShellLandscape : public ::testing::Test {
protected:
    // What a player sees, kept in the build's shots folder to be looked at.
    engine::RefPtr<engine::Texture2D> Shot(GameRun& run, const std::string& name) {
        const std::filesystem::path shots = std::filesystem::path(TINTFEUD_BINARY_DIR) / "shots";
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        // The process id keeps test processes running side by side from writing the same file. The
        // pixels are read from this private file before it is renamed to the shared name.
        const std::filesystem::path own = shots / (name + "." + std::to_string(::getpid()) + ".part");
        std::string error;
        EXPECT_TRUE(run.driver().shot(own.string(), &error)) << error;
        std::vector<unsigned char> bytes;
        engine::FileUtils::getInstance()->getData(own.string(), bytes);
        std::filesystem::rename(own, shots / name, ec);
        // A failed rename costs only the kept picture: the bytes are already in memory for the
        // checks.
        if (ec) std::filesystem::remove(own, ec);
        return engine::RefPtr<engine::Texture2D>(engine::Texture2D::createWithImageData(bytes, name));
    }

    // The sides of the window, outside the design, show the screen's background.
    void ExpectBackgroundBeside(const engine::RefPtr<engine::Texture2D>& shot, const Color4B& background) {
        ASSERT_TRUE(shot);
        // The size must match first, because the pixel positions below are given for the full
        // window.
        ASSERT_EQ(shot->getPixelsWide(), kWindowW);
        ASSERT_EQ(shot->getPixelsHigh(), kWindowH);
        // The 640 x 1136 design, scaled by 1080/1136 to fit the height, is about 608 pixels wide
        // and spans x from about 656 to 1264. The columns 640 and 1280 therefore lie just outside
        // it.
        for (int x : {0, 300, 640, 1280, 1600, kWindowW - 1})
            for (int y : {5, kWindowH / 2, kWindowH - 5})
                EXPECT_TRUE(Near(shot->getPixel(x, y), background))
                    << "pixel " << x << "," << y << " is " << Describe(shot->getPixel(x, y));
    }
};

TEST_F(ShellLandscape, MainMenuKeepsThePhoneDesignCentredInBothThemes) {
    RunOptions options;
    options.windowWidth = kWindowW;
    options.windowHeight = kWindowH;
    GameRun run(options);
    ASSERT_TRUE(run.ok());
    run.toMainMenu();
    EXPECT_FLOAT_EQ(run.design().width, 640.f);
    EXPECT_FLOAT_EQ(run.design().height, 1136.f);

    // The day pass must come first: it ends by tapping the day-night switch, and the second pass
    // relies on that tap.
    for (bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        const json tree = run.driver().tree();
        for (const char* key : {"mainbtn1", "mainbtn2", "mainbtn3", "mainbtn4", "mainbtn5"}) {
            const std::optional<Box> button = ButtonWithText(tree, Text(key));
            ASSERT_TRUE(button) << key;
            ExpectClearOfDecorations(tree, *button, Text(key));
        }
        ExpectBackgroundBeside(Shot(run, night ? "landscape_main_night.png" : "landscape_main_day.png"),
                               night ? kNight : kDay);
        if (!night) {
            const std::optional<Box> dayNight = NodeWithTag(tree, "MenuItem", StartLayer::kTagDayNight);
            ASSERT_TRUE(dayNight);
            run.tap(float(dayNight->x + dayNight->w / 2), float(dayNight->y + dayNight->h / 2));
        }
    }
}

TEST_F(ShellLandscape, TheLevelListIsClearOfTheDecorations) {
    RunOptions options;
    options.windowWidth = kWindowW;
    options.windowHeight = kWindowH;
    GameRun run(options);
    ASSERT_TRUE(run.ok());
    run.toMainMenu();
    std::optional<Box> single = ButtonWithText(run.driver().tree(), Text("mainbtn1"));
    ASSERT_TRUE(single);
    run.tap(float(single->x + single->w / 2), float(single->y + single->h / 2));
    // This button belongs to the menu that the first tap opened, so it is looked up in a new tree.
    std::optional<Box> levels = ButtonWithText(run.driver().tree(), Text("levelbtn"));
    ASSERT_TRUE(levels);
    run.tap(float(levels->x + levels->w / 2), float(levels->y + levels->h / 2));

    const json tree = run.driver().tree();
    const std::optional<Box> list = NodeWithTag(tree, "TableView", StartLayer::kTagLevelList);
    ASSERT_TRUE(list) << "the level list is open";
    ExpectClearOfDecorations(tree, *list, "the level list");
    ExpectBackgroundBeside(Shot(run, "landscape_levels.png"), kDay);
}

}  // namespace
