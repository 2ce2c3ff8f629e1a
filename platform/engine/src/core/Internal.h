#pragma once
#include <cstdint>

#include "engine/Types.h"

namespace engine {
class Director;
namespace detail {

// Set by anything that changes what the next frame shows.
extern bool g_redrawRequested;

// The director if one exists; never creates one (used from destructors during teardown).
Director* existingDirector();

inline uint8_t mul8(uint8_t a, uint8_t b) { return static_cast<uint8_t>((unsigned(a) * unsigned(b) + 127u) / 255u); }
inline Color3B mulColor(const Color3B& a, const Color3B& b) {
    return Color3B(mul8(a.r, b.r), mul8(a.g, b.g), mul8(a.b, b.b));
}

}  // namespace detail
}  // namespace engine
