#pragma once
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Host;
class Node;

// Drives the running game from a test or from `--control`. All points are design units with
// y upwards. Virtual-time frames are 1/60 s.
class Automation {
public:
    // host: for window events, lifecycle keys and the window size; may be null when a test
    // runs the Director with a headless view of its own.
    explicit Automation(Host* host = nullptr);

    // Runs frames of 1/60 s of virtual time, as fast as possible (rounded to whole frames).
    void advance(double seconds);
    // Runs frames in real time for that long (network play).
    void wait(double seconds);
    // Touch down and up at the point, in the same frame.
    void tap(float x, float y);
    // Touch down at (x1, y1), n moves towards (x2, y2) with one frame after the down and
    // after every move, touch up at (x2, y2).
    void drag(float x1, float y1, float x2, float y2, int moves);
    // "back", "enter", "backspace", "background", "foreground", "space", or one character.
    bool key(const std::string& name, std::string* error = nullptr);
    // Text into the focused text-entry box; false when there is none.
    bool type(const std::string& text);

    // The running scene as JSON (see describeNode).
    nlohmann::json tree() const;
    // kind, tag, position, anchor, scale, rotation, z, visible, opacity, color, box
    // (world bounding box [x, y, w, h]), text/picture/enabled where they apply, children.
    static nlohmann::json describeNode(const Node* node);
    // Renders the current state (without advancing time) and writes it as a PNG.
    bool shot(const std::string& file, std::string* error = nullptr);
    // {"design":[W,H],"window":[w,h]}
    nlohmann::json size() const;
    // Audio calls recorded since the last call: [{"call":..., "file":..., "loop":..., "value":...}].
    nlohmann::json audio();

    // One protocol line → one JSON answer ({"ok":true,...} or {"ok":false,"error":...}).
    // Sets *quit for "quit".
    nlohmann::json execute(const std::string& line, bool* quit);
    // Reads commands until "quit" or the end of input; one answer line each. Returns 0.
    int runProtocol(std::istream& in, std::ostream& out);

private:
    void step();
    Host* host_;
};

}  // namespace engine
