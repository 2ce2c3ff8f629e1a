// Keyboard play: the focus that arrows and Tab move over the buttons, Enter on it, keys bound
// to buttons, dialogs that keep the keyboard to themselves, lists that scroll to the focus,
// and the ring that shows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Automation.h"
#include "engine/EditBox.h"
#include "engine/Input.h"
#include "engine/KeyboardFocus.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/ScrollView.h"
#include "engine/TableView.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

// Shared fixture. Menus sit at their parent's origin, so button positions read as scene
// coordinates. A test sends key names through the bot, which reach the focus as real input would,
// and then compares two things: focused(), the name under the visible ring, and pressed, the log
// written by the button callbacks.
class FocusTest : public engine_test::Stage {
protected:
    KeyboardFocus* focus() { return input()->getKeyboardFocus(); }

    // A pressable item of a size at a centre, logging its name when pressed.
    MenuItem* button(Menu* menu, const std::string& name, float x, float y, float w = 100.f, float h = 60.f) {
        // The callback keeps its own copy of the name, because the parameter is a reference that
        // may not outlive this call. It reaches pressed through the fixture, so the fixture has to
        // be alive when the item is pressed.
        MenuItem* item = MenuItem::create([this, name](Ref*) { pressed.push_back(name); });
        item->setContentSize(Size(w, h));
        item->setPosition(x, y);
        item->setName(name);
        menu->addChild(item);
        return item;
    }
    // Without a parent the menu goes straight into the scene. Menus of equal z keep the order they
    // were added in, which decides which one is in front and where Tab goes next.
    Menu* menu(Node* parent = nullptr, int z = 0) {
        Menu* m = Menu::create();
        m->setPosition(0.f, 0.f);
        (parent ? parent : scene())->addChild(m, z);
        return m;
    }
    // Gives "" both when no node has the focus and when the ring is hidden, although getFocused()
    // may still return a node in the second case. A nameless focused node gives "?" so that it
    // cannot pass for no focus.
    std::string focused() {
        Node* node = focus()->getFocused();
        if (!focus()->isShown() || !node) return "";
        return node->getName().empty() ? "?" : node->getName();
    }
    // Sends the key and runs one frame, so the focus has settled before the caller looks at it. A
    // failed ASSERT leaves just this helper, not the test that called it.
    void key(const std::string& name) {
        std::string error;
        ASSERT_TRUE(bot().key(name, &error)) << error;
        frames(1);
    }

    // A 2 x 2 grid with a back button above it.
    Menu* grid() {
        // The y axis points up, so a and b form the upper row. The order of adding is also the Tab
        // order: back, a, b, c, d. Binding back to BACK marks it as the way back, which the first
        // arrow passes over.
        Menu* m = menu();
        button(m, "back", 60, 1076, 80, 80)->bindKey(KeyCode::BACK);
        button(m, "a", 200, 700);
        button(m, "b", 440, 700);
        button(m, "c", 200, 500);
        button(m, "d", 440, 500);
        return m;
    }

    // Names in the order of the presses. Tests clear it before a step so that they compare that
    // step's presses alone.
    std::vector<std::string> pressed;
};

// The steps form one running sequence: each starts from the focus the step before it left, so
// inserting or moving one changes what the later ones should expect.
TEST_F(FocusTest, ArrowsAndTabMoveOverTheButtonsAndEnterPressesTheFocusedOne) {
    grid();
    struct Step {
        const char* key;
        const char* focused;
        const char* pressed;  // "" when nothing is pressed
    };
    // Going up from a at (200, 700) reaches back, and down from back at x 60 picks a over b, which
    // is further off at x 440. From a, shift+tab goes to back, and backtab then wraps round to d.
    const Step steps[] = {
        {"down", "a", ""},  // the first arrow shows the focus on the first button that is no way back
        {"right", "b", ""},   {"right", "b", ""},  // nothing further right: it stays
        {"down", "d", ""},    {"left", "c", ""},   {"up", "a", ""},
        {"up", "back", ""},   {"down", "a", ""},   {"enter", "a", "a"},
        {"tab", "b", ""},     {"tab", "c", ""},    {"tab", "d", ""},
        {"tab", "back", ""},  // Tab goes round in drawing order
        {"tab", "a", ""},     {"shift+tab", "back", ""}, {"backtab", "d", ""},
        {"enter", "d", "d"},
    };
    for (const Step& step : steps) {
        pressed.clear();
        key(step.key);
        EXPECT_EQ(focused(), step.focused) << "after " << step.key;
        // An empty expected name starts with the terminating zero and so stands for an empty list.
        // Comparing whole lists also catches a button that is pressed twice.
        EXPECT_EQ(pressed, step.pressed[0] ? std::vector<std::string>{step.pressed} : std::vector<std::string>{})
            << "after " << step.key;
    }
}

TEST_F(FocusTest, BoundKeysPressTheFrontMostBoundButtonThatTakesInput) {
    grid();
    Menu* colours = menu();
    // Gives colour0 the key 1 at x 150, colour1 the key 2 at x 270 and colour2 the key 3 at x 390.
    for (int i = 0; i < 3; ++i)
        button(colours, "colour" + std::to_string(i), 150.f + 120.f * i, 200.f)
            ->bindKey(keyCodeForChar(static_cast<char>('1' + i)));
    // Added last, this menu lies in front of the colours and has its own button on key 1. With the
    // menu disabled, the key has to pass it by and press colour0 behind it.
    Menu* waiting = menu();
    button(waiting, "other1", 150, 900)->bindKey(keyCodeForChar('1'));
    waiting->setEnabled(false);  // the side that waits
    struct Case {
        const char* key;
        std::vector<std::string> pressed;
    } cases[] = {
        {"escape", {"back"}}, {"back", {"back"}}, {"1", {"colour0"}}, {"3", {"colour2"}},
        {"4", {}},  // bound to nothing
        {"enter", {}},  // no focus shown and no main button: it shows the focus
    };
    // The enter case has to stay last: it turns the focus on, and the check after the loop looks
    // for it on a.
    for (const Case& c : cases) {
        pressed.clear();
        key(c.key);
        EXPECT_EQ(pressed, c.pressed) << c.key;
    }
    EXPECT_EQ(focused(), "a");
    // A disabled button does not answer its key.
    dynamic_cast<MenuItem*>(colours->getChildByName("colour2"))->setEnabled(false);
    pressed.clear();
    key("3");
    EXPECT_TRUE(pressed.empty());
}

TEST_F(FocusTest, EnterPressesTheMainButtonWhileNoFocusIsShown) {
    // d is the last button in the grid, so the focus landing on it can only come from its ENTER
    // binding, not from its place in the order.
    dynamic_cast<MenuItem*>(grid()->getChildByName("d"))->bindKey(KeyCode::ENTER);
    key("enter");
    EXPECT_EQ(pressed, std::vector<std::string>{"d"});
    // With the focus shown, Enter is the focused button's; the first target is the main button.
    key("down");
    EXPECT_EQ(focused(), "d");
    // Moves from d to c in the same row. d still holds the ENTER binding, so c being pressed shows
    // that the focused button goes before the main one.
    key("left");
    pressed.clear();
    key("enter");
    EXPECT_EQ(pressed, std::vector<std::string>{"c"});
}

// A bound button is pressed when the key is released, and only if the press got through as well.
// The two halves are stopped in turn here, and either one is enough to keep back from being
// pressed.
TEST_F(FocusTest, AListenerThatStopsAKeyKeepsItFromTheFocus) {
    grid();
    Node* lobby = Node::create();
    scene()->addChild(lobby, 5);
    auto* l = EventListenerKeyboard::create();
    bool stopPress = false;
    // Both callbacks read stopPress by reference, so one listener can stop the release first and,
    // after the flag is flipped, the press instead.
    l->onKeyPressed = [&stopPress](KeyCode code, Event* e) {
        if (stopPress && code == KeyCode::BACK) e->stopPropagation();
    };
    l->onKeyReleased = [&stopPress](KeyCode code, Event* e) {
        if (!stopPress && code == KeyCode::BACK) e->stopPropagation();
    };
    input()->addEventListenerWithSceneGraphPriority(l, lobby);
    key("escape");  // stopped at the release
    stopPress = true;
    key("escape");  // stopped at the press: the release is the listener's too
    EXPECT_TRUE(pressed.empty());
    input()->removeEventListener(l);
    // The same key now works, which shows that the silence before came from the listener and not
    // from a missing binding.
    key("escape");
    EXPECT_EQ(pressed, std::vector<std::string>{"back"});
}

TEST_F(FocusTest, AModalNodeKeepsTheKeyboardToItselfAndWhatIsDrawnAfterIt) {
    grid();
    // Shows the focus on a, then moves it to b and d, so the screen has a focus worth returning to
    // once the dialog is gone.
    key("down");
    key("right");
    key("down");
    ASSERT_EQ(focused(), "d");
    Layer* dialog = Layer::create();
    dialog->setModal(true);
    scene()->addChild(dialog, 10);
    Menu* buttons = menu(dialog);
    button(buttons, "no", 160, 200)->bindKey(KeyCode::BACK);
    MenuItem* yes = button(buttons, "yes", 480, 200);
    yes->bindKey(KeyCode::ENTER);
    // No key is sent here: the focus has to notice the new dialog by itself while frames run.
    frames(2);
    EXPECT_EQ(focused(), "yes") << "the shown focus moves to the dialog's main button";
    EXPECT_EQ(Automation::describeNode(yes).value("focused", false), true);
    struct Case {
        const char* key;
        const char* focused;
    } cases[] = {{"up", "yes"}, {"left", "no"}, {"tab", "yes"}, {"tab", "no"}};
    for (const Case& c : cases) {
        key(c.key);
        EXPECT_EQ(focused(), c.focused) << c.key;
    }
    key("escape");
    // Both no and the grid's back are bound to BACK, so a list with no alone proves that the key
    // did not go on to the screen behind.
    EXPECT_EQ(pressed, std::vector<std::string>{"no"}) << "the dialog's way back, not the screen's";
    // An invisible modal node hides nothing; the focus is back where the dialog found it.
    dialog->setVisible(false);
    frames(2);
    EXPECT_EQ(focused(), "d");
    pressed.clear();
    key("escape");
    EXPECT_EQ(pressed, std::vector<std::string>{"back"});
}

TEST_F(FocusTest, AScreenSlidingInGetsTheRingOnItsFirstButtonOnceItHasArrived) {
    Menu* old = grid();
    key("down");
    ASSERT_EQ(focused(), "a");
    // The old screen must stop taking input, or the ring could simply stay on a.
    old->setEnabled(false);
    Menu* next = menu();
    // Starts one screen width to the right. back2 is wholly in view once the menu is within 540 of
    // its goal, but first, 400 wide and centred at 320, only within 120.
    next->setPosition(640.f, 0.f);
    button(next, "back2", 60, 1076, 80, 80)->bindKey(KeyCode::BACK);  // in view long before the rest
    button(next, "first", 320, 600, 400, 80);
    next->runAction(MoveTo::create(0.3f, Vec2(0.f, 0.f)));
    // Steps frame by frame so that the ring is checked after each one, not just at the end. The
    // loop must finish before the 0.3 second move does: at 60 frames a second, 16 frames take
    // about 0.27 seconds.
    for (int frame = 0; frame < 16; ++frame) {
        director()->mainLoop();
        EXPECT_EQ(focused(), "") << "frame " << frame << ": the ring waits while the screen moves";
    }
    frames(8);
    EXPECT_EQ(focused(), "first");
}

TEST_F(FocusTest, ATouchHidesTheRingAndTheNextArrowShowsItWhereItWas) {
    grid();
    key("down");
    key("right");
    ASSERT_EQ(focused(), "b");
    // The corner is clear of the grid's buttons, so the tap changes how the player is playing
    // without pressing anything.
    bot().tap(5, 5);
    EXPECT_FALSE(focus()->isShown());
    // The focus still remembers its node while the ring is hidden, but the automation's
    // description reports a node as focused only when the ring shows.
    EXPECT_EQ(Automation::describeNode(focus()->getFocused()).value("focused", false), false);
    key("left");  // only shows it
    EXPECT_EQ(focused(), "b");
    key("left");
    EXPECT_EQ(focused(), "a");
}

TEST_F(FocusTest, AFocusedButtonDisabledByItsOwnPressKeepsTheRingWhileItsMenuTakesInput) {
    Menu* m = menu();
    MenuItem* a = button(m, "a", 200, 500);
    button(m, "b", 400, 500);
    // Replaces the logging callback, so pressing a leaves pressed empty; the effect is seen in
    // isEnabled() instead.
    a->setCallback([a](Ref*) { a->setEnabled(false); });
    key("right");
    ASSERT_EQ(focused(), "a");
    key("enter");
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(focused(), "a");
    // The disabled button still serves as the starting point for the arrow, so the player is not
    // stranded on it.
    key("right");
    EXPECT_EQ(focused(), "b");
    key("left");
    EXPECT_EQ(focused(), "b") << "a disabled button takes no new focus";
    // Its menu stops taking input (the other side's turn): the focus goes to what does.
    Menu* other = menu();
    button(other, "c", 300, 300);
    m->setEnabled(false);
    frames(2);
    // Only c is left to take input. The focus moves to it without a key, because its old menu
    // stopped taking input.
    EXPECT_EQ(focused(), "c");
    // A removed button leaves no dangling focus.
    other->removeAllChildren();
    frames(2);
    EXPECT_EQ(focus()->getFocused(), nullptr);
    // With one menu disabled and the other empty there is no target, so an arrow must show no ring
    // at all.
    key("down");
    EXPECT_EQ(focused(), "");
}

// A list of numbered rows, four in view, with a back button above it.
class ListSource : public TableViewDataSource {
public:
    // Keeps a plain pointer to the caller's log, which has to outlive both this source and the
    // items it builds.
    explicit ListSource(std::vector<std::string>* pressed) : pressed_(pressed) {}
    Size cellSizeForTable(TableView*) override { return Size(400.f, 100.f); }
    ssize_t numberOfCellsInTableView(TableView*) override { return 20; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        // A reused cell still carries the menu of the row it showed before. Without clearing it,
        // the old row's button would remain beside the new one.
        if (cell) cell->removeAllChildrenWithCleanup(true);
        else cell = TableViewCell::create();
        Menu* menu = Menu::create();
        menu->setPosition(0.f, 0.f);
        const std::string name = "row" + std::to_string(idx);
        std::vector<std::string>* pressed = pressed_;
        MenuItem* item = MenuItem::create([pressed, name](Ref*) { pressed->push_back(name); });
        // In a cell of 400 by 100 the item covers x 50 to 350 and y 15 to 85, leaving 15 above and
        // below for the ring.
        item->setContentSize(Size(300.f, 70.f));
        item->setPosition(200.f, 50.f);
        item->setName(name);
        // The limit is read while the cell is built, so a change to enabledRows takes effect after
        // reloadData(). With 6, rows 0 to 5 are open.
        item->setEnabled(idx < enabledRows);
        menu->addChild(item);
        cell->addChild(menu);
        return cell;
    }
    // Rows from this one on are locked.
    ssize_t enabledRows = 20;

private:
    std::vector<std::string>* pressed_;
};

// Adds a list of twenty rows covering x 120 to 520 and y 300 to 700, scrolled to its top. The back
// button's menu is added after the list, so Tab reaches it when the rows are used up.
class ListFocusTest : public FocusTest {
protected:
    void SetUp() override {
        FocusTest::SetUp();
        source_ = std::make_unique<ListSource>(&pressed);
        list = TableView::create(source_.get(), Size(400.f, 400.f));
        list->setDirection(ScrollView::Direction::VERTICAL);
        list->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        list->setPosition(120.f, 300.f);
        scene()->addChild(list);
        list->reloadData();
        // The offset grows as later rows come into view, so the smallest one shows row 0.
        list->setContentOffset(list->minContainerOffset());  // the top row
        Menu* m = menu();
        button(m, "back", 60, 1076, 80, 80)->bindKey(KeyCode::BACK);
        frames(1);
    }
    void TearDown() override {
        // The table works with a raw pointer to the source, so it leaves the scene and a frame
        // runs while source_ still exists.
        list->removeFromParent();
        frames(1);
        FocusTest::TearDown();
    }
    // The focused row lies wholly inside the view.
    void expectInView() {
        Node* node = focus()->getFocused();
        ASSERT_NE(node, nullptr);
        const Rect r = dynamic_cast<MenuItem*>(node)->rect();
        // Repeats the position and size given in SetUp; the two have to change together. The half
        // unit of slack below allows for rounding.
        const Rect view(120.f, 300.f, 400.f, 400.f);
        EXPECT_GE(r.getMinY(), view.getMinY() - 0.5f) << focused();
        EXPECT_LE(r.getMaxY(), view.getMaxY() + 0.5f) << focused();
    }
    TableView* list = nullptr;
    std::unique_ptr<ListSource> source_;
};

TEST_F(ListFocusTest, DownAtTheLastRowInViewScrollsTheListToTheNextRow) {
    key("down");
    EXPECT_EQ(focused(), "row0");
    // Rows 1 to 3 are already in view; from row 4 on the list has to scroll, and no row may be
    // skipped on the way.
    for (int row = 1; row < 20; ++row) {
        key("down");
        EXPECT_EQ(focused(), "row" + std::to_string(row));
        expectInView();
    }
    // back lies above the list, so at the last row there is nothing further down to go to.
    key("down");
    EXPECT_EQ(focused(), "row19") << "the list's end";
    for (int row = 18; row >= 0; --row) {
        key("up");
        EXPECT_EQ(focused(), "row" + std::to_string(row));
        expectInView();
    }
    key("up");
    EXPECT_EQ(focused(), "back") << "at the list's top the focus leaves it";
    key("enter");
    // The log holds this one press, so walking the whole list down and up pressed no row by
    // accident.
    EXPECT_EQ(pressed, std::vector<std::string>{"back"});
}

TEST_F(ListFocusTest, TabWalksEveryRowOfTheListThenLeavesIt) {
    key("tab");
    std::vector<std::string> seen{focused()};
    // The first Tab showed row0. Of these 21, nineteen reach row1 to row19, one reaches back and
    // the last goes round into the list again.
    for (int i = 0; i < 21; ++i) {
        key("tab");
        seen.push_back(focused());
    }
    std::vector<std::string> expected;
    for (int row = 0; row < 20; ++row) expected.push_back("row" + std::to_string(row));
    expected.push_back("back");
    // Four rows fit in the view and the list was left at its end, so row16 to row19 are showing.
    // Going round does not scroll it back to row0.
    expected.push_back("row16");  // round again: the first row of the list's end in view
    EXPECT_EQ(seen, expected);
    key("shift+tab");
    EXPECT_EQ(focused(), "row15") << "backwards through the list, which scrolls back";
    expectInView();
}

TEST_F(ListFocusTest, PastTheLastOpenRowTheFocusStaysAndTheListShowsWhatLiesBeyond) {
    source_->enabledRows = 6;
    list->reloadData();
    frames(1);
    key("down");
    // The first down only showed row0, so five more reach row5, the last open row.
    for (int row = 1; row <= 5; ++row) key("down");
    ASSERT_EQ(focused(), "row5");
    const float before = list->getContentOffset().y;
    key("down");
    EXPECT_EQ(focused(), "row5") << "the locked rows below take no focus";
    expectInView();
    EXPECT_GT(list->getContentOffset().y, before) << "but the list shows more of them";
    const float shown = list->getContentOffset().y;
    // Further presses may scroll on or stop, but must neither scroll back nor push the focused row
    // out of view.
    key("down");
    key("down");
    EXPECT_EQ(focused(), "row5");
    expectInView();
    EXPECT_GE(list->getContentOffset().y, shown);
    // Tab finds no open row further on: the list stays, the focus leaves it.
    const float atTab = list->getContentOffset().y;
    key("tab");
    EXPECT_EQ(focused(), "back");
    EXPECT_FLOAT_EQ(list->getContentOffset().y, atTab);
}

TEST_F(ListFocusTest, ARowHalfOutOfViewIsScrolledIntoViewWhenFocused) {
    // Lifts row 0's button from y 615 to 685 up to 665 to 735, across the list's top edge at 700.
    list->setContentOffset(list->minContainerOffset() + Vec2(0.f, 50.f));  // row 0 half hidden
    frames(1);
    key("down");
    EXPECT_EQ(focused(), "row1") << "the first row wholly in view";
    // Moving by arrow may go to a row partly out of view, which the first showing of the focus
    // avoids; the list then scrolls to show it whole.
    key("up");
    EXPECT_EQ(focused(), "row0");
    expectInView();
}

// A row of pictures picked by tapping them (no buttons): cells the keyboard presses.
class PictureRow : public TableViewDataSource, public TableViewDelegate {
public:
    Size cellSizeForTable(TableView*) override { return Size(150.f, 200.f); }
    ssize_t numberOfCellsInTableView(TableView*) override { return 8; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        // The cells have no contents of their own, so a reused one needs no clearing.
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    // Pressing a cell from the keyboard has to arrive through the same call as a touch, and its
    // index is logged here.
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    std::vector<ssize_t> touched;
};

TEST_F(FocusTest, TheCellsOfAPressableTableAreFocusedAndPressedLikeButtons) {
    PictureRow row;
    TableView* table = TableView::create(&row, Size(450.f, 200.f));  // three cells in view
    table->setDirection(ScrollView::Direction::HORIZONTAL);
    table->setDelegate(&row);
    table->setPosition(100.f, 400.f);
    scene()->addChild(table);
    table->reloadData();
    key("right");
    EXPECT_EQ(focus()->getFocused(), nullptr) << "cells are no targets unless the table says so";
    table->setCellsPressable(true);
    key("right");
    // Gives -1 when the focus is on nothing or on something other than a cell, so a lost focus
    // cannot be mistaken for cell 0.
    auto idx = [this] {
        auto* cell = dynamic_cast<TableViewCell*>(focus()->getFocused());
        return cell ? cell->getIdx() : -1;
    };
    EXPECT_EQ(idx(), 0);
    for (ssize_t i = 1; i < 8; ++i) {
        key("right");
        EXPECT_EQ(idx(), i) << "the row scrolls to the next picture";
    }
    key("enter");
    EXPECT_EQ(row.touched, std::vector<ssize_t>{7});
    key("shift+tab");
    EXPECT_EQ(idx(), 6);
    // The table points to row as its source and delegate, and row is a local, so the table has to
    // go before the test returns.
    table->removeFromParent();
    frames(1);
}

TEST_F(FocusTest, AnArrowWithNoButtonThatWayScrollsAListWithoutButtons) {
    Menu* m = menu();
    button(m, "back", 60, 1076, 80, 80);
    // A plain node 2000 high in a view 600 high: plenty to scroll, but nothing in it can take the
    // focus.
    Node* pages = Node::create();
    pages->setContentSize(Size(400.f, 2000.f));
    ScrollView* view = ScrollView::create(Size(400.f, 600.f), pages);
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentSize(Size(400.f, 2000.f));
    view->setContentOffset(view->minContainerOffset());
    view->setPosition(100.f, 200.f);
    scene()->addChild(view);
    key("down");
    EXPECT_EQ(focused(), "back");
    const float top = view->getContentOffset().y;
    key("down");
    EXPECT_GT(view->getContentOffset().y, top);
    // One step up undoes the step down exactly; the next one finds the list at its top and must
    // not go past it.
    key("up");
    EXPECT_FLOAT_EQ(view->getContentOffset().y, top);
    key("up");
    EXPECT_FLOAT_EQ(view->getContentOffset().y, top) << "the top of the pages";
}

TEST_F(FocusTest, WhileATextBoxTakesTextTheKeysAreItsOwn) {
    Menu* m = menu();
    button(m, "one", 320, 300)->bindKey(keyCodeForChar('1'));
    EditBox* box = EditBox::create(Size(300.f, 60.f), nullptr);
    box->setPosition(320.f, 700.f);
    box->setName("name");
    // An empty delegate: the test needs nothing done when the entry ends. It is a local, so the
    // box is taken out of the scene at the end while it still exists.
    struct Quiet : EditBoxDelegate {
        void editBoxReturn(EditBox*) override {}
    } quiet;
    box->setDelegate(&quiet);
    scene()->addChild(box);
    // The first press only shows the focus; the second makes sure that it is on the box, which
    // lies above the button.
    key("up");
    key("up");
    ASSERT_EQ(focused(), "name");
    key("enter");
    ASSERT_TRUE(box->isEditing());
    // The same key is bound to a button, yet here it must be typed into the box. The arrow after
    // it must not move the focus either.
    key("1");
    key("down");
    EXPECT_EQ(std::string(box->getText()), "1");
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(focused(), "name");
    key("enter");  // ends the entry
    EXPECT_FALSE(box->isEditing());
    key("1");
    EXPECT_EQ(pressed, std::vector<std::string>{"one"});
    box->removeFromParent();
}

TEST_F(FocusTest, TheRingGoesAroundTheFocusedButtonInADarkAndALightBand) {
    // A known plain colour behind the button lets the light and dark bands be told apart from the
    // ground.
    LayerColor* ground = LayerColor::create(Color4B(235, 235, 217, 255), 640.f, 1136.f);
    scene()->addChild(ground, -1);
    Menu* m = menu();
    button(m, "a", 320, 568, 200, 100);  // x 220..420, y 518..618
    auto picture = shot();
    // Taken before the ring shows, so a match with the band's colour later can only come from the
    // ring.
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 618 + 10), Color4B(235, 235, 217, 255)));
    key("down");
    picture = shot();
    const float gap = KeyboardFocus::kRingGap;
    // Above the button: the light band, then the dark one; left of it likewise.
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 618 + gap + 1), Color4B(255, 255, 255, 255), 8));
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 618 + gap + KeyboardFocus::kRingInner + 1),
                                  Color4B(32, 32, 32, 255), 8));
    EXPECT_TRUE(engine_test::near(atDesign(picture, 220 - gap - 2, 568), Color4B(255, 255, 255, 255), 8));
    // At 20 above the button the ground shows again, which sets a limit to the ring's whole width.
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 618 + 20), Color4B(235, 235, 217, 255)));
    bot().tap(5, 5);
    picture = shot();
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 618 + gap + 1), Color4B(235, 235, 217, 255)));
}

TEST_F(ListFocusTest, TheRingOfARowStaysInsideTheList) {
    key("down");
    ASSERT_EQ(focused(), "row0");
    // Row 0 and its ring fit in the view.
    const Rect r = dynamic_cast<MenuItem*>(focus()->getFocused())->rect();
    // The list's top edge is at 300 + 400 = 700 and row 0's button ends at 685, so the gap and
    // both bands have 15 units to fit in.
    EXPECT_LE(r.getMaxY() + KeyboardFocus::kRingGap + KeyboardFocus::kRingInner + KeyboardFocus::kRingOuter, 700.5f);
    // Scrolled half away by hand (the list's top edge is y 700): the ring's top runs along the
    // edge inside the list, its dark band over the light one, and nothing of it lies above.
    list->setContentOffset(list->getContentOffset() + Vec2(0.f, 60.f));
    auto picture = shot();
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 698), Color4B(32, 32, 32, 255), 8));
    EXPECT_TRUE(engine_test::near(atDesign(picture, 320, 694), Color4B(255, 255, 255, 255), 8));
    // The button's left edge is at 120 + 50 = 170, so x 164 lies in the light band beside it. The
    // same x at y 703, above the list, must show none of it.
    EXPECT_TRUE(engine_test::near(atDesign(picture, 164, 680), Color4B(255, 255, 255, 255), 8)) << "its left side";
    EXPECT_FALSE(engine_test::near(atDesign(picture, 164, 703), Color4B(255, 255, 255, 255), 8));
    EXPECT_FALSE(engine_test::near(atDesign(picture, 320, 703), Color4B(32, 32, 32, 255), 8));
}

TEST_F(FocusTest, EveryKeyNameOfTheControlCommandReachesTheListeners) {
    std::vector<KeyCode> codes;
    Node* node = Node::create();
    scene()->addChild(node);
    auto* l = EventListenerKeyboard::create();
    // Listens to releases alone, so a key sent once gives one code, and a doubled or missing one
    // fails the comparison.
    l->onKeyReleased = [&codes](KeyCode code, Event*) { codes.push_back(code); };
    input()->addEventListenerWithSceneGraphPriority(l, node);
    const std::map<std::string, KeyCode> names = {
        {"escape", KeyCode::BACK}, {"back", KeyCode::BACK},     {"enter", KeyCode::ENTER},
        {"return", KeyCode::ENTER}, {"tab", KeyCode::TAB},       {"shift+tab", KeyCode::BACK_TAB},
        {"up", KeyCode::UP},        {"down", KeyCode::DOWN},     {"left", KeyCode::LEFT},
        {"right", KeyCode::RIGHT},  {"f11", KeyCode::F11},       {"1", keyCodeForChar('1')},
        {"6", keyCodeForChar('6')}, {"UP", KeyCode::UP},         {"space", KeyCode::SPACE},
    };
    // Calls the bot directly, not through key(), so that a failing name is reported and the rest
    // are still tried. The entry UP checks that case does not matter.
    for (const auto& [name, code] : names) {
        codes.clear();
        std::string error;
        EXPECT_TRUE(bot().key(name, &error)) << name << ": " << error;
        EXPECT_EQ(codes, std::vector<KeyCode>{code}) << name;
    }
    std::string error;
    // A name the bot does not know must be refused with a message that repeats it, so that a
    // mistyped command can be spotted.
    EXPECT_FALSE(bot().key("f12", &error));
    EXPECT_EQ(error, "unknown key: f12");
}

}  // namespace
