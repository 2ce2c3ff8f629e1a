// The lobby's match flow through the whole game against the stand-in server: the event
// dispatch, the search with its robot, the results and the reset, what counts from whom, the
// player-left text, the back key, and a whole battle against the robot.
#include "lobby_testutil.h"

#include <climits>
#include <filesystem>

#include "engine/Automation.h"
#include "game/battle/HostLayer.h"
#include "game/battle/MatchMessages.h"
#include "game/battle/RobotNode.h"
#include "game/puzzle/ColorPuzzle.h"

using namespace lobbytest;

namespace {

class LobbyMatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = StartServer(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server_->ok()) << server_->error();
        // GameData is one shared object for the whole process, so players recorded by an earlier
        // test would still be there and upset the checks on the size of this table.
        GameData::share()->players.clear();
    }
    static StandInServer& server() { return *server_; }
    // Only the first two options are set here; the tests that need stored counts or other
    // resources fill in the later ones themselves.
    static LobbyOptions Account(const char* tag) { return {Unique(tag), Unique("Pla")}; }

    // The size buttons of the online menu.
    static void TapSmall(Lobby& lobby) { lobby.run().tapItem(StartLayer::kTagChoiceMenu, 1); }
    // Collects the non-empty texts of a dialog's button menu. A null dialog gives an empty list,
    // so a missing dialog fails the caller's comparison instead of crashing the test.
    static std::vector<std::string> MenuTexts(AlertBox* dialog) {
        std::vector<std::string> out;
        if (dialog)
            for (const auto& t : shelltest::Texts(engine::Automation::describeNode(dialog->GetMenu())))
                if (!t.empty()) out.push_back(t);  // the sheet's own (empty) message
        return out;
    }
    // Compares only the end of the recorded path, so the caller can pass a bare file name whatever
    // directory stands before it. The size check comes first because the subtraction is unsigned
    // and would wrap for a shorter path.
    static bool Played(const std::vector<engine::RecordingAudioPlayer::Call>& calls, const std::string& file) {
        for (const auto& c : calls)
            if (c.name == "playEffect" && c.file.size() >= file.size() &&
                c.file.compare(c.file.size() - file.size(), file.size(), file) == 0)
                return true;
        return false;
    }

    static std::unique_ptr<StandInServer> server_;
};
std::unique_ptr<StandInServer> LobbyMatch::server_;

// Fires the same four events first on the robot's connection object and then on the lobby's own.
// The first must change nothing on screen, the second must open the matching dialog.
TEST_F(LobbyMatch, TheRobotsEventsGoToTheRobotOnly) {
    Lobby lobby(server(), Account("dispatch-"));
    ASSERT_TRUE(lobby.logIn());
    PlayerInfoLayer* l = lobby.lobby();
    l->CreateRobotPlayer();
    RobotNode* robot = l->robot;
    ASSERT_NE(robot, nullptr);
    ASSERT_EQ(lobby.child(PlayerInfoLayer::kTagRobot), robot);
    // Its own login, connection and ticket reach it through the lobby's dispatch.
    ASSERT_TRUE(lobby.until([&] { return robot->nakamaObj->rtClient && !robot->nakamaObj->ticket.empty(); }));
    // The robot is a player with an account of its own; with a shared user id the two sides of a
    // match could not be told apart.
    EXPECT_NE(robot->nakamaObj->GetUserID(), lobby.session()->GetUserID());

    // Records the opponent by id with a name, because the player-left event carries only the id
    // and its dialog is expected to show "Opp".
    GameData::share()->GetPlayerData("opponent-x").name = "Opp";
    const struct {
        int type, code;
        const char* text;
        int dialog;
    } events[] = {
        {kNakamaPlayerLeft, 0, "opponent-x", PlayerInfoLayer::kTagPlayerLeft},
        {kNakamaRtError, 3, "boom", PlayerInfoLayer::kTagNetworkError},
        {kNakamaRtDisconnected, 1006, "gone", PlayerInfoLayer::kTagNetworkError},
        {kNakamaLoginFailed, 16, "Server key invalid", PlayerInfoLayer::kTagLoginFailed},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.type);
        // The robot's turn comes first, while no dialog is open, so a dialog found after the frame
        // could only come from this event.
        robot->nakamaObj->SetEvent(e.type, e.code, e.text, nullptr);
        lobby.frame();
        EXPECT_EQ(lobby.child(e.dialog), nullptr);
        EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagRobot), robot);
        lobby.session()->SetEvent(e.type, e.code, e.text, nullptr);
        AlertBox* shown = lobby.dialog(e.dialog);
        ASSERT_NE(shown, nullptr);
        // A lost player is shown by the recorded name; the error events must show the text they
        // arrived with, for example "boom".
        EXPECT_NE(shown->getMessage().find(e.type == kNakamaPlayerLeft ? "Opp" : e.text), std::string::npos);
        // Answers the dialog and lets it go before the next row. Two rows in succession use the
        // network error tag, so a dialog left open would fail the next row's check for none. The
        // robot must outlive the answer as well, since the next row looks for it again.
        shown->alertFunc(nullptr);
        lobby.run().advance(0.4);
    }
}

// Giving up a search drops the realtime connection and the robot but keeps the login, so the
// second search only has to connect again.
TEST_F(LobbyMatch, CancellingAfterTheRobotCameRemovesItAndTheNextSearchKeepsTheSession) {
    Lobby lobby(server(), Account("cancel-"));
    EventLog log;
    ASSERT_TRUE(lobby.logIn());
    NakamaObj* obj = lobby.session();
    // These are shared pointers, so the copies keep the first session and client alive. A
    // replacement could then not sit at the same address and pass the comparisons further down.
    auto session = obj->session;
    auto client = obj->client;
    TapSmall(lobby);
    EXPECT_EQ(lobby.run().info()->boardWidth, 9);
    ASSERT_NE(lobby.dialog(PlayerInfoLayer::kTagSearch), nullptr);
    ASSERT_TRUE(lobby.until([&] { return !obj->ticket.empty(); }));
    // Holding a matchmaker ticket is not enough to bring the robot; at this point the search is
    // still looking for a real player.
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagRobot), nullptr);
    // The robot comes at the 8th search tick.
    ASSERT_TRUE(lobby.until([&] { return lobby.child(PlayerInfoLayer::kTagRobot) != nullptr; }));
    lobby.pressOk();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagRobot), nullptr);
    EXPECT_EQ(lobby.lobby()->robot, nullptr);
    EXPECT_EQ(obj->rtClient, nullptr);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagSearch), nullptr);
    // The condition never holds, so this simply keeps the lobby running for 300 ms. A disconnect
    // event that arrives late gets its chance to open an error dialog before the next line checks
    // for one.
    lobby.until([] { return false; }, 300ms);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagNetworkError), nullptr);  // giving up is no failure

    // The counts before the second search are the baseline: one more connect and not a single
    // further login prove that the session was reused.
    const int logins = log.count(obj, kNakamaLoginSucceeded);
    const int connects = log.count(obj, kNakamaRtConnected);
    TapSmall(lobby);
    ASSERT_TRUE(lobby.until([&] { return log.count(obj, kNakamaRtConnected) == connects + 1; }));
    EXPECT_EQ(lobby.session(), obj);
    EXPECT_EQ(obj->session, session);
    EXPECT_EQ(obj->client, client);
    EXPECT_EQ(log.count(obj, kNakamaLoginSucceeded), logins);
    EXPECT_NE(lobby.dialog(PlayerInfoLayer::kTagSearch), nullptr);
}

// Runs five results through one lobby and follows the counts in memory, the sound, the dialog, the
// label and the fresh session object that the button leaves behind.
TEST_F(LobbyMatch, AResultIsCountedShownAndItsButtonResetsTheLobby) {
    const LobbyOptions account = Account("result-");
    // The account starts with 10 matches played, 3 won and 2 lost, which are the figures the
    // checks below build on.
    Lobby lobby(server(), {account.account, account.name, 4, 10, 3, 2});
    EventLog log;
    ASSERT_TRUE(lobby.logIn());
    PlayerInfoLayer* l = lobby.lobby();
    // The win value names the winning side: 0 is the host, 1 the joining player. Whether that is a
    // defeat depends on the board on screen, so 1 is lost while hosting and won while joining.
    // Without a board, 1 counts as won.
    const struct {
        int board;  // the battle board on screen: 10 hosting, 11 joining, -1 none
        int win;
        bool lost;
    } cases[] = {{10, 1, true}, {10, 0, false}, {11, 0, true}, {11, 1, false}, {-1, 1, false}};
    // Running totals carried from row to row. From 3 won and 2 lost the five rows lead to 6 won
    // and 4 lost, so a result counted twice or not at all shows up at once.
    int won = 3, lost = 2;
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << " win " << c.win);
        if (c.board > 0) l->addChild(engine::Node::create(), 0, c.board);
        engine::RefPtr<NakamaObj> before(lobby.session());  // kept, so a new one cannot take its address
        // Throws away the sounds recorded so far, so that the check after ShowResult sees only the
        // sound of this result.
        lobby.run().audio()->takeCalls();
        l->ShowResult(c.win);
        (c.lost ? lost : won) += 1;
        EXPECT_EQ(GameData::share()->getWinCount(), won);
        EXPECT_EQ(GameData::share()->getLostCount(), lost);
        EXPECT_TRUE(Played(lobby.run().audio()->takeCalls(), c.lost ? "Downer01.mp3" : "finish.mp3"));
        AlertBox* dialog = lobby.dialog(PlayerInfoLayer::kTagResult);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(MenuTexts(dialog), std::vector<std::string>{shelltest::Text(c.lost ? "you_lost" : "you_win")});
        if (first) {
            // Written while the session of the battle still exists.
            EXPECT_TRUE(ServerStatsBecome(server(), account.account, [&](const nlohmann::json& doc) {
                return doc.value("lost_count", -1) == lost && doc.value("win_count", -1) == won &&
                       doc.value("played_count", -1) == 10;
            }));
            first = false;
        }
        lobby.run().advance(0.3);
        lobby.pressOk();
        EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagResult), nullptr);
        EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagHostBoard), nullptr);
        EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagJoinBoard), nullptr);
        ASSERT_NE(lobby.session(), nullptr);
        // The button must hand the lobby a new object with neither session nor client, and with no
        // login poll running for it, so nothing of the finished battle carries over.
        EXPECT_NE(lobby.session(), before.get());
        EXPECT_EQ(lobby.session()->session, nullptr);
        EXPECT_EQ(lobby.session()->client, nullptr);
        EXPECT_EQ(PlayerInfoLayer::LoginPollCount(lobby.session()), 0);
        EXPECT_EQ(l->winCountLabel->getString(), std::to_string(won));
    }
    // The next search logs in first, then connects.
    NakamaObj* fresh = lobby.session();
    // Counts only events logged from here on. The log tells objects apart by address, and a
    // session object freed in an earlier row may have had the same address as this one.
    const std::size_t from = log.events.size();
    TapSmall(lobby);
    ASSERT_TRUE(lobby.until([&] { return log.count(fresh, kNakamaRtConnected, from) == 1; }));
    EXPECT_EQ(log.count(fresh, kNakamaLoginSucceeded, from), 1);
}

// Feeds messages into the lobby one after another and checks the opponent's record after each. The
// rows build on each other: a row states what must hold after it and the ones before it, so their
// order matters.
TEST_F(LobbyMatch, OnlyTheMatchedOpponentsMessagesCount) {
    Lobby lobby(server(), Account("senders-"));
    ASSERT_TRUE(lobby.logIn());
    PlayerInfoLayer* l = lobby.lobby();
    NakamaObj* obj = lobby.session();
    GameData* data = GameData::share();
    const std::string own = obj->GetUserID();
    // Both players are recorded beforehand, which fixes the table at two entries; a message from
    // an unknown sender must not add a third.
    data->GetPlayerData(own.c_str()).name = "me";
    data->GetPlayerData("opp").name = "Opp";
    // The opponent's election number stays at -1 until a valid message sets it to 7; the rejected
    // numbers 5, 6 and 9 must never appear. The board added for the third row from the end stays
    // on screen, so the last row differs from the one before it only in its op code.
    const struct {
        const char* sender;
        int op;
        std::string payload;
        int board;  // a battle board to put on screen first, or -1
        bool joined, ready;
        int number;
        bool result;
    } steps[] = {
        {"stranger", 0, match::WhosHost(5), -1, false, false, -1, false},  // anyone holding the token
        {"opp", 1, match::WhosHost(6), -1, false, false, -1, false},       // not on the lobby's op code
        {"opp", 0, "{\"rand\": 9}", -1, false, false, -1, false},          // no tag
        {"opp", 0, "garbage", -1, false, false, -1, false},
        {"opp", 0, match::WhosHost(7), -1, true, false, 7, false},
        {"stranger", 0, match::Ready(), -1, true, false, 7, false},
        {"opp", 0, match::Ready(), -1, true, true, 7, false},
        {"opp", 0, match::Result(1), -1, true, true, 7, false},            // no battle on screen
        {"stranger", 0, match::Result(0), 11, true, true, 7, false},
        {"opp", 2, match::Result(0), -1, true, true, 7, false},
        {"opp", 0, match::Result(0), -1, true, true, 7, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.sender << " op " << s.op << " " << s.payload);
        if (s.board > 0) l->addChild(engine::Node::create(), 0, s.board);
        // The checks follow with no frame in between, so the message has to be handled inside this
        // call.
        obj->SetEvent(kNakamaMatchData, s.op, s.payload.c_str(), s.sender);
        EXPECT_EQ(data->players.size(), 2u);  // a stranger is never recorded
        const GamePlayer& opp = data->GetPlayerData("opp");
        EXPECT_EQ(opp.joined, s.joined);
        EXPECT_EQ(opp.ready, s.ready);
        EXPECT_EQ(opp.electionNumber, s.number);
        EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagResult) != nullptr, s.result);
    }
    // Joining and winning 0 means the host won: the joining side lost.
    EXPECT_EQ(MenuTexts(lobby.dialog(PlayerInfoLayer::kTagResult)), std::vector<std::string>{shelltest::Text("you_lost")});
    // Leaving counts only for the matched opponent too.
    obj->SetEvent(kNakamaPlayerLeft, 0, "stranger", nullptr);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagPlayerLeft), nullptr);
}

// Hands the lobby a match whose only user is the player itself. There is nobody to play against,
// so the search must end without a battle and leave the menu usable.
TEST_F(LobbyMatch, AMatchWithoutAnotherPlayerLeavesTheLobbyIdle) {
    Lobby lobby(server(), Account("alone-"));
    ASSERT_TRUE(lobby.logIn());
    NakamaObj* obj = lobby.session();
    TapSmall(lobby);
    ASSERT_TRUE(lobby.until([&] { return !obj->ticket.empty(); }));
    auto found = std::make_shared<Nakama::NMatchmakerMatched>();
    Nakama::NMatchmakerUser self;
    self.presence.userId = obj->GetUserID();
    self.presence.username = GameData::share()->GetLocalPlayerName();
    // Too large for an int on purpose: the avatar is read from the match properties and has to end
    // at INT_MAX instead of overflowing.
    self.stringProperties["avator"] = "99999999999999999999";
    found->users = {self};
    found->self = self;
    // The match is put in place before the event that announces it, so the lobby finds its users
    // when the event is handled.
    obj->matched = found;
    obj->SetEvent(kNakamaMatchFound, 1, "", nullptr);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagSearch), nullptr);
    ASSERT_EQ(GameData::share()->players.size(), 1u);
    EXPECT_EQ(GameData::share()->players.begin()->second.avatar, INT_MAX);
    // A search that still ticked in the background would bring the robot during this time.
    lobby.run().advance(10);  // no panel, no robot, no board
    for (int tag : {PlayerInfoLayer::kTagSearch, PlayerInfoLayer::kTagRobot, PlayerInfoLayer::kTagHostBoard,
                    PlayerInfoLayer::kTagJoinBoard})
        EXPECT_EQ(lobby.child(tag), nullptr) << tag;
    TapSmall(lobby);  // idle: a new search can start
    EXPECT_NE(lobby.dialog(PlayerInfoLayer::kTagSearch), nullptr);
}

// The name and the table text are both long enough to overrun the message together, so the test
// uses a changed copy of the resources and leaves the real string table alone.
TEST_F(LobbyMatch, ThePlayerLeftTextIsCutWithinItsBufferAtACharacterBoundary) {
    std::string table = shelltest::ReadFile(shelltest::ResourceDir() + "Data/StringEN.txt");
    const std::string line = "player_exit=%s left the battle.";
    const std::size_t at = table.find(line);
    // Stops here if the table no longer holds this exact line; replace would otherwise throw for a
    // position that does not exist.
    ASSERT_NE(at, std::string::npos);
    std::string format;
    for (int i = 0; i < 250; ++i) format += "\xE9\x9B\xA2";  // 750 bytes before the name
    format += "%s left.";
    table.replace(at, line.size(), "player_exit=" + format);
    const std::string resources = shelltest::CopyResources({}, {{"Data/StringEN.txt", table}});

    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\xE3\x81\x82";  // a 300-byte name
    // In the first case 1023 - 750 leaves 273 bytes for the name, exactly 91 characters of three
    // bytes. In the second the control bytes, the line break and 0x7f are dropped, while the
    // printable "[2J" after the escape byte stays.
    const struct {
        const char* id;
        std::string name;
        std::string expected;
    } cases[] = {
        // 750 + 300 + 6 bytes: cut at 1023, which falls between two characters of the name.
        {"long-name", wide, (format.substr(0, 750) + wide).substr(0, 1023)},
        {"control-bytes", std::string("Bo\x01\x02\x1b[2J\n\x7f"), format.substr(0, 750) + "Bo[2J left."},
    };
    // The account is left empty and no login follows: the event is set directly on the session
    // object, and the dialog needs only the string table.
    Lobby lobby(server(), {"", "", -1, 0, 0, 0, resources});
    ASSERT_TRUE(lobby.open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The record also makes this id a known player; the lobby ignores the leaving of an id it
        // has no record of.
        GameData::share()->GetPlayerData(c.id).name = c.name;
        lobby.session()->SetEvent(kNakamaPlayerLeft, 0, c.id, nullptr);
        AlertBox* dialog = lobby.dialog(PlayerInfoLayer::kTagPlayerLeft);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getMessage(), c.expected);
        EXPECT_LE(dialog->getMessage().size(), 1023u);
        dialog->alertFunc(nullptr);
        lobby.run().advance(0.4);
    }
    // The error code overload keeps a failed clean-up from throwing out of a test that has
    // otherwise finished.
    std::error_code ec;
    std::filesystem::remove_all(resources, ec);
}

// Walks the back key through the lobby's states in one run: picker, search, battle, result and
// idle menu. Each part relies on the state the one before it left behind.
TEST_F(LobbyMatch, TheBackKeyDoesWhatTheButtonOnScreenDoesAndAsksBeforeLeavingABattle) {
    Lobby lobby(server(), Account("back-"));
    ASSERT_TRUE(lobby.logIn());
    PlayerInfoLayer* l = lobby.lobby();
    // Time passes after the key so that a closing dialog is gone, or a new one is ready, before
    // the next check or key press.
    auto back = [&] {
        lobby.run().driver().key("back");
        lobby.run().advance(0.4);
    };

    // The avatar picker closes.
    lobby.pressAvatar();
    ASSERT_NE(lobby.dialog(PlayerInfoLayer::kTagAvatarPicker), nullptr);
    back();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagAvatarPicker), nullptr);

    // A search is given up as with its button: disconnected, the session kept.
    engine::RefPtr<NakamaObj> kept(lobby.session());  // so a new one cannot take its address
    NakamaObj* obj = kept.get();
    TapSmall(lobby);
    ASSERT_TRUE(lobby.until([&] { return !obj->ticket.empty(); }));
    back();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagSearch), nullptr);
    EXPECT_EQ(obj->rtClient, nullptr);
    EXPECT_NE(obj->session, nullptr);

    // In a battle the key asks first; back again stays, yes leaves and resets.
    l->addChild(engine::Node::create(), 0, PlayerInfoLayer::kTagHostBoard);
    back();
    AlertBox* question = lobby.dialog(PlayerInfoLayer::kTagLeaveBattle);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getAlertType(), AlertYesNo);
    EXPECT_EQ(question->getMessage(), shelltest::Text("leave_battle"));
    // The second press answers the question with no, so the battle board must still be there.
    back();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagLeaveBattle), nullptr);
    EXPECT_NE(lobby.child(PlayerInfoLayer::kTagHostBoard), nullptr);
    back();
    ASSERT_NE(lobby.dialog(PlayerInfoLayer::kTagLeaveBattle), nullptr);
    lobby.pressButton(PlayerInfoLayer::kTagLeaveBattle, AlertBox::kOkTag);  // yes
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagHostBoard), nullptr);
    // Saying yes resets the lobby as the button of a result does: another session object, not
    // logged in.
    EXPECT_NE(lobby.session(), obj);
    EXPECT_EQ(lobby.session()->session, nullptr);

    // A result (or error) dialog: its button.
    l->ShowResult(0);
    lobby.run().advance(0.4);
    engine::RefPtr<NakamaObj> beforeResult(lobby.session());
    back();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagResult), nullptr);
    EXPECT_NE(lobby.session(), beforeResult.get());

    // Idle: the menu's back button.
    ASSERT_NE(lobby.run().child(StartLayer::kTagChoiceMenu), nullptr);
    back();
    // Leaving from the idle lobby takes down both the menu and the lobby, and the main menu must
    // accept taps again.
    EXPECT_EQ(lobby.run().child(StartLayer::kTagChoiceMenu), nullptr);
    EXPECT_EQ(lobby.lobby(), nullptr);
    EXPECT_TRUE(static_cast<engine::Menu*>(lobby.run().child(StartLayer::kTagMainMenu))->isEnabled());
}

// The one test here that plays a real battle: search, robot, host board, moves and result, with
// nothing injected. The limits of 30 and 60 seconds only end a run that hangs.
TEST_F(LobbyMatch, ABattleAgainstTheRobotFromTheSearchToTheResult) {
    const LobbyOptions account = Account("robot-battle-");
    // Starts with 5 played, 2 won and 1 lost. The match itself raises the played count to 6, and
    // the result then raises won plus lost from 3 to 4.
    Lobby lobby(server(), {account.account, account.name, 2, 5, 2, 1});
    ASSERT_TRUE(lobby.logIn());
    TapSmall(lobby);
    ASSERT_TRUE(lobby.until([&] { return lobby.child(PlayerInfoLayer::kTagRobot) != nullptr; }));
    bool panelShown = false;
    ASSERT_TRUE(lobby.until([&] {
        engine::Node* three = lobby.child(PlayerInfoLayer::kTagSearch);
        // The search dialog and the panel that follows it use the same tag, so only the type tells
        // them apart. The flag is kept across polls because the panel need not be there any more
        // when the board appears.
        if (three && !dynamic_cast<AlertBox*>(three)) panelShown = true;
        return lobby.child(PlayerInfoLayer::kTagHostBoard) != nullptr;
    }, 30s));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagJoinBoard), nullptr);  // a robot never hosts
    EXPECT_EQ(GameData::share()->getPlayedCount(), 6);
    RobotNode* robot = lobby.lobby()->robot;
    ASSERT_NE(robot, nullptr);
    const GamePlayer* opponent = GameData::share()->GetOpponentData(lobby.session()->GetUserID().c_str());
    ASSERT_NE(opponent, nullptr);
    EXPECT_EQ(opponent->id, robot->nakamaObj->GetUserID());
    // Still the value of a record that never received an election number, so the player hosts
    // without one from the robot.
    EXPECT_EQ(opponent->electionNumber, -1);

    // Other tests put a bare node under this tag; here it has to be the real battle layer, whose
    // board and turn are used below.
    auto* host = dynamic_cast<HostLayer*>(lobby.child(PlayerInfoLayer::kTagHostBoard));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(lobby.until([&] {
        if (host->board && host->currentPlayer == 0) {
            // Picks the lowest colour that neither of two opposite corners shows. Corners 0 and 1
            // give 2, corners 0 and 3 give 1; with two values to avoid the answer is never above
            // 2.
            const int a = host->board->cells[0][0];
            const int b = host->board->cells[host->board->height - 1][host->board->width - 1];
            int colour = 0;
            while (colour == a || colour == b) ++colour;
            host->onSelectColor(0, colour);
        }
        return lobby.child(PlayerInfoLayer::kTagResult) != nullptr;
    }, 60s));
    const int won = GameData::share()->getWinCount();
    const int lost = GameData::share()->getLostCount();
    // Either side may win, so only the sum is fixed; the server must then store the same split
    // that the game counted.
    EXPECT_EQ(won + lost, 2 + 1 + 1);
    EXPECT_TRUE(ServerStatsBecome(server(), account.account, [&](const nlohmann::json& doc) {
        return doc.value("played_count", -1) == 6 && doc.value("win_count", -1) == won &&
               doc.value("lost_count", -1) == lost;
    }));
    lobby.run().advance(0.3);
    lobby.pressOk();
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagRobot), nullptr);
    EXPECT_EQ(lobby.child(PlayerInfoLayer::kTagHostBoard), nullptr);
    EXPECT_EQ(lobby.session()->session, nullptr);
}

}  // namespace
