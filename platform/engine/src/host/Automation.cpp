/*
 * Turns text commands into play: runProtocol reads one line at a time, execute parses it and calls
 * the matching method, and the answer goes back as one line of JSON. Taps, drags and keys go to
 * the same EventDispatcher and TextInput that Host feeds from SDL events. Game time moves through
 * step, which advance, wait and drag call; a tap or key runs no frame, so an animation it starts
 * needs a later advance. The queries read the Director's running scene, the view and the audio
 * player without moving time.
 */
#include "engine/Automation.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

#include "engine/Application.h"
#include "engine/AudioPlayer.h"
#include "engine/Director.h"
#include "engine/Host.h"
#include "engine/Input.h"
#include "engine/KeyboardFocus.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Transition.h"
#include "engine/View.h"

namespace engine {

namespace {
// Each step passes this fixed length whatever the real time between frames, so advance 1 is 60
// equal steps on a slow or a fast machine.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kAutomationTouchId = 1000;  // never the mouse's id
// Bounds the loop in advance: 86400 seconds are 5184000 frames.
constexpr double kMaxAdvanceSeconds = 24 * 3600.0;
// Lower than the limit for advance, because wait blocks for the real time.
constexpr double kMaxWaitSeconds = 3600.0;
constexpr int kMaxDragMoves = 100000;

// Keeps three decimals so that answers compare stably: 0.12345 gives 0.123. A value such as
// -0.0004 rounds to minus zero, which equals 0.0 and is replaced by the plain zero.
double rounded(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

nlohmann::json pair(double a, double b) { return nlohmann::json::array({rounded(a), rounded(b)}); }

// The whole text must be a number: "1.5" passes, "1.5s" stops at the s and fails. The finite test
// turns away "inf", "nan" and overflow such as "1e999". Use out only after true, since it is
// written on most failures too.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Whole text in base 10, as above. A number too large for long comes back clamped with true, so
// the caller checks the range, as the drag command does.
bool parseInt(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
}

nlohmann::json failure(const std::string& message) { return {{"ok", false}, {"error", message}}; }

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// UTF-8 bytes are where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// No frame runs between press and release, so listeners get both within the same game moment.
void pressAndRelease(KeyCode code) {
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    input->keyPressed(code);
    input->keyReleased(code);
}
}  // namespace

Automation::Automation(Host* host) : host_(host) {}

// With a host, a frame also pumps the SDL events before the main loop, so a window stays
// responsive while commands run.
void Automation::step() {
    if (host_) host_->frame(static_cast<float>(kFrame));
    else Director::getInstance()->mainLoop(static_cast<float>(kFrame));
}

// Runs as fast as the machine can. The count is rounded to the nearest frame: 0.1 s gives 6 steps,
// 0.005 s is 0.3 of a frame and gives none. The negated test also stops NaN.
void Automation::advance(double seconds) {
    if (!(seconds > 0.0)) return;
    const long frames = std::lround(seconds / kFrame);
    for (long i = 0; i < frames; ++i) step();
}

// Paces the steps by the real clock, unlike advance. After a slow frame the sleep returns at once,
// and the loop catches up step by step until the end time.
void Automation::wait(double seconds) {
    using Clock = std::chrono::steady_clock;
    if (!(seconds > 0.0)) return;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long frame = 0;
    while (Clock::now() < end) {
        step();
        ++frame;
        // Each deadline is counted from the start, not from the last wake-up, so small oversleeps
        // do not add up.
        auto next = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame * kFrame));
        // Without this a wait of 0.01 s would sleep until the first frame's mark at about 0.0167
        // s.
        if (next > end) next = end;
        std::this_thread::sleep_until(next);
    }
}

// Coordinates go to the dispatcher as they are, so they are design coordinates, the ones Host
// converts mouse positions to.
void Automation::tap(float x, float y) {
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    input->touchBegan(kAutomationTouchId, Vec2(x, y));
    input->touchEnded(kAutomationTouchId, Vec2(x, y));
}

// Runs one frame after the touch begins and one after each move, so 4 moves take 5 frames. From x
// 0 to 100 they land on 25, 50, 75 and 100. No frame follows the release; its effects over time
// need a later advance or wait.
void Automation::drag(float x1, float y1, float x2, float y2, int moves) {
    EventDispatcher* input = Director::getInstance()->getEventDispatcher();
    input->touchBegan(kAutomationTouchId, Vec2(x1, y1));
    step();
    for (int i = 1; i <= moves; ++i) {
        float t = float(i) / float(moves);
        input->touchMoved(kAutomationTouchId, Vec2(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t));
        step();
    }
    input->touchEnded(kAutomationTouchId, Vec2(x2, y2));
}

// Names match in any case through k, while a single character keeps its own case for the text. On
// false the reason is in error, if the caller passed one.
bool Automation::key(const std::string& name, std::string* error) {
    const std::string k = lower(name);
    if (k == "back" || k == "escape") {
        pressAndRelease(KeyCode::BACK);
    } else if (k == "enter" || k == "return") {
        // The text box is asked first and the key goes to the listeners only if it declines.
        // Host::pumpEvents keeps the same rule for real keys.
        if (!TextInput::confirm()) pressAndRelease(KeyCode::ENTER);
    } else if (k == "backspace") {
        if (!TextInput::deleteBackward()) pressAndRelease(KeyCode::BACKSPACE);
    } else if (k == "menu") {
        pressAndRelease(KeyCode::MENU);
    } else if (k == "tab") {
        pressAndRelease(KeyCode::TAB);
    } else if (k == "shift+tab" || k == "backtab") {
        pressAndRelease(KeyCode::BACK_TAB);
    } else if (k == "up") {
        pressAndRelease(KeyCode::UP);
    } else if (k == "down") {
        pressAndRelease(KeyCode::DOWN);
    } else if (k == "left") {
        pressAndRelease(KeyCode::LEFT);
    } else if (k == "right") {
        pressAndRelease(KeyCode::RIGHT);
    } else if (k == "f11") {
        // As the key in a window does: full screen and back, and the key to the listeners.
        if (host_) host_->toggleFullScreen();
        pressAndRelease(KeyCode::F11);
    } else if (k == "background" || k == "foreground") {
        const bool back = k == "background";
        // Through the host the change also cancels touches and saves settings, and a repeated
        // "background" is ignored by its flag. Without a host the application is told directly,
        // each time.
        if (host_) {
            if (back) host_->enterBackground();
            else host_->enterForeground();
        } else if (Application* app = Application::getInstance()) {
            if (back) app->applicationDidEnterBackground();
            else app->applicationWillEnterForeground();
        }
    } else if (k == "space" || name.size() == 1) {
        // Taken from name, not k, so that "A" types a capital.
        const char c = k == "space" ? ' ' : name[0];
        KeyCode code = keyCodeForChar(c);
        if (code == KeyCode::NONE) {
            if (error) *error = "unknown key: " + name;
            return false;
        }
        // The key goes out before the text, as with a keyboard. The result of insertText is not
        // needed: without a text box the key press alone is a success.
        pressAndRelease(code);
        TextInput::insertText(std::string(1, c));
    } else if (!name.empty() && static_cast<unsigned char>(name[0]) >= 0x80 && name.size() <= 4) {
        // One non-ASCII character: text only, there is no key code for it.
        if (!TextInput::insertText(name)) {
            if (error) *error = "no text box has the focus";
            return false;
        }
    } else {
        if (error) *error = "unknown key: " + name;
        return false;
    }
    return true;
}

// Hands over the text in one piece and sends no key events, so key listeners do not hear of it.
bool Automation::type(const std::string& text) { return TextInput::insertText(text); }

// Walks the tree depth first, one object per node. A null node becomes JSON null, which is also
// the tree when no scene runs.
nlohmann::json Automation::describeNode(const Node* node) {
    if (!node) return nullptr;
    // Has to come before the size and box are read below; the const_cast lets this read-only walk
    // call it.
    if (auto* item = dynamic_cast<const MenuItem*>(node)) const_cast<MenuItem*>(item)->syncSize();
    NodeInfo info;
    node->describe(info);
    nlohmann::json j;
    j["kind"] = info.kind;
    j["tag"] = node->getTag();
    if (!node->getName().empty()) j["name"] = node->getName();
    j["position"] = pair(node->getPositionX(), node->getPositionY());
    j["anchor"] = pair(node->getAnchorPoint().x, node->getAnchorPoint().y);
    j["size"] = pair(node->getContentSize().width, node->getContentSize().height);
    j["scale"] = pair(node->getScaleX(), node->getScaleY());
    j["rotation"] = rounded(node->getRotation());
    j["z"] = node->getLocalZOrder();
    j["visible"] = node->isVisible();
    j["opacity"] = node->getOpacity();
    const Color3B c = node->getColor();
    j["color"] = {c.r, c.g, c.b};
    const Color3B dc = node->getDisplayedColor();
    j["displayedColor"] = {dc.r, dc.g, dc.b};
    j["displayedOpacity"] = node->getDisplayedOpacity();
    const Size& s = node->getContentSize();
    // The content rectangle carried into world space, so parents' moves and scales are in it,
    // while position above is the node's own value. Written as x, y, width, height.
    const Rect box = node->getNodeToWorldTransform().apply(Rect(0.f, 0.f, s.width, s.height));
    j["box"] = {rounded(box.origin.x), rounded(box.origin.y), rounded(box.size.width), rounded(box.size.height)};
    // These three appear only if describe filled them in, so a missing key means the node has no
    // such property.
    if (info.text) j["text"] = *info.text;
    if (info.picture) j["picture"] = *info.picture;
    if (info.enabled) j["enabled"] = *info.enabled;
    if (const KeyboardFocus* focus = Director::getInstance()->getEventDispatcher()->getKeyboardFocus();
        focus->isShown() && focus->getFocused() == node)
        j["focused"] = true;
    // Written after the fixed fields, so an equal key here would replace one of them; children is
    // set later and would win.
    for (auto& [key, value] : info.numbers) j[key] = rounded(value);
    for (auto& [key, value] : info.strings) j[key] = value;
    nlohmann::json children = nlohmann::json::array();
    // A transition lists its two scenes ahead of its own children, the outgoing one first, so both
    // can be inspected while it runs.
    if (auto* transition = dynamic_cast<const TransitionScene*>(node)) {
        if (transition->getOutScene()) children.push_back(describeNode(transition->getOutScene()));
        if (transition->getInScene()) children.push_back(describeNode(transition->getInScene()));
    }
    for (const Node* child : node->getChildren()) children.push_back(describeNode(child));
    j["children"] = std::move(children);
    return j;
}

nlohmann::json Automation::tree() const { return describeNode(Director::getInstance()->getRunningScene()); }

bool Automation::shot(const std::string& file, std::string* error) {
    Director* director = Director::getInstance();
    View* view = director->getView();
    if (!view) {
        if (error) *error = "no view";
        return false;
    }
    if (file.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    // Host::init sets draw on demand for headless runs, so the last picture may be older than the
    // scene. Drawing here brings it up to date without moving time.
    director->renderNow();
    return view->saveFrame(file, error);
}

nlohmann::json Automation::size() const {
    Director* director = Director::getInstance();
    Size design = director->getWinSize();
    // Without a view the host's size stands in, and without a host the design size, so there is an
    // answer in each case.
    Size window = director->getView() ? director->getView()->getFrameSize()
                                      : (host_ ? host_->getWindowSize() : design);
    nlohmann::json j = {{"design", pair(design.width, design.height)}, {"window", {int(window.width), int(window.height)}}};
    // Only a window can be full screen (F11).
    if (host_ && !host_->isHeadless()) j["fullScreen"] = host_->isFullScreen();
    return j;
}

// Needs the recording player; with another one the list is empty, just as when nothing was played.
nlohmann::json Automation::audio() {
    nlohmann::json calls = nlohmann::json::array();
    auto* recorder = dynamic_cast<RecordingAudioPlayer*>(AudioPlayer::getInstance());
    if (!recorder) return calls;
    for (const auto& call : recorder->takeCalls()) {
        nlohmann::json j{{"call", call.name}, {"file", call.file}, {"loop", call.loop}, {"value", rounded(call.value)}};
        if (call.name == "playEffect") {
            j["pitch"] = rounded(call.pitch);
            j["pan"] = rounded(call.pan);
            j["id"] = call.id;
        }
        calls.push_back(std::move(j));
    }
    return calls;
}

// Takes one line, with or without its line end, and returns an object with "ok". The flag behind
// quit is cleared first, so it is true afterwards only for the quit command.
nlohmann::json Automation::execute(const std::string& rawLine, bool* quit) {
    if (quit) *quit = false;
    std::string line = rawLine;
    // Drops the carriage return of a CRLF line too, which would otherwise end up in the last
    // argument or file name.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) return failure("empty command");
    line = line.substr(begin);
    const std::size_t space = line.find_first_of(" \t");
    const std::string command = line.substr(0, space);
    // Keeps inner spaces: "type a  b" gives "a  b", while args would split it. The line is already
    // trimmed, so a separator is followed by a word and the search finds it.
    const std::string rest = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
    std::vector<std::string> args;
    {
        std::istringstream in(rest);
        std::string word;
        while (in >> word) args.push_back(word);
    }
    // An exception in a command becomes a failed answer, and the protocol goes on with the next
    // line.
    try {
        if (command == "advance" || command == "wait") {
            double seconds = 0;
            if (args.size() != 1 || !parseNumber(args[0], seconds) || seconds < 0)
                return failure("usage: " + command + " SECONDS (a number >= 0)");
            if (seconds > (command == "advance" ? kMaxAdvanceSeconds : kMaxWaitSeconds))
                return failure("too long: " + args[0] + " s");
            if (command == "advance") advance(seconds);
            else wait(seconds);
            return {{"ok", true}, {"time", rounded(Director::getInstance()->getTotalTime())}};
        }
        if (command == "tap") {
            double x = 0, y = 0;
            if (args.size() != 2 || !parseNumber(args[0], x) || !parseNumber(args[1], y)) return failure("usage: tap X Y");
            tap(float(x), float(y));
            return {{"ok", true}};
        }
        if (command == "drag") {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            long n = 0;
            // The range of n is checked while it is still a long, before the cast to int below.
            if (args.size() != 5 || !parseNumber(args[0], x1) || !parseNumber(args[1], y1) ||
                !parseNumber(args[2], x2) || !parseNumber(args[3], y2) || !parseInt(args[4], n) || n < 1 ||
                n > kMaxDragMoves)
                return failure("usage: drag X1 Y1 X2 Y2 N (N from 1 to 100000)");
            drag(float(x1), float(y1), float(x2), float(y2), int(n));
            return {{"ok", true}};
        }
        if (command == "key") {
            if (args.size() != 1) return failure("usage: key NAME");
            std::string why;
            if (!key(args[0], &why)) return failure(why);
            return {{"ok", true}};
        }
        if (command == "type") {
            if (rest.empty()) return failure("usage: type TEXT");
            if (!type(rest)) return failure("no text box has the focus");
            return {{"ok", true}};
        }
        if (command == "tree") {
            if (!args.empty()) return failure("usage: tree");
            return {{"ok", true}, {"tree", tree()}};
        }
        if (command == "shot") {
            // Uses rest rather than args, so a file name may contain spaces.
            if (rest.empty()) return failure("usage: shot FILE");
            std::string why;
            if (!shot(rest, &why)) return failure(why);
            return {{"ok", true}, {"file", rest}};
        }
        if (command == "size") {
            if (!args.empty()) return failure("usage: size");
            nlohmann::json j = size();
            j["ok"] = true;
            return j;
        }
        if (command == "audio") {
            if (!args.empty()) return failure("usage: audio");
            return {{"ok", true}, {"calls", audio()}};
        }
        if (command == "quit") {
            if (quit) *quit = true;
            return {{"ok", true}};
        }
    } catch (const std::exception& e) {
        return failure(std::string("internal error: ") + e.what());
    }
    return failure("unknown command: " + command);
}

// Gives one answer for each line that is not blank, in order. The result is 0 even after failed
// commands; those show in their answers.
int Automation::runProtocol(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines are no commands
        bool quit = false;
        nlohmann::json answer = execute(line, &quit);
        // Indent -1 keeps the answer on one line, which marks its end. Bytes that are not valid
        // UTF-8 are replaced, since dump would otherwise throw, and here outside the try in
        // execute.
        out << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // The reader may wait for this answer before it sends the next command, so it must not
        // stay in a buffer.
        out.flush();
        if (quit) break;
        // Asked after the answer is out, so the command during which the window was closed is
        // still answered.
        if (host_ && host_->isQuitRequested()) break;
    }
    return 0;
}

}  // namespace engine
