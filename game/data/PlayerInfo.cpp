#include "data/PlayerInfo.h"

#include "engine/UserDefault.h"
#include "widgets/Factories.h"

namespace {

PlayerInfo* g_playerInfo = nullptr;

}  // namespace

PlayerInfo::PlayerInfo() {
    for (int& best : levelBest) best = -1;
}

void PlayerInfo::Create() {
    if (!g_playerInfo) g_playerInfo = new PlayerInfo();
}

PlayerInfo* PlayerInfo::share() { return g_playerInfo; }

bool PlayerInfo::Load() {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    helpSeen = store->getBoolForKey("help_on", false);
    soundOn = store->getBoolForKey("sfx_on", true);
    for (int n = 1; n <= kLevelCount; ++n) {
        levelCleared[n - 1] = store->getBoolForKey(int2str(n, "level_%d"), false);
        // A best is a number of winning moves, so at least 1; anything else means none.
        const int best = store->getIntegerForKey(int2str(n, "step_%d"), -1);
        levelBest[n - 1] = best >= 1 ? best : -1;
    }
    for (int n = 1; n <= kStageCount; ++n) {
        const int best = store->getIntegerForKey(int2str(n, "size_%d"), 0);
        stageBest[n - 1] = best >= 1 ? best : 0;
    }
    return true;
}

void PlayerInfo::Save() {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    store->setBoolForKey("help_on", helpSeen);
    store->setBoolForKey("sfx_on", soundOn);
    for (int n = 1; n <= kLevelCount; ++n) {
        store->setBoolForKey(int2str(n, "level_%d"), levelCleared[n - 1]);
        store->setIntegerForKey(int2str(n, "step_%d"), levelBest[n - 1]);
    }
    for (int n = 1; n <= kStageCount; ++n)
        store->setIntegerForKey(int2str(n, "size_%d"), stageBest[n - 1]);
}

engine::Color3B PlayerInfo::GetFontColor() const {
    return night ? engine::Color3B{235, 235, 217} : engine::Color3B{81, 93, 106};
}

int PlayerInfo::GetLastLevel() const {
    for (int i = 0; i < kLevelCount; ++i)
        if (!levelCleared[i]) return i;
    return kLevelCount;
}
