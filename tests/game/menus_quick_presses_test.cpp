// Menus under quick fingers: screens that are sliding away must not start anything, so that
// a game always has one board, one in-game menu and at most one help.
#include "shell_harness.h"

using namespace shelltest;

namespace {

// How many children of the main-menu layer carry the tag.
int CountTagged(const GameRun& run, int tag) {
    int count = 0;
    for (engine::Node* child : run.start()->getChildren())
        if (child->getTag() == tag) ++count;
    return count;
}

}  // namespace

// A level chosen in the list, then the same button pressed again while the list slides out
// to the right (it has moved a third of the way after 0.1 s).
TEST(MenusUnderQuickPresses, ALevelListSlidingAwayStartsNothingMore) {
    struct Case {
        const char* name;
        bool helpSeen;
    };
    for (const Case& c : {Case{"help seen", true}, Case{"first game shows the help", false}}) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        const bool helpSeen = c.helpSeen;
        options.settings = [helpSeen](engine::UserDefault* store) { store->setBoolForKey("help_on", helpSeen); };
        GameRun run(options);
        ASSERT_TRUE(run.ok());
        run.toMainMenu();
        run.tap(320, 708);  // single player
        run.tap(320, 768);  // level list
        ASSERT_NE(run.child(StartLayer::kTagLevelList), nullptr);

        run.tap(170, 896, 0.1);  // level 1
        run.tap(330, 896);       // where level 1 has moved to
        run.advance(0.5);

        if (helpSeen) {
            EXPECT_EQ(CountTagged(run, StartLayer::kTagBoard), 1);
            EXPECT_EQ(CountTagged(run, StartLayer::kTagGameMenu), 1);
        } else {
            EXPECT_EQ(CountTagged(run, StartLayer::kTagHelpMenu), 1);
            EXPECT_EQ(CountTagged(run, StartLayer::kTagHelpPages), 1);
            run.tap(60, 1076);  // close the help: the game starts and no help is left over
            run.advance(0.5);
            EXPECT_EQ(CountTagged(run, StartLayer::kTagHelpMenu), 0);
            EXPECT_EQ(CountTagged(run, StartLayer::kTagHelpPages), 0);
            EXPECT_EQ(CountTagged(run, StartLayer::kTagBoard), 1);
        }
        EXPECT_EQ(run.info()->level, 0);
        // The list and its bar have left.
        EXPECT_EQ(CountTagged(run, -1), 2);  // only the two decorations are untagged
    }
}

// The list being closed with its back button does not take presses on its way out either.
TEST(MenusUnderQuickPresses, ALevelListClosedByItsBackButtonIgnoresPresses) {
    RunOptions options;
    options.settings = [](engine::UserDefault* store) { store->setBoolForKey("help_on", true); };
    GameRun run(options);
    ASSERT_TRUE(run.ok());
    run.toMainMenu();
    run.tap(320, 708);
    run.tap(320, 768);
    run.tap(60, 1076, 0.1);  // back
    run.tap(330, 896);       // level 1 on the leaving list
    run.advance(0.5);
    EXPECT_EQ(run.board(), nullptr);
    EXPECT_NE(run.child(StartLayer::kTagChoiceMenu), nullptr);
}
