#include "shell/StartLayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio/Sound.h"
#include "battle/PlayerInfoLayer.h"
#include "bridge/ObjCalls.h"
#include "data/PlayerInfo.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Menu.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "locale/LocalizedString.h"
#include "locale/SafeFormat.h"
#include "puzzle/GameScene.h"
#include "puzzle/LevelTable.h"
#include "widgets/DropDownList.h"
#include "widgets/Factories.h"
#include "widgets/ScrollBar.h"

using namespace engine;

StartLayer* g_pStartLayer = nullptr;

namespace {

constexpr const char* kFont = "fonts/MF_Yayuan.otf";
const Color3B kAccent(242, 120, 75);
const Color3B kDayBackground(235, 235, 217);
const Color3B kNightBackground(81, 93, 106);
const Color3B kRed(255, 0, 0);
const Color3B kYellow(255, 255, 0);
const Color3B kWhite(255, 255, 255);
constexpr float kSlide = 0.3f;
// Result texts come from the string tables; a table text that is too long is cut.
constexpr size_t kMaxMessageBytes = 255;

constexpr int kLevelRows = 12;
constexpr float kLevelRowHeight = 140.f;
const int kStageSize[4] = {9, 11, 13, 0};

StartupBoard g_startupBoard;

Size WinSize() { return Director::getInstance()->getWinSize(); }

const char* Text(const char* key) { return LocalizedText(key); }

Label* MakeLabel(const std::string& text, float size, const Color3B& colour) {
    Label* label = Label::createWithTTF(text, kFont, size);
    if (label) label->setColor(colour);
    return label;
}

// A nine-patch "cel_12.png" with a centred text: the game's text button body.
Node* MakeTextBox(const std::string& text, int width, int height, float fontSize, const Color3B& textColour) {
    Label* label = MakeLabel(text, fontSize, textColour);
    Scale9Sprite* box = Create9Box("cel_12.png", width, height);
    if (!box) return label;  // without the picture the text alone still works as a button
    // The item's colour tints the box; the text keeps its own colour on it.
    box->setCascadeColorEnabled(false);
    if (label) {
        label->setPosition(width / 2.f, height / 2.f);
        box->addChild(label, 0, kButtonContentTag);
    }
    return box;
}

// A text on a nine-patch box as a label item in the given colours.
MenuItemLabel* MakeBoxButton(const char* key, int width, int height, const Color3B& textColour,
                             const Color3B& itemColour, const Color3B& disabledColour,
                             const MenuItem::Callback& callback) {
    Node* content = MakeTextBox(Text(key), width, height, 40, textColour);
    if (!content) return nullptr;
    MenuItemLabel* item = MenuItemLabel::create(content, callback);
    item->setColor(itemColour);
    item->setDisabledColor(disabledColour);
    return item;
}

// Text button of the menus: orange, red when disabled.
MenuItemLabel* MakeTextButton(const char* key, int width, int height, const MenuItem::Callback& callback) {
    return MakeBoxButton(key, width, height, kWhite, kAccent, kRed, callback);
}

// Button of the pause and result dialogs: orange text on a white item, yellow when disabled.
MenuItemLabel* MakeDialogButton(const char* key, const MenuItem::Callback& callback) {
    return MakeBoxButton(key, 200, 80, kAccent, kWhite, kYellow, callback);
}

// "small_button.png" in the accent colour with a white icon on it.
MenuItemLabel* MakeIconButton(const char* icon, const MenuItem::Callback& callback) {
    Sprite* picture = CreateSpriteA("small_button.png", true);
    if (!picture) return nullptr;
    picture->setCascadeColorEnabled(false);
    picture->setColor(kAccent);
    AddIcon(picture, icon, -1);
    return MenuItemLabel::create(picture, callback);
}

// The back button of every sub-menu, at the top-left corner.
void AddBackButton(Menu* menu, const MenuItem::Callback& callback) {
    if (MenuItemLabel* back = MakeIconButton("btn_menu.png", callback)) {
        back->setPosition(60.f, WinSize().height - 60.f);
        menu->addChild(back);
    }
}

MenuItem* MakeHolderItem(int tag) {
    MenuItem* item = MenuItem::create();
    item->setPosition(0.f, 0.f);
    item->setTag(tag);
    return item;
}

// Shows another picture on a button made by CreateButton (a label item around an image item).
void SetButtonPicture(MenuItemLabel* item, const char* picture) {
    if (!item) return;
    Sprite* sprite = CreateSpriteA(picture, true);
    if (!sprite || !sprite->getSpriteFrame()) return;
    if (MenuItemImage* body = dynamic_cast<MenuItemImage*>(item->getLabel())) body->setNormalSpriteFrame(sprite->getSpriteFrame());
}

// Slides a node to a place over the slide time and then removes it.
void SlideAndRemove(Node* node, const Vec2& to) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(Sequence::create({MoveTo::create(kSlide, to), RemoveSelf::create()}));
}

void SlideByAndRemove(Node* node, const Vec2& by) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(Sequence::create({MoveBy::create(kSlide, by), RemoveSelf::create()}));
}

int ReadPicker(DropDownList* picker) {
    int value = 5;
    if (picker && std::sscanf(picker->getString().c_str(), "%d", &value) != 1) value = 5;
    return std::clamp(value, 5, 20);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up board (desktop flags)

void StartLayer::SetStartupBoard(const StartupBoard& board) { g_startupBoard = board; }
const StartupBoard& StartLayer::GetStartupBoard() { return g_startupBoard; }

bool StartLayer::ValidateStartupBoard(const StartupBoard& board, std::string* error) {
    auto fail = [error](const char* message) {
        if (error) *error = message;
        return false;
    };
    switch (board.kind) {
        case StartupBoard::Kind::None:
            return true;
        case StartupBoard::Kind::Level:
            if (board.number < 0 || board.number >= PlayerInfo::kLevelCount) return fail("--play-level takes 0 to 23");
            if (board.twoPlayers) return fail("--two-players needs --play-stage: levels are for one player");
            if (board.width != 0 || board.height != 0) return fail("--board goes with --play-stage 4");
            return true;
        case StartupBoard::Kind::Stage:
            if (board.number < 1 || board.number > 4) return fail("--play-stage takes 1 to 4");
            if (board.number == 4) {
                if (board.width < 5 || board.width > 20 || board.height < 5 || board.height > 20)
                    return fail("--play-stage 4 needs --board WxH with both sides 5 to 20");
            } else if (board.width != 0 || board.height != 0) {
                return fail("--board goes with --play-stage 4");
            }
            return true;
    }
    return fail("unknown start-up board");
}

// ---------------------------------------------------------------------------------------
// The layer

Scene* StartLayer::scene() {
    Scene* scene = Scene::create();
    if (!scene) return nullptr;
    if (StartLayer* layer = StartLayer::create()) scene->addChild(layer);
    return scene;
}

StartLayer::~StartLayer() {
    if (g_pStartLayer == this) g_pStartLayer = nullptr;
}

bool StartLayer::init() {
    if (!Layer::init()) return false;
    const Size win = WinSize();
    const float d = win.height - 1136.f;

    if (Sprite* top = CreateSpriteA("top.png", true)) {
        top->setScale(d > 0.f ? 1.2f : win.width / top->getContentSize().width);
        top->setAnchorPoint(Vec2(0.5f, 1.f));
        top->setPosition(win.width / 2.f, win.height);
        addChild(top, 1);
    }
    if (Sprite* down = CreateSpriteA("down.png", true)) {
        down->setScale(d > 0.f ? 1.2f : win.width / down->getContentSize().width);
        down->setAnchorPoint(Vec2(0.5f, 0.f));
        down->setPosition(win.width / 2.f, 0.f);
        addChild(down, 1);
    }
    SetBackground();
    g_pStartLayer = this;

    LoadMainMenu();
    ObjCalls::RequestReview();
    return true;
}

void StartLayer::onEnter() {
    Layer::onEnter();
    OpenStartupBoard();
}

void StartLayer::SetBackground() {
    removeChildByTag(kTagBackground, true);
    const Size win = WinSize();
    const Color3B colour = PlayerInfo::share() && PlayerInfo::share()->night ? kNightBackground : kDayBackground;
    LayerColor* background = LayerColor::create(Color4B(colour.r, colour.g, colour.b, 255), win.width, win.height);
    if (!background) return;
    background->setAnchorPoint(Vec2(0.f, 0.f));
    addChild(background, -1, kTagBackground);
}

GameScene* StartLayer::board() const { return dynamic_cast<GameScene*>(getChildByTag(kTagBoard)); }

void StartLayer::OpenStartupBoard() {
    const StartupBoard request = g_startupBoard;
    g_startupBoard = StartupBoard();
    if (request.kind == StartupBoard::Kind::None || !ValidateStartupBoard(request, nullptr)) return;
    PlayerInfo* info = PlayerInfo::share();
    if (!info) return;
    if (request.kind == StartupBoard::Kind::Level) {
        info->twoPlayers = false;
        info->level = request.number;
    } else {
        info->twoPlayers = request.twoPlayers;
        info->level = -request.number;
        info->boardWidth = request.number == 4 ? request.width : kStageSize[request.number - 1];
        info->boardHeight = request.number == 4 ? request.height : kStageSize[request.number - 1];
    }
    // The main menu waits off-screen, as after a choice, so "back to the menu" slides it in.
    if (Menu* menu = dynamic_cast<Menu*>(getChildByTag(kTagMainMenu))) {
        menu->setEnabled(false);
        menu->setPosition(-WinSize().width, 0.f);
    }
    m_bSkipHelp = true;
    menuCallbackStart(nullptr);
}

// ---------------------------------------------------------------------------------------
// Main menu

void StartLayer::LoadMainMenu() {
    PlayerInfo* info = PlayerInfo::share();
    if (Menu* existing = dynamic_cast<Menu*>(getChildByTag(kTagMainMenu))) {
        existing->setEnabled(true);
        existing->stopAllActions();
        existing->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));
        if (info) info->level = 0;
        m_bSkipHelp = false;
        return;
    }

    const Size win = WinSize();
    const float W = win.width;
    const float H = win.height;
    Menu* menu = Menu::create();
    menu->setPosition(0.f, 0.f);
    addChild(menu, 1, kTagMainMenu);
    menu->setEnabled(true);

    MenuItem* logoItem = MakeHolderItem(kTagLogo);
    if (Sprite* logo = CreateSpriteA("logo.png", true)) {
        logo->setPosition(W / 2.f, 2.f * H / 3.f + 100.f);
        logo->setOpacity(0);
        logoItem->addChild(logo, 0, kTagLogo);
        logo->runAction(FadeIn::create(1.f));
    }
    menu->addChild(logoItem);

    auto press = [this](Ref* sender) { menuCallbackBtnFunc(sender); };
    const int y1 = static_cast<int>(H / 2.f + 140.f);
    const struct {
        int tag;
        const char* key;
    } buttons[] = {{kTagSinglePlayer, "mainbtn1"}, {kTagTwoPlayers, "mainbtn2"}, {kTagOnline, "mainbtn3"},
                   {kTagHelp, "mainbtn4"},         {kTagMoreApps, "mainbtn5"}};
    for (int i = 0; i < 5; ++i) {
        MenuItemLabel* item = MakeTextButton(buttons[i].key, 400, 80, press);
        if (!item) continue;
        item->setPosition(W / 2.f, static_cast<float>(y1 - 100 * i));
        menu->addChild(item, 0, buttons[i].tag);
    }

    const bool soundOn = !info || info->soundOn;
    const Color3B fontColour = info ? info->GetFontColor() : kNightBackground;
    if (MenuItemLabel* sound =
            CreateButton(soundOn ? "sound_on.png" : "sound_off.png", nullptr, kFont, kWhite, this, press)) {
        sound->setPosition(W - 70.f, H - 70.f);
        sound->setColor(fontColour);
        menu->addChild(sound, 0, kTagSound);
    }
    SetSfxVol(soundOn ? 1.f : 0.f);
    SetMusVol(soundOn ? 1.f : 0.f);

    const bool night = info && info->night;
    if (MenuItemLabel* dayNight = CreateButton(night ? "btn_day.png" : "btn_night.png", nullptr, kFont, kWhite, this, press)) {
        dayNight->setPosition(60.f, H - 70.f);
        menu->addChild(dayNight, 0, kTagDayNight);
    }
}

void StartLayer::SlideMainMenuOut() {
    Menu* menu = dynamic_cast<Menu*>(getChildByTag(kTagMainMenu));
    if (!menu) return;
    menu->setEnabled(false);
    menu->stopAllActions();
    menu->runAction(MoveTo::create(kSlide, Vec2(-WinSize().width, 0.f)));
}

void StartLayer::menuCallbackBtnFunc(Ref* sender) {
    Node* item = dynamic_cast<Node*>(sender);
    PlayerInfo* info = PlayerInfo::share();
    if (!item || !info) return;
    Node* menu = getChildByTag(kTagMainMenu);
    switch (item->getTag()) {
        case kTagSinglePlayer:
            SlideMainMenuOut();
            LoadLevelMenu(0);
            break;
        case kTagTwoPlayers:
            SlideMainMenuOut();
            LoadLevelMenu(1);
            break;
        case kTagOnline:
            SlideMainMenuOut();
            LoadOnlineBattleMenu();
            break;
        case kTagHelp:
            SlideMainMenuOut();
            info->helpSeen = true;
            info->Save();
            LoadHelpMenu();
            break;
        case kTagMoreApps:
            ObjCalls::ShowMoreApps();
            break;
        case kTagSound: {
            info->soundOn = !info->soundOn;
            info->Save();
            const float volume = info->soundOn ? 1.f : 0.f;
            SetMusVol(volume);
            SetSfxVol(volume);
            auto* sound = dynamic_cast<MenuItemLabel*>(item);
            SetButtonPicture(sound, info->soundOn ? "sound_on.png" : "sound_off.png");
            if (sound) sound->setColor(info->GetFontColor());
            break;
        }
        case kTagDayNight: {
            info->night = !info->night;
            SetButtonPicture(dynamic_cast<MenuItemLabel*>(item), info->night ? "btn_day.png" : "btn_night.png");
            SetBackground();
            if (menu) {
                if (Node* sound = menu->getChildByTag(kTagSound)) sound->setColor(info->GetFontColor());
            }
            break;
        }
        default:
            break;
    }
    PlayEffect("click.mp3", false);
}

// ---------------------------------------------------------------------------------------
// Help

void StartLayer::LoadHelpMenu() {
    const Size win = WinSize();
    const float W = win.width;
    const float H = win.height;
    const float d = H - 1136.f;
    PlayerInfo* info = PlayerInfo::share();

    Menu* menu = Menu::create();
    menu->setPosition(W, 0.f);
    addChild(menu, 1, kTagHelpMenu);
    AddBackButton(menu, [this](Ref* s) { menuCallbackCloseHelp(s); });
    menu->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));

    Layer* content = Layer::create();
    content->setAnchorPoint(Vec2(0.f, 0.f));
    const Color3B textColour = info && info->night ? kDayBackground : kNightBackground;
    int y = -70;
    int tag = 0;
    for (int n = 1; n <= 4; ++n) {
        const std::string key = int2str(n, "helptext%d");
        if (Label* label = MakeLabel(Text(key.c_str()), 40, textColour)) {
            // A box of the wrap width, so that every page's text shares one left edge.
            label->setDimensions(560.f, 0.f);
            label->setAnchorPoint(Vec2(0.5f, 1.f));
            label->setPosition(300.f, static_cast<float>(y));
            content->addChild(label, 0, tag++);
            y = static_cast<int>(y - (label->getContentSize().height + 20.f));
        }
        const std::string pictureName = int2str(n, "help_%d.png");
        if (Sprite* picture = CreateSpriteA(pictureName, true)) {
            picture->setAnchorPoint(Vec2(0.5f, 1.f));
            picture->setPosition(300.f, static_cast<float>(y));
            content->addChild(picture, 0, tag++);
            y = static_cast<int>(y - (picture->getContentSize().height + 20.f));
        }
    }
    const float total = static_cast<float>(70 - y);
    for (Node* child : content->getChildren()) child->setPositionY(child->getPositionY() + total);
    content->setContentSize(Size(W, total));

    const float viewHeight = H - 200.f - d / 2.f;
    ScrollView* pages = ScrollView::create(Size(600.f, viewHeight), content);
    if (!pages) return;
    pages->setDirection(ScrollView::Direction::VERTICAL);
    pages->setContentSize(Size(W, total));
    pages->setContentOffset(Vec2(0.f, viewHeight - total));
    pages->setPosition((W - 600.f) / 2.f + W, d / 4.f + 100.f);
    addChild(pages, 0, kTagHelpPages);
    pages->runAction(MoveBy::create(kSlide, Vec2(-W, 0.f)));
}

void StartLayer::menuCallbackCloseHelp(Ref*) {
    PlayEffect("click.mp3", false);
    const float W = WinSize().width;
    if (Node* menu = getChildByTag(kTagHelpMenu)) {
        menu->setTag(-1);
        if (Menu* m = dynamic_cast<Menu*>(menu)) m->setEnabled(false);
        SlideAndRemove(menu, Vec2(W, 0.f));
    }
    if (Node* pages = getChildByTag(kTagHelpPages)) {
        pages->setTag(-1);
        SlideByAndRemove(pages, Vec2(W, 0.f));
    }
    PlayerInfo* info = PlayerInfo::share();
    if (!info || info->helpSeen) {
        LoadMainMenu();
    } else {
        info->helpSeen = true;
        info->Save();
        menuCallbackStart(nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Choice menus

void StartLayer::LoadLevelMenu(int mode) {
    const Size win = WinSize();
    const float W = win.width;
    const float H = win.height;
    PlayerInfo* info = PlayerInfo::share();
    const bool fromLeft = mode < 0;
    if (fromLeft) mode = 0;

    Menu* menu = Menu::create();
    menu->setPosition(fromLeft ? -W : W, 0.f);
    addChild(menu, 1, kTagChoiceMenu);
    menu->addChild(MakeHolderItem(kTagHolderItem));

    auto press = [this](Ref* sender) { menuCallbackStartGame(sender); };
    const int J = static_cast<int>(H / 2.f + 200.f);
    const bool single = mode == 0;
    if (info) info->twoPlayers = !single;
    if (single) {
        if (MenuItemLabel* levels = MakeTextButton("levelbtn", 400, 80, press)) {
            levels->setPosition(W / 2.f, static_cast<float>(J));
            menu->addChild(levels, 0, 0);
        }
    }
    const char* stageKeys[3] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i) {
        const float y = static_cast<float>(J - 100 * (i + 1));
        MenuItemLabel* stage = MakeTextButton(stageKeys[i], single ? 300 : 400, 80, press);
        if (stage) {
            stage->setPosition(single ? W / 2.f - 50.f : W / 2.f, y);
            menu->addChild(stage, 0, i + 1);
        }
        if (!single) continue;
        const int best = info ? info->stageBest[i] : 0;
        Label* count = MakeLabel(int2str(best > 0 ? best : 0), 40, kWhite);
        MenuItem* badge = MenuItem::create();
        badge->setPosition(W / 2.f + 160.f, y);
        if (Scale9Sprite* box = Create9Box("cel_12.png", 80, 80)) {
            box->setColor(kAccent);
            box->setCascadeColorEnabled(false);  // the count keeps its own colour on the box
            box->setPosition(0.f, 0.f);
            if (count) {
                count->setPosition(40.f, 40.f);
                box->addChild(count);
            }
            badge->addChild(box);
        } else if (count) {
            badge->addChild(count);
        }
        menu->addChild(badge);
    }
    if (MenuItemLabel* custom = MakeTextButton("customizebtn", 400, 80, press)) {
        custom->setPosition(W / 2.f, static_cast<float>(J - 400));
        menu->addChild(custom, 0, 4);
    }
    AddBackButton(menu, [this](Ref* s) { menuCallbackCloseLvl(s); });
    menu->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));
}

void StartLayer::menuCallbackStartGame(Ref* sender) {
    PlayEffect("click.mp3", false);
    Node* item = dynamic_cast<Node*>(sender);
    PlayerInfo* info = PlayerInfo::share();
    if (!item || !info) return;
    const int tag = item->getTag();
    if (tag == 0) {
        if (Node* menu = getChildByTag(kTagChoiceMenu)) {
            menu->setTag(-1);
            if (Menu* m = dynamic_cast<Menu*>(menu)) m->setEnabled(false);
            SlideAndRemove(menu, Vec2(-WinSize().width, 0.f));
        }
        LoadStageMenu();
    } else if (tag >= 1 && tag <= 3) {
        info->boardWidth = kStageSize[tag - 1];
        info->boardHeight = kStageSize[tag - 1];
        info->level = -tag;
        menuCallbackStart(nullptr);
    } else if (tag == 4) {
        info->level = -4;
        OpenCustomSizeDialog();
    }
}

void StartLayer::menuCallbackCloseLvl(Ref*) {
    PlayEffect("click.mp3", false);
    if (Node* menu = getChildByTag(kTagChoiceMenu)) {
        menu->setTag(-1);
        if (Menu* m = dynamic_cast<Menu*>(menu)) m->setEnabled(false);
        SlideAndRemove(menu, Vec2(WinSize().width, 0.f));
    }
    LoadMainMenu();
}

// ---------------------------------------------------------------------------------------
// Custom size

DropDownList* StartLayer::CreateSizeEdit() {
    DropDownList* list = DropDownList::create(MakeLabel("5", 40, kNightBackground), Size(80.f, 35.f));
    if (!list) return nullptr;
    for (int n = 5; n <= 20; ++n) list->addLabel(MakeLabel(int2str(n), 40, kNightBackground));
    list->setSelectedIndex(0);
    return list;
}

void StartLayer::OpenCustomSizeDialog() {
    const Size win = WinSize();
    const float W = win.width;
    const float d = win.height - 1136.f;
    AlertBox* alert = AlertBox::create("", kTagSizeDialog, this, AlertYesNo, TextHAlignment::LEFT);
    if (!alert) return;
    addChild(alert, 1, kTagSizeDialog);
    Menu* dialogMenu = alert->GetMenu();
    if (!dialogMenu) return;
    MenuItem* holder = MakeHolderItem(-1);
    dialogMenu->addChild(holder);

    const float row = d / 4.f + 300.f;
    if (Label* label = MakeLabel(Text("width"), 40, kWhite)) {
        label->setAnchorPoint(Vec2(1.f, 0.5f));
        label->setPosition(W / 4.f + 30.f, row);
        holder->addChild(label);
    }
    if (Scale9Sprite* box = Create9Box("small_button.png", 100, 60)) {
        box->setAnchorPoint(Vec2(0.f, 0.5f));
        box->setPosition(W / 4.f + 40.f, row);
        holder->addChild(box);
    }
    m_pWidthPicker = CreateSizeEdit();
    if (m_pWidthPicker) {
        m_pWidthPicker->setPosition(W / 4.f + 50.f, d / 4.f + 285.f);
        holder->addChild(m_pWidthPicker);
    }

    if (Label* label = MakeLabel(Text("height"), 40, kWhite)) {
        label->setAnchorPoint(Vec2(1.f, 0.5f));
        label->setPosition(3.f * W / 4.f, row);
        holder->addChild(label);
    }
    if (Scale9Sprite* box = Create9Box("small_button.png", 100, 60)) {
        box->setAnchorPoint(Vec2(0.f, 0.5f));
        box->setPosition(3.f * W / 4.f + 10.f, row);
        holder->addChild(box);
    }
    m_pHeightPicker = CreateSizeEdit();
    if (m_pHeightPicker) {
        // The box is a layer, placed by its lower-left corner like the width picker: the anchor
        // does not move it.
        m_pHeightPicker->setAnchorPoint(Vec2(0.f, 0.5f));
        m_pHeightPicker->setPosition(3.f * W / 4.f + 20.f, d / 4.f + 285.f);
        holder->addChild(m_pHeightPicker);
    }
}

// ---------------------------------------------------------------------------------------
// Level list

void StartLayer::LoadStageMenu() {
    const Size win = WinSize();
    const float W = win.width;
    const float H = win.height;
    PlayerInfo* info = PlayerInfo::share();

    Menu* menu = Menu::create();
    menu->setPosition(W, 0.f);
    addChild(menu, 1, kTagLevelListMenu);
    AddBackButton(menu, [this](Ref* s) { menuCallbackCloseStage(s); });
    menu->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));

    LevelListViewSource* source = LevelListViewSource::create();
    const float viewHeight = H - 400.f;
    TableView* table = TableView::create(source, Size(W, viewHeight));
    if (!table) return;
    table->setUserObject(source);  // the table keeps its data source alive
    table->setDirection(ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(this);
    table->reloadData();

    // Row (last + 1) / 2 is shown with the row above it, so the first level not yet won is in
    // view whichever of the two rows holds it; the list's ends bound the scroll.
    const int row = (info ? info->GetLastLevel() + 1 : 0) / 2;
    const int topRow = std::max(0, row - 1);
    const float contentHeight = kLevelRows * kLevelRowHeight;
    float offset = viewHeight - contentHeight;
    if (contentHeight > viewHeight) offset = std::min(0.f, viewHeight - contentHeight + topRow * kLevelRowHeight);
    table->setContentOffset(Vec2(0.f, offset));

    table->setPosition(W, 230.f);
    table->runAction(MoveTo::create(kSlide, Vec2(0.f, 230.f)));
    addChild(table, 0, kTagLevelList);

    if (ScrollBar* bar = ScrollBar::create("bar_bg.png", "bar_button.png", table, SclBarVertical)) {
        bar->setPosition(0.f, viewHeight / 2.f + 230.f);
        bar->SetWidth(12);
        addChild(bar, 0, kTagScrollBar);
    }
}

void StartLayer::menuCallbackSelLvl(Ref* sender) {
    Node* item = dynamic_cast<Node*>(sender);
    // A list on its way out can still be under the finger while it slides; a level chosen
    // there would start a second game (or a second help) over the first.
    if (!item || !IsInLevelList(item)) return;
    PlayEffect("click.mp3", false);
    PlayerInfo* info = PlayerInfo::share();
    if (!info) return;
    const int level = item->getTag();
    if (level < 0 || level >= PlayerInfo::kLevelCount) return;
    info->level = level;
    menuCallbackCloseStage(nullptr);
    menuCallbackStart(nullptr);
}

void StartLayer::menuCallbackCloseStage(Ref*) {
    PlayEffect("click.mp3", false);
    const float W = WinSize().width;
    if (Node* menu = getChildByTag(kTagLevelListMenu)) {
        menu->setTag(-1);
        if (Menu* m = dynamic_cast<Menu*>(menu)) m->setEnabled(false);
        SlideAndRemove(menu, Vec2(W, 0.f));
    }
    // The list and its bar leave with the menu; untagged at once so a list opened again
    // during the slide is the only one found by tag.
    for (int tag : {kTagLevelList, kTagScrollBar}) {
        if (Node* node = getChildByTag(tag)) {
            node->setTag(-1);
            if (TableView* table = dynamic_cast<TableView*>(node)) {
                // The leaving list neither scrolls nor presses.
                table->setTouchEnabled(false);
                for (TableViewCell* cell : table->getCellsUsed())
                    for (Node* child : cell->getChildren())
                        if (Menu* menu = dynamic_cast<Menu*>(child)) menu->setEnabled(false);
            }
            SlideByAndRemove(node, Vec2(W, 0.f));
        }
    }
    LoadLevelMenu(-1);
}

bool StartLayer::IsInLevelList(const Node* node) const {
    const Node* list = getChildByTag(kTagLevelList);
    if (!list) return false;
    for (const Node* n = node; n; n = n->getParent())
        if (n == list) return true;
    return false;
}

LevelListViewSource* LevelListViewSource::create() {
    auto* source = new LevelListViewSource();
    source->autorelease();
    return source;
}

Size LevelListViewSource::cellSizeForTable(TableView*) { return Size(WinSize().width, kLevelRowHeight); }

ssize_t LevelListViewSource::numberOfCellsInTableView(TableView*) { return kLevelRows; }

TableViewCell* LevelListViewSource::tableCellAtIndex(TableView* table, ssize_t idx) {
    TableViewCell* cell = table->dequeueCell();
    if (cell) {
        cell->removeAllChildrenWithCleanup(true);
    } else {
        cell = TableViewCell::create();
    }
    Menu* menu = Menu::create();
    menu->setPosition(0.f, 0.f);
    cell->addChild(menu);

    PlayerInfo* info = PlayerInfo::share();
    const int last = info ? info->GetLastLevel() : 0;
    const int g = static_cast<int>(WinSize().width / 2.f);
    for (int k = 0; k < 2; ++k) {
        const int p = static_cast<int>(2 * idx + k);
        if (p >= PlayerInfo::kLevelCount) continue;
        Scale9Sprite* box = Create9Box("cel_12.png", 280, 120);
        Label* title = MakeLabel(LocalizedInt("levellabel", p + 1), 40, kWhite);
        Node* content = box ? static_cast<Node*>(box) : title;
        if (!content) continue;
        if (box) {
            box->setCascadeColorEnabled(false);
            if (title) {
                title->setPosition(140.f, 60.f);
                box->addChild(title, 0, kButtonContentTag);
            }
        }
        MenuItemLabel* item = MenuItemLabel::create(content, [](Ref* sender) {
            if (g_pStartLayer) g_pStartLayer->menuCallbackSelLvl(sender);
        });
        item->setPosition(static_cast<float>(g / 2 + 10 + k * (g - 10)), 70.f);
        if (last < p) {
            item->setColor(kNightBackground);
            item->setDisabledColor(kNightBackground);
            item->setEnabled(false);
        } else {
            item->setColor(kAccent);
            if (info && info->levelCleared[p] && box) {
                if (title) title->setPositionY(title->getPositionY() + 20.f);
                Label* best = MakeLabel(LocalizedInt2("bestmove", info->levelBest[p], kLevelTable[p].budget), 30,
                                        kDayBackground);
                if (best) {
                    best->setPosition(140.f, 30.f);
                    box->addChild(best);
                }
            }
        }
        menu->addChild(item, 0, p);
    }
    return cell;
}

// ---------------------------------------------------------------------------------------
// Online battle menu

void StartLayer::LoadOnlineBattleMenu() {
    const Size win = WinSize();
    const float W = win.width;
    const float H = win.height;
    PlayerInfo* info = PlayerInfo::share();

    Menu* menu = Menu::create();
    menu->setPosition(W, 0.f);
    addChild(menu, 1, kTagChoiceMenu);
    if (info) info->twoPlayers = true;

    auto press = [this](Ref* sender) { menuCallbackStartOnlineGame(sender); };
    const int o = static_cast<int>(H / 2.f - 50.f);
    const char* keys[3] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i) {
        if (MenuItemLabel* size = MakeTextButton(keys[i], 400, 80, press)) {
            size->setPosition(W / 2.f, static_cast<float>(o - 100 * (i + 1)));
            menu->addChild(size, 0, i + 1);
        }
    }
    AddBackButton(menu, [this](Ref* s) { menuCallbackCloseLvl(s); });
    menu->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));

    // The lobby (identity, statistics, the search) lives and dies with the menu; while it is
    // idle the back key does what the back button does.
    MenuItem* holder = MakeHolderItem(kTagHolderItem);
    menu->addChild(holder);
    if (PlayerInfoLayer* lobby = PlayerInfoLayer::create()) {
        lobby->SetBackHandler([this] { menuCallbackCloseLvl(nullptr); });
        holder->addChild(lobby, 0, kTagLobby);
    }
}

Node* StartLayer::GetBattleLobby() const {
    Node* menu = getChildByTag(kTagChoiceMenu);
    Node* holder = menu ? menu->getChildByTag(kTagHolderItem) : nullptr;
    return holder ? holder->getChildByTag(kTagLobby) : nullptr;
}

void StartLayer::menuCallbackStartOnlineGame(Ref* sender) {
    Node* item = dynamic_cast<Node*>(sender);
    PlayerInfo* info = PlayerInfo::share();
    if (!item || !info) return;
    const int tag = item->getTag();
    if (tag < 1 || tag > 3) return;
    info->boardWidth = kStageSize[tag - 1];
    info->boardHeight = kStageSize[tag - 1];
    if (auto* lobby = dynamic_cast<PlayerInfoLayer*>(GetBattleLobby())) lobby->MatchGame(tag - 1);
}

// ---------------------------------------------------------------------------------------
// A game on this device

void StartLayer::menuCallbackStart(Ref*) {
    removeChildByTag(kTagChoiceMenu, true);
    PlayerInfo* info = PlayerInfo::share();
    if (!info) return;
    if (!info->helpSeen && !m_bSkipHelp) {
        LoadHelpMenu();
        return;
    }
    GameScene* game = GameScene::create();
    if (!game) return;
    game->onFinished = [this](bool won, int winner) { ShowResult(won, winner); };
    game->setPosition(WinSize().width, 0.f);
    addChild(game, 1, kTagBoard);
    game->runAction(MoveTo::create(kSlide, Vec2(0.f, 0.f)));
    LoadGameMenu();
}

void StartLayer::LoadGameMenu() {
    const Size win = WinSize();
    const float H = win.height;
    const float d = H - 1136.f;
    PlayerInfo* info = PlayerInfo::share();

    removeChildByTag(kTagGameMenu, true);
    Menu* menu = Menu::create();
    menu->setPosition(0.f, 0.f);
    addChild(menu, 1, kTagGameMenu);
    menu->addChild(MakeHolderItem(kTagHolderItem));

    if (MenuItemLabel* pause = MakeIconButton("btn_pause.png", [this](Ref* s) { menuCallbackPause(s); })) {
        if (info && info->twoPlayers) {
            pause->setScale(0.6f);
            pause->setPosition(50.f, d / 3.f + 280.f);
        } else {
            pause->setPosition(60.f, H - 60.f);
        }
        menu->addChild(pause);
    }

    if (info && !info->twoPlayers && info->level >= 0 && ObjCalls::ADS_IsRewardReady(0)) {
        if (AlertBox* offer =
                AlertBox::create(Text("addOneStep"), kTagExtraMoveDialog, this, AlertYesNo, TextHAlignment::LEFT))
            addChild(offer, 1, kTagExtraMoveDialog);
    }
}

void StartLayer::menuCallbackPause(Ref*) {
    PlayEffect("click.mp3", false);
    LoadPauseMenu();
}

void StartLayer::LoadPauseMenu() {
    const Size win = WinSize();
    const float W = win.width;
    const float d = win.height - 1136.f;
    AlertBox* alert = AlertBox::create("", kTagResultDialog, this, AlertDismiss, TextHAlignment::LEFT);
    if (!alert) return;
    addChild(alert, 1, kTagResultDialog);
    if (Menu* menu = alert->GetMenu()) {
        if (MenuItemLabel* replay = MakeDialogButton("retrybtn", [this](Ref* s) { menuCallbackReplay(s); })) {
            replay->setPosition(W / 4.f, d / 4.f + 280.f);
            menu->addChild(replay);
        }
        if (MenuItemLabel* back = MakeDialogButton("menubtn", [this](Ref* s) { menucallbackToMenu(s); })) {
            back->setPosition(3.f * W / 4.f - 100.f, d / 4.f + 280.f);
            menu->addChild(back);
        }
        menu->addChild(MakeHolderItem(-1));
    }
    alert->runAction(Sequence::create({DelayTime::create(0.f), CallFunc::create([this] { actionShowAds(nullptr); })}));
}

void StartLayer::ShowResult(bool won, int winner) {
    const Size win = WinSize();
    const float W = win.width;
    const float d = win.height - 1136.f;
    PlayerInfo* info = PlayerInfo::share();
    if (!info) return;

    std::string message;
    bool withNext = false;
    if (won) {
        PlayEffect("finish.mp3", false);
        if (info->twoPlayers) {
            message = LocalizedInt("wonmsg", winner + 1, kMaxMessageBytes);
        } else if (info->level < 0 || info->level >= PlayerInfo::kLevelCount) {
            message = CutUtf8(Text("finishmsg3"), kMaxMessageBytes);
        } else {
            const int level = info->level;
            info->levelCleared[level] = true;
            GameScene* game = board();
            const int moves = game ? game->steps : 0;
            const int best = info->levelBest[level];
            if ((best >= 1 && moves < best) || best < 0) info->levelBest[level] = moves;
            info->Save();
            if (level == PlayerInfo::kLevelCount - 1) {
                message = CutUtf8(Text("finishmsg2"), kMaxMessageBytes);
            } else {
                message = LocalizedInt("finishmsg1", level + 1, kMaxMessageBytes);
                withNext = true;
            }
        }
    } else {
        message = CutUtf8(Text("losemsg"), kMaxMessageBytes);
    }

    AlertBox* alert = AlertBox::create(message.c_str(), kTagResultDialog, this, AlertPlain, TextHAlignment::CENTER);
    if (!alert) return;
    addChild(alert, 1, kTagResultDialog);
    if (Menu* menu = alert->GetMenu()) {
        struct Entry {
            const char* key;
            MenuItem::Callback callback;
        };
        std::vector<Entry> entries;
        entries.push_back({"retrybtn", [this](Ref* s) { menuCallbackReplay(s); }});
        if (withNext) entries.push_back({"nextlevelbtn", [this](Ref* s) { menuCallbackNextLevel(s); }});
        entries.push_back({"menubtn", [this](Ref* s) { menucallbackToMenu(s); }});
        const float b = static_cast<float>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            if (MenuItemLabel* button = MakeDialogButton(entries[i].key, entries[i].callback)) {
                button->setPosition(W / (2.f * b) + static_cast<float>(i) * W / b, d / 4.f + 200.f);
                menu->addChild(button);
            }
        }
        menu->addChild(MakeHolderItem(-1));
    }
    alert->runAction(Sequence::create({DelayTime::create(0.f), CallFunc::create([this] { actionShowAds(nullptr); })}));
}

void StartLayer::RemoveGame() {
    if (AlertBox* open = dynamic_cast<AlertBox*>(getChildByTag(kTagResultDialog))) open->alertFunc(nullptr);
    // A reward that arrives after its board is gone belongs to no game.
    unschedule("CheckReward");
    removeChildByTag(kTagBoard, true);
    removeChildByTag(kTagGameMenu, true);
}

void StartLayer::menuCallbackReplay(Ref*) {
    PlayEffect("click.mp3", false);
    RemoveGame();
    menuCallbackStart(nullptr);
}

void StartLayer::menuCallbackNextLevel(Ref*) {
    PlayEffect("click.mp3", false);
    RemoveGame();
    PlayerInfo* info = PlayerInfo::share();
    if (info && info->level + 1 < PlayerInfo::kLevelCount) ++info->level;
    menuCallbackStart(nullptr);
}

void StartLayer::menucallbackToMenu(Ref*) {
    PlayEffect("click.mp3", false);
    RemoveGame();
    LoadMainMenu();
}

void StartLayer::actionShowAds(Ref*) { ObjCalls::ADS_ShowInterstitial(120); }

void StartLayer::CheckReward(float) {
    const int status = ObjCalls::ADS_GetRewardStatus();
    if (status == 1) {
        if (GameScene* game = board()) {
            game->extraMoves = 1;
            game->UpdateStep();
        }
        unschedule("CheckReward");
    } else if (status == 2) {
        unschedule("CheckReward");
    }
}

void StartLayer::onAlertOk(AlertBox* alert) {
    PlayEffect("click.mp3", false);
    if (!alert) return;
    switch (alert->getTag()) {
        case kTagSizeDialog: {
            PlayerInfo* info = PlayerInfo::share();
            if (info) {
                info->boardWidth = ReadPicker(m_pWidthPicker);
                info->boardHeight = ReadPicker(m_pHeightPicker);
            }
            m_pWidthPicker = nullptr;
            m_pHeightPicker = nullptr;
            menuCallbackStart(nullptr);
            break;
        }
        case kTagExtraMoveDialog:
            if (ObjCalls::ADS_IsRewardReady(0)) {
                schedule([this](float dt) { CheckReward(dt); }, "CheckReward");
                ObjCalls::ADS_ShowReward();
            }
            break;
        default:
            break;
    }
}

void StartLayer::onAlertCancel(AlertBox* alert) {
    PlayEffect("click.mp3", false);
    if (alert && alert->getTag() == kTagSizeDialog) {
        m_pWidthPicker = nullptr;
        m_pHeightPicker = nullptr;
    }
}
