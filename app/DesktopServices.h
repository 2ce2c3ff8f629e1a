#pragma once
#include <string>
#include <vector>

// The desktop's answers to the calls the game makes into the application's Java part on a
// phone. They are registered with the engine's JNI helper under the same class, method
// names and signatures, so the bridge runs its own logic unchanged.
struct DesktopServiceOptions {
    // A game-service account (--player-id / --player-name); empty means none.
    std::string playerId;
    std::string playerName;
    // Headless runs open nothing outside the game: store links are only recorded.
    bool headless = false;
};

// Registers the stand-ins, replacing any earlier set (and forgetting what it had cached).
void installDesktopServices(const DesktopServiceOptions& options);
void removeDesktopServices();

// Web addresses the game asked to open since the stand-ins were installed, in order.
std::vector<std::string> desktopRequestedUrls();

// The desktop device identifier: read from "device_id" in the writable folder, or made
// from 16 random bytes (32 hex digits) and stored there when the file is missing or does
// not hold a usable identifier (a damaged file is kept aside as "device_id.damaged").
std::string loadOrCreateDesktopDeviceId(const std::string& writableFolder);

// What the game server accepts as a device identifier: 10 to 128 bytes, no whitespace or
// control characters.
bool isUsableDeviceId(const std::string& id);
