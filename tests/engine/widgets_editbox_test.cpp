/*
 * Drives an EditBox on a test stage with simulated taps, typing and keys, then checks its text,
 * its focus, the calls its delegate gets and what its child nodes show. Recorder is that delegate:
 * it logs begin, end and return in order and keeps the text of each change apart.
 * TextInput::current() tells which target, if any, has the focus, so several tests check it beside
 * the box's own isEditing().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Automation.h"
#include "engine/EditBox.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine_testutil.h"

using namespace engine;

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. E6 97 A5 counts
// once: E6 masked with C0 gives C0, the other two give 80. The count is right only for well-formed
// text.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

class Recorder : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { log += "begin "; }
    void editBoxEditingDidEnd(EditBox*) override { log += "end "; }
    void editBoxTextChanged(EditBox*, const std::string& text) override { changes.push_back(text); }
    void editBoxReturn(EditBox* box) override {
        log += "return ";
        // Reads the text during the call, which shows that it is already final when the return is
        // reported.
        returned = box->getText();
    }
    std::string log;
    std::string returned;
    std::vector<std::string> changes;
};

class EditBoxTest : public engine_test::Stage {
protected:
    // A 320 x 60 box centred at (400, 700).
    EditBox* makeBox(Recorder& recorder, int maxLength = 20) {
        Scale9Sprite* background = Scale9Sprite::create();
        EditBox* box = EditBox::create(Size(320.f, 60.f), background);
        box->setPosition(400.f, 700.f);
        box->setMaxLength(maxLength);
        box->setPlaceHolder("your name");
        // The box is given only the recorder's address, so the recorder has to live as long as the
        // box can still call it.
        box->setDelegate(&recorder);
        scene()->addChild(box);
        return box;
    }
    // Visibility of the caret (the box's one colour layer) as the automation tree shows it.
    bool caretShown(const EditBox* box) {
        // Looks two levels down, at the children of the box's children, and takes the first
        // LayerColor it meets.
        const nlohmann::json node = Automation::describeNode(box);
        for (const auto& child : node["children"])
            for (const auto& inner : child["children"])
                if (inner["kind"] == "LayerColor") return inner["visible"].get<bool>();
        // Without this failure, a missing caret would pass for a hidden one in the tests that
        // expect false.
        ADD_FAILURE() << "no caret";
        return false;
    }
};

TEST_F(EditBoxTest, TapFocusesAndTypedTextArrives) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    EXPECT_FALSE(bot().type("ignored"));
    EXPECT_EQ(TextInput::current(), nullptr);

    tap(box);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(TextInput::current(), static_cast<TextInputTarget*>(box));
    EXPECT_EQ(recorder.log, "begin ");
    EXPECT_TRUE(bot().type("Ann"));
    EXPECT_TRUE(bot().key("x"));
    EXPECT_STREQ(box->getText(), "Annx");
    // Each input makes one change call with the whole text so far, not one for each character.
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"Ann", "Annx"}));
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    struct Case {
        int max;
        std::string typed;
        std::string kept;
    };
    // In the first case seven characters of three bytes each are typed, and a limit of 5 keeps 15
    // of the 21 bytes. In the fourth, bytes that form no whole character vanish without using up
    // room. Literals are split where a hex digit would otherwise join the escape before it.
    const Case cases[] = {
        {5, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD"},             // 7 CJK -> first 5
        {3, "a\xC3\xA9\xF0\x9F\x98\x80z", "a\xC3\xA9\xF0\x9F\x98\x80"},               // 2-, 4-byte sequences
        {20, "Ann Lee", "Ann Lee"},
        {4, "a\xFF" "b\xC3" "c\xE6\x97", "abc"},                                       // broken bytes dropped
        {10, "a\nb\tc\x7F" "d", "abcd"},                                               // single line
        {0, std::string(50, 'x'), std::string(50, 'x')},                               // no limit
    };
    for (const Case& c : cases) {
        Recorder recorder;
        EditBox* box = makeBox(recorder, c.max);
        box->openKeyboard();
        bot().type(c.typed);
        EXPECT_EQ(std::string(box->getText()), c.kept) << c.max;
        bot().type("more");
        // With a limit of 4 and "abc" kept there is room for 1, so "more" adds just "m". Without a
        // limit the room is 4, the whole word.
        const std::size_t room = c.max > 0 ? std::size_t(c.max) - characters(c.kept) : 4u;
        EXPECT_EQ(std::string(box->getText()), c.kept + std::string("more").substr(0, std::min<std::size_t>(room, 4)))
            << c.max;
        // The recorder dies at the end of this pass, so the box that points to it has to leave the
        // stage first.
        box->removeFromParent();
    }
}

TEST_F(EditBoxTest, BackspaceRemovesAWholeCharacter) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    tap(box);
    bot().type("a\xE6\x97\xA5");
    // Takes away all three bytes of the character; removing just the last would leave a broken
    // sequence.
    EXPECT_TRUE(bot().key("backspace"));
    EXPECT_STREQ(box->getText(), "a");
    bot().key("backspace");
    bot().key("backspace");  // nothing left: no change, no call
    EXPECT_STREQ(box->getText(), "");
    EXPECT_EQ(recorder.changes, (std::vector<std::string>{"a\xE6\x97\xA5", "a", ""}));
}

TEST_F(EditBoxTest, EnterConfirmsTheEntry) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    tap(box);
    bot().type("AnnLee");
    EXPECT_TRUE(bot().key("enter"));
    // The end of editing is reported before the return.
    EXPECT_EQ(recorder.log, "begin end return ");
    EXPECT_EQ(recorder.returned, "AnnLee");
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(TextInput::current(), nullptr);
    EXPECT_FALSE(bot().type("late"));
    EXPECT_STREQ(box->getText(), "AnnLee");
}

TEST_F(EditBoxTest, TouchElsewhereEndsTheEntryAndGoesOnToItsTarget) {
    testsupport::TouchCounter behind(scene());
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    tap(box);
    EXPECT_EQ(behind.began, 0);  // the box swallows its own taps
    // The box spans x 240 to 560 and y 670 to 730, so this point is well outside it. The same
    // touch ends the entry and still reaches the counter.
    bot().tap(100.f, 100.f);
    EXPECT_EQ(behind.began, 1);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(recorder.log, "begin end return ");
}

TEST_F(EditBoxTest, FocusMovesBetweenBoxes) {
    Recorder first, second;
    EditBox* a = makeBox(first);
    EditBox* b = makeBox(second);
    // Both boxes start at the same place. Moved down by 200, this one no longer overlaps the
    // first, which is 60 high.
    b->setPosition(400.f, 500.f);
    tap(a);
    // For the first box this is a touch elsewhere, so it ends its entry with both end and return.
    tap(b);
    EXPECT_FALSE(a->isEditing());
    EXPECT_TRUE(b->isEditing());
    EXPECT_EQ(first.log, "begin end return ");
    EXPECT_EQ(second.log, "begin ");
    bot().type("z");
    EXPECT_STREQ(a->getText(), "");
    EXPECT_STREQ(b->getText(), "z");
}

TEST_F(EditBoxTest, PlaceholderShowsWhileEmptyAndCaretBlinksWhileEditing) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(box->getTextLabel()->isVisible());
    EXPECT_FALSE(caretShown(box));

    tap(box);
    EXPECT_TRUE(caretShown(box));
    // Long enough for the blink to have hidden the caret; typing must then bring it back without
    // waiting for the next switch.
    bot().advance(0.55);
    EXPECT_FALSE(caretShown(box));
    bot().type("q");
    EXPECT_TRUE(caretShown(box));  // typing shows it at once
    EXPECT_FALSE(box->getPlaceholderLabel()->isVisible());
    EXPECT_TRUE(box->getTextLabel()->isVisible());
    EXPECT_EQ(box->getTextLabel()->getString(), "q");

    bot().key("enter");
    EXPECT_FALSE(caretShown(box));
    // A blink that went on after the entry could have switched the caret on again by now.
    bot().advance(1.0);
    EXPECT_FALSE(caretShown(box));
}

TEST_F(EditBoxTest, SetTextShowsTheTextAsGivenAndTheTreeReportsIt) {
    Recorder recorder;
    EditBox* box = makeBox(recorder, 3);
    box->setText("longer than three");
    // All 17 characters stay despite the limit of 3: the limit applies to typed input, not to
    // setText, which also makes no change call.
    EXPECT_STREQ(box->getText(), "longer than three");
    EXPECT_TRUE(recorder.changes.empty());
    const nlohmann::json node = Automation::describeNode(box);
    EXPECT_EQ(node["kind"], "EditBox");
    EXPECT_EQ(node["text"], "longer than three");
    EXPECT_EQ(node["placeholder"], "your name");
    EXPECT_EQ(node["maxLength"], 3);
}

TEST_F(EditBoxTest, LeavingTheStageEndsEditingWithoutCallbacks) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    tap(box);
    box->removeFromParent();
    EXPECT_EQ(TextInput::current(), nullptr);
    // Neither end nor return follows, so a delegate cannot count on an end for each begin.
    EXPECT_EQ(recorder.log, "begin ");
    EXPECT_FALSE(bot().type("x"));
}

TEST_F(EditBoxTest, DisabledOrHiddenBoxesDoNotFocus) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    box->setEnabled(false);
    tap(box);
    EXPECT_FALSE(box->isEditing());
    // Enabled again first, so that being hidden is all that can keep the box from taking the
    // focus.
    box->setEnabled(true);
    box->setVisible(false);
    bot().tap(400.f, 700.f);  // where the hidden box stands
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(recorder.log, "");
}

TEST_F(EditBoxTest, ColourTintsTheBackgroundOnly) {
    Recorder recorder;
    EditBox* box = makeBox(recorder);
    box->setFontColor(Color3B(235, 235, 217));
    box->setColor(Color3B(242, 120, 75));
    EXPECT_EQ(box->getBackground()->getColor(), Color3B(242, 120, 75));
    // White means that the label did not take on the tint of the box. The font colour is held
    // apart, as the text colour, with an alpha of 255.
    EXPECT_EQ(box->getTextLabel()->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(box->getTextLabel()->getTextColor(), Color4B(235, 235, 217, 255));
}

}  // namespace
