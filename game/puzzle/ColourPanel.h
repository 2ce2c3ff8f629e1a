#pragma once
// The six colour buttons a side picks its move from, shared by the one-device board and
// the two battle boards. Button i (tag i) is the cell picture in board colour i, at
// (-250 + 100 i, 0), 90 units across; a white cross (tag 999) on it marks a colour that may
// not be picked, and such a button is disabled. With the colour-blind aid on, the picture
// also carries the colour's symbol (tag BoardView::kTagSymbol), under the cross; a
// crossed-out button's symbol is faded, so the white cross still reads over the white shape.
// Keys 1 to 6 press the buttons left to right as they stand on the screen (bound when the
// panel goes on stage, so a panel turned for the far side counts from its screen left).
#include <functional>

#include "engine/Menu.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "game/puzzle/FloodRules.h"

class ColourPanel : public engine::Menu {
public:
    // A panel whose buttons call press(button) when pressed; built with no colour taken
    // (every cross hidden, every button enabled). A button whose picture is missing is left
    // out; the panel itself is still made.
    static ColourPanel* create(std::function<void(engine::Ref*)> press);

    // Crosses out colour takenA and colour takenB (-1, or any value that is no colour
    // number, crosses out nothing) and enables exactly the buttons left without a cross.
    void Refresh(int takenA, int takenB);
    // The side to move sees its panel at full opacity and can press it; the waiting side
    // sees it at opacity 150 and cannot.
    void SetActive(bool active);

    // Button of colour 0..5, or null (no such colour, or its picture missing).
    engine::MenuItem* Button(int colour) const;
    // Its cross, or null (no such button, or the cross picture missing).
    engine::Sprite* Cross(int colour) const;
    // Its symbol while the aid is on, or null (aid off, no such button, or the picture missing).
    engine::Sprite* Symbol(int colour) const;

    // Puts the aid's symbols on the buttons (on) or takes them away (off). A panel starts as
    // the player's settings say (off without them).
    void ShowSymbols(bool on);
    bool SymbolsShown() const { return symbolsOn_; }

    void onEnter() override;

    static constexpr int kTagCross = 999;
    static constexpr float kButtonScale = 1.40625f;  // the 64-unit picture drawn 90 across
    static constexpr unsigned char kWaitingOpacity = 150;
    static constexpr unsigned char kCrossedSymbolOpacity = 90;

protected:
    ColourPanel() = default;

private:
    void Build(const std::function<void(engine::Ref*)>& press);
    void BindDigitKeys();
    // The symbol of button i faded while the button is crossed out.
    void FadeSymbol(int i);

    // Retained, so a button someone took off the panel is never a dangling pointer.
    engine::RefPtr<engine::MenuItemLabel> buttons_[flood::kColourCount];
    engine::RefPtr<engine::Sprite> crosses_[flood::kColourCount];
    engine::RefPtr<engine::Sprite> symbols_[flood::kColourCount];
    bool symbolsOn_ = false;
    bool taken_[flood::kColourCount] = {};
};
