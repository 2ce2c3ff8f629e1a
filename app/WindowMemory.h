#pragma once

namespace engine {
class UserDefault;
}

// The desktop window's size from one run to the next, kept in the stored settings (keys
// "window_width" and "window_height", in screen points). Phones have no window: the game
// itself never reads these.
struct WindowSize {
    int width = 0;
    int height = 0;
};

// Sides a remembered window may have; anything else in the file is not a real window.
inline constexpr int kRememberedWindowMin = 100;
inline constexpr int kRememberedWindowMax = 16384;

// The stored size, or 0 x 0 (the host picks its default) when none is stored or a side is
// out of range or of another type.
WindowSize loadWindowSize(engine::UserDefault& settings);
// Stores the size; a size that loadWindowSize would refuse is not stored.
void storeWindowSize(engine::UserDefault& settings, WindowSize size);
