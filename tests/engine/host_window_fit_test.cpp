// The size a desktop window opens at on a screen of a given usable area.
#include <gtest/gtest.h>

#include "engine/Host.h"

namespace {

TEST(HostWindowFit, AWindowTooLargeForTheScreenShrinksKeepingItsShape) {
    struct Case {
        const char* what;
        int width, height, areaWidth, areaHeight;
        int expectedWidth, expectedHeight;
    };
    // The limit is 90 % of each side of the area, and the tighter side sets one scale for both: on
    // the laptop 728 * 0.9 = 655.2, over 800 that is 0.819, so 450 becomes 368.55 and the
    // fractions are dropped. A zero area or size changes nothing.
    const Case cases[] = {
        {"fits as it is", 450, 800, 1280, 1024, 450, 800},
        {"exactly 90 % of the height", 450, 900, 1280, 1000, 450, 900},
        {"too tall for a laptop", 450, 800, 1366, 728, 368, 655},
        {"too wide for a portrait screen", 1920, 1080, 1080, 1920, 972, 546},
        {"too large both ways", 4000, 4000, 1920, 1040, 936, 936},
        {"no area known", 450, 800, 0, 0, 450, 800},
        {"no size", 0, 800, 1280, 1024, 0, 800},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        // w and h are changed in place, hence the copies of the table's values.
        engine::fitWindowToArea(w, h, c.areaWidth, c.areaHeight);
        EXPECT_EQ(w, c.expectedWidth) << c.what;
        EXPECT_EQ(h, c.expectedHeight) << c.what;
    }
}

}  // namespace
