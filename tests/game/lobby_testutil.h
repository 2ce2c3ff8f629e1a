#pragma once
// The online lobby in the whole game, headless, against the stand-in server over real
// sockets. Virtual time drives the game; the network needs real time, so waits run one frame
// at a time with a short sleep between frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../nakama/StandInServer.h"
#include "engine/EditBox.h"
#include "engine/NotificationCenter.h"
#include "game/battle/NakamaObj.h"
#include "game/battle/PlayerInfoLayer.h"
#include "game/battle/ServerSettings.h"
#include "game/data/GameData.h"
#include "session_events.h"
#include "shell_harness.h"

#include <nlohmann/json.hpp>

namespace lobbytest {

using namespace std::chrono_literals;
using testsupport::StandInServer;

// A device id (10 to 128 bytes) or a user name nobody else in this process uses.
inline std::string Unique(const char* tag) {
    static int n = 0;
    return std::string(tag) + std::to_string(::getpid()) + "x" + std::to_string(++n);
}

inline std::unique_ptr<StandInServer> StartServer() {
    return std::make_unique<StandInServer>(std::vector<std::string>{"--matchmaker-interval", "0.2"},
                                           "lobbytestkey0123456789abcdef0123");
}

using sessiontest::EventLog;

// A session object of the test's own, outside the game, for what the server holds.
class Probe {
public:
    Probe(const StandInServer& server, const std::string& id, const std::string& name = "") {
        obj_ = engine::RefPtr<NakamaObj>(NakamaObj::create());
        obj_->SetServerInfo("127.0.0.1", server.port(), server.key().c_str(), false);
        obj_->Login(id.c_str(), name.c_str(), true);
        pump([&] { return obj_->session != nullptr || log_.count(obj_.get(), kNakamaLoginFailed) > 0; });
    }
    bool ok() const { return obj_->session != nullptr; }
    std::string userName() const { return obj_->session ? obj_->session->getUsername() : std::string(); }
    // The statistics document the server holds for this account, if any.
    std::optional<nlohmann::json> stats() {
        if (!ok()) return std::nullopt;
        const std::size_t before = log_.events.size();
        obj_->ReadStorageObject(GameData::kStatsCollection, GameData::kStatsKey);
        auto got = [&] {
            for (std::size_t i = before; i < log_.events.size(); ++i)
                if (log_.events[i].object == obj_.get() && log_.events[i].type == kNakamaStorageObject) return true;
            return false;
        };
        if (!pump(got, 1500ms)) return std::nullopt;
        for (std::size_t i = log_.events.size(); i-- > before;)
            if (log_.events[i].object == obj_.get() && log_.events[i].type == kNakamaStorageObject)
                return nlohmann::json::parse(log_.events[i].text, nullptr, false);
        return std::nullopt;
    }
    void write(const std::string& value) {
        obj_->WriteStorageObject(GameData::kStatsCollection, GameData::kStatsKey, value.c_str());
        pump([] { return false; }, 300ms);
    }
    NakamaObj* obj() const { return obj_.get(); }

private:
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return testsupport::pumpUntil([&] { obj_->GetTick(0.05f); }, done, limit);
    }
    engine::RefPtr<NakamaObj> obj_;
    EventLog log_;
};

// The current name the server holds for a device account.
inline std::string ServerName(const StandInServer& server, const std::string& id) {
    return Probe(server, id).userName();
}

// Waits until the server's statistics document of the account satisfies `check`.
inline bool ServerStatsBecome(const StandInServer& server, const std::string& id,
                              const std::function<bool(const nlohmann::json&)>& check,
                              std::chrono::milliseconds limit = 10s) {
    Probe probe(server, id);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto doc = probe.stats();
        if (doc && doc->is_object() && check(*doc)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

struct LobbyOptions {
    std::string account;  // stored account id; "" for none
    std::string name;     // stored local name
    int avatar = -1;      // stored avatar; -1 for none
    int played = 0, won = 0, lost = 0;
    std::string resourceDir = shelltest::ResourceDir();
};

// The game on the online battle menu with its lobby, configured for the stand-in server.
class Lobby {
public:
    explicit Lobby(const StandInServer& server, const LobbyOptions& o = LobbyOptions())
        : run_(RunOptionsFor(server, o)) {}
    ~Lobby() { SetServerSettings(DefaultServerSettings()); }

    shelltest::GameRun& run() { return run_; }
    // Main menu, then the online battle button; the lobby's clock starts there.
    PlayerInfoLayer* open() {
        run_.toMainMenu();
        run_.tapItem(StartLayer::kTagMainMenu, StartLayer::kTagOnline, 0);
        return lobby();
    }
    PlayerInfoLayer* lobby() const {
        return g_pStartLayer ? dynamic_cast<PlayerInfoLayer*>(g_pStartLayer->GetBattleLobby()) : nullptr;
    }
    NakamaObj* session() const { return lobby() ? lobby()->nakamaObj : nullptr; }
    bool loggedIn() const { return session() && session()->session; }
    engine::Node* child(int tag) const { return lobby() ? lobby()->getChildByTag(tag) : nullptr; }
    AlertBox* dialog(int tag) const { return dynamic_cast<AlertBox*>(child(tag)); }
    engine::EditBox* nameBox() const { return dynamic_cast<engine::EditBox*>(child(PlayerInfoLayer::kTagNameBox)); }

    void frame() { run_.advance(1.0 / 60.0); }
    // Frames with a little real time between them, until done (false on time-out).
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        return testsupport::pumpUntil([&] { frame(); }, done, limit);
    }
    // Opens the lobby and waits for the login with the stored account (its first poll).
    bool logIn() {
        return open() && until([&] { return loggedIn() && !child(PlayerInfoLayer::kTagWaiting); });
    }

    // The confirm button of the lobby's dialog on screen (once the sheet has slid in).
    void pressOk() { run_.tapPicture("btn_down.png"); }
    // The button of the lobby dialog under the tag (AlertBox::kOkTag, kCancelTag).
    void pressButton(int dialogTag, int buttonTag) {
        AlertBox* open = dialog(dialogTag);
        run_.tapNode(open && open->GetMenu() ? open->GetMenu()->getChildByTag(buttonTag) : nullptr);
    }
    // The player's avatar, which opens the picker, and the picker's avatar i.
    void pressAvatar() { run_.tapNode(lobby() ? lobby()->avatorSprite : nullptr); }
    void pickAvatar(int i, double settle) {
        engine::TableView* table = nullptr;
        if (AlertBox* picker = dialog(PlayerInfoLayer::kTagAvatarPicker))
            for (engine::Node* n : picker->GetMenu()->getChildren())
                if (auto* t = dynamic_cast<engine::TableView*>(n)) table = t;
        run_.tapNode(table ? table->cellAtIndex(i) : nullptr, settle);
    }

private:
    static shelltest::RunOptions RunOptionsFor(const StandInServer& server, const LobbyOptions& o) {
        ServerSettings s;
        s.host = "127.0.0.1";
        s.port = server.port();
        s.key = server.key();
        SetServerSettings(s);
        shelltest::RunOptions options;
        options.resourceDir = o.resourceDir;
        options.settings = [o](engine::UserDefault* store) {
            if (!o.account.empty()) store->setStringForKey("player_id", o.account);
            if (!o.name.empty()) store->setStringForKey("player_name", o.name);
            if (o.avatar >= 0) store->setIntegerForKey("player_avator", o.avatar);
            store->setIntegerForKey("played_count", o.played);
            store->setIntegerForKey("win_count", o.won);
            store->setIntegerForKey("lost_count", o.lost);
        };
        return options;
    }
    shelltest::GameRun run_;
};

}  // namespace lobbytest
