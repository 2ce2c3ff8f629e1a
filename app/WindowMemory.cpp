#include "WindowMemory.h"

#include "engine/UserDefault.h"

namespace {

constexpr const char* kWidthKey = "window_width";
constexpr const char* kHeightKey = "window_height";

bool usable(WindowSize size) {
    return size.width >= kRememberedWindowMin && size.width <= kRememberedWindowMax &&
           size.height >= kRememberedWindowMin && size.height <= kRememberedWindowMax;
}

}  // namespace

WindowSize loadWindowSize(engine::UserDefault& settings) {
    const WindowSize size{settings.getIntegerForKey(kWidthKey, 0), settings.getIntegerForKey(kHeightKey, 0)};
    return usable(size) ? size : WindowSize{};
}

void storeWindowSize(engine::UserDefault& settings, WindowSize size) {
    if (!usable(size)) return;
    if (settings.getIntegerForKey(kWidthKey, 0) != size.width) settings.setIntegerForKey(kWidthKey, size.width);
    if (settings.getIntegerForKey(kHeightKey, 0) != size.height) settings.setIntegerForKey(kHeightKey, size.height);
}
