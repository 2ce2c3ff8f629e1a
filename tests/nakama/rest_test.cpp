// The REST calls against the stand-in server over real sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::pumpUntil;
using testsupport::StandInServer;

namespace {

// Joins the tag, the process id and a counter, for example "device-new-4242-1". The counter is
// shared by all tags, so using a tag twice still gives two ids. Even the shortest result, with a
// one-letter tag and one-digit numbers, has 12 characters and so meets the server's minimum of 10.
std::string uniqueDevice(const char* tag) {
    static std::atomic<int> n{0};
    return std::string("device-") + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// One outcome of a call: either the value or the error.
template <typename T>
struct Outcome {
    // Both fields stay empty while the call is pending; the success callback fills this one and
    // the error callback the other.
    std::optional<T> value;
    std::optional<NError> error;
    // Tests whether an optional is filled, not what it holds, so an Outcome<bool> containing false
    // would count as done too.
    bool done() const { return value || error; }
};

// Turns the callback-style client into blocking calls: each helper starts a request, ticks the
// client until a callback has filled an Outcome, and returns it. The server is shared by the
// suite, so accounts, user names and stored objects persist from one test to the next, which is
// why tests use fresh device ids and names carrying the process id. The client is new for each
// test.
class RestTest : public ::testing::Test {
protected:
    // The server gets an explicit key so that tests can tell a right key from a wrong one; the
    // table of authentication errors spells out the same "test-key".
    static void SetUpTestSuite() { server_ = std::make_unique<StandInServer>(std::vector<std::string>{}, "test-key"); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server_->ok()) << server_->error();
        client_ = makeClient(server_->key());
    }

    // The key is a parameter because it belongs to the client: presenting another key means making
    // another client.
    NClientPtr makeClient(const std::string& key) {
        NClientParameters p;
        p.host = "127.0.0.1";
        p.port = server_->port();
        p.serverKey = key;
        return createDefaultClient(p);
    }

    template <typename T>
    bool wait(Outcome<T>& o) {
        // Ticks client_ and no other, so it suits requests made through client_; a call on a
        // different client needs its own pump.
        return pumpUntil([&] { client_->tick(); }, [&] { return o.done(); });
    }

    Outcome<NSessionPtr> auth(const std::string& id, std::optional<std::string> name = std::nullopt,
                              std::optional<bool> create = true, NClientPtr client = nullptr) {
        Outcome<NSessionPtr> o;
        // Without an explicit client the fixture's own is used. c also holds a reference, which
        // keeps a client passed as a temporary alive until the pump is over.
        NClientPtr c = client ? client : client_;
        c->authenticateDevice(
            id, name, create, {}, [&](NSessionPtr s) { o.value = s; }, [&](const NError& e) { o.error = e; });
        // Pumps c instead of calling wait(), since c may not be client_. The callbacks write to
        // the local o by reference, so the pump has to come before the return.
        pumpUntil([&] { c->tick(); }, [&] { return o.done(); });
        return o;
    }

    NSessionPtr login(const char* tag) {
        auto o = auth(uniqueDevice(tag));
        // Gives null when authentication failed or did not finish, so callers assert on the
        // session before using it.
        return o.value ? *o.value : nullptr;
    }

    Outcome<NStorageObjectAcks> write(NSessionPtr s, std::vector<NStorageObjectWrite> w) {
        Outcome<NStorageObjectAcks> o;
        client_->writeStorageObjects(
            s, w, [&](const NStorageObjectAcks& a) { o.value = a; }, [&](const NError& e) { o.error = e; });
        wait(o);
        return o;
    }

    Outcome<NStorageObjectList> read(NSessionPtr s, std::vector<NReadStorageObjectId> ids) {
        Outcome<NStorageObjectList> o;
        client_->readStorageObjects(
            s, ids, [&](const NStorageObjectList& l) { o.value = l; }, [&](const NError& e) { o.error = e; });
        wait(o);
        return o;
    }

    Outcome<bool> update(NSessionPtr s, std::optional<std::string> name) {
        // Success brings no data with it, so the callback stores true just to mark the call as
        // done.
        Outcome<bool> o;
        client_->updateAccount(
            s, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, [&] { o.value = true; },
            [&](const NError& e) { o.error = e; });
        wait(o);
        return o;
    }

    static std::unique_ptr<StandInServer> server_;
    NClientPtr client_;
};

std::unique_ptr<StandInServer> RestTest::server_;

TEST_F(RestTest, NewDeviceCreatesAnAccountWithTheGivenName) {
    // User names are unique on the server, so the process id keeps the name from clashing between
    // runs.
    std::string name = "alice-" + std::to_string(::getpid());
    auto o = auth(uniqueDevice("new"), name);
    // The error may be missing as well if the pump timed out, so it is tested before its message
    // is read.
    ASSERT_TRUE(o.value) << (o.error ? o.error->message : "no answer");
    NSessionPtr s = *o.value;
    EXPECT_TRUE(s->isCreated());
    EXPECT_EQ(s->getUsername(), name);
    EXPECT_EQ(s->getUserId().size(), 36u);
    EXPECT_FALSE(s->getAuthToken().empty());
    EXPECT_FALSE(s->getRefreshToken().empty());
    EXPECT_FALSE(s->isExpired());
    EXPECT_GT(s->getExpireTime(), getUnixTimestampMs());
    // The limit is inclusive: a session already counts as expired at the exact moment of its
    // expiry time.
    EXPECT_TRUE(s->isExpired(s->getExpireTime()));
}

TEST_F(RestTest, KnownDeviceGetsItsOwnAccountWhateverNameItPasses) {
    std::string id = uniqueDevice("known");
    auto first = auth(id, "first-" + std::to_string(::getpid()));
    ASSERT_TRUE(first.value);
    // The second name is a different one on purpose: it must neither rename the account nor cause
    // an error, since the device id alone decides which account is used.
    auto again = auth(id, "other-" + std::to_string(::getpid()));
    ASSERT_TRUE(again.value);
    EXPECT_FALSE((*again.value)->isCreated());
    EXPECT_EQ((*again.value)->getUserId(), (*first.value)->getUserId());
    EXPECT_EQ((*again.value)->getUsername(), (*first.value)->getUsername());
}

TEST_F(RestTest, EmptyUserNameGetsAGeneratedOne) {
    // An empty string is not the same as no name: the optional is filled, and the server is
    // expected to treat it as a request for a generated name.
    auto o = auth(uniqueDevice("anon"), std::string());
    ASSERT_TRUE(o.value);
    EXPECT_EQ((*o.value)->getUsername().size(), 10u);
}

TEST_F(RestTest, AuthenticationErrorsCarryTheServerCodeAndMessage) {
    std::string taken = "taken-" + std::to_string(::getpid());
    // Takes the name under another device first, so that the "name taken" row below has something
    // to collide with.
    ASSERT_TRUE(auth(uniqueDevice("owner"), taken).value);

    struct Case {
        const char* what;
        std::string id;
        std::optional<std::string> name;
        std::optional<bool> create;
        std::string key;
        int code;
        int http;
        std::string message;
    } cases[] = {
        {"wrong key", uniqueDevice("k"), std::nullopt, true, "not-the-key", 16, 401, "Server key invalid"},
        {"empty key", uniqueDevice("k"), std::nullopt, true, "", 16, 401, "Server key invalid"},
        {"empty id", "", std::nullopt, true, "test-key", 3, 400, "Device ID is required."},
        {"space in id", "device id with space", std::nullopt, true, "test-key", 3, 400,
         "Device ID invalid, no spaces or control characters allowed."},
        {"9 bytes", "123456789", std::nullopt, true, "test-key", 3, 400, "Device ID invalid, must be 10-128 bytes."},
        {"129 bytes", std::string(129, 'x'), std::nullopt, true, "test-key", 3, 400,
         "Device ID invalid, must be 10-128 bytes."},
        {"name taken", uniqueDevice("late"), taken, true, "test-key", 6, 409, "Username is already in use."},
        {"unknown without create", uniqueDevice("nocreate"), std::nullopt, false, "test-key", 5, 404,
         "User account not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a client of its own because the server key is fixed when a client is made.
        auto o = auth(c.id, c.name, c.create, makeClient(c.key));
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->code, c.code);
        EXPECT_EQ(o.error->httpStatus, c.http);
        EXPECT_EQ(o.error->message, c.message);
    }
}

TEST_F(RestTest, DeviceIdLengthLimitsAreInclusive) {
    // The ids are fixed rather than unique because the length has to be exact. With create set,
    // the call succeeds whether or not the account already exists.
    EXPECT_TRUE(auth(std::string(10, 'a')).value);
    EXPECT_TRUE(auth(std::string(128, 'b')).value);
}

TEST_F(RestTest, RefreshGivesANewTokenAndKeepsTheRefreshToken) {
    NSessionPtr s = login("refresh");
    ASSERT_TRUE(s);
    Outcome<NSessionPtr> o;
    client_->authenticateRefresh(s, {}, [&](NSessionPtr n) { o.value = n; }, [&](const NError& e) { o.error = e; });
    ASSERT_TRUE(wait(o));
    // Reading the error is sound here: wait() returned true, so one of the two is filled, and the
    // message is evaluated when value is the empty one.
    ASSERT_TRUE(o.value) << o.error->message;
    EXPECT_EQ((*o.value)->getUserId(), s->getUserId());
    EXPECT_EQ((*o.value)->getRefreshToken(), s->getRefreshToken());
    EXPECT_FALSE((*o.value)->isCreated());
}

TEST_F(RestTest, RefreshWithASessionTokenIsRejected) {
    NSessionPtr s = login("badrefresh");
    ASSERT_TRUE(s);
    // Puts the session token in the refresh slot as well. It is a genuine token of this server, so
    // the rejection shows that the two kinds are not interchangeable.
    NSessionPtr wrong = restoreSession(s->getAuthToken(), s->getAuthToken());
    ASSERT_TRUE(wrong);
    Outcome<NSessionPtr> o;
    client_->authenticateRefresh(wrong, {}, [&](NSessionPtr n) { o.value = n; }, [&](const NError& e) { o.error = e; });
    ASSERT_TRUE(wait(o));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, 16);
    EXPECT_EQ(o.error->message, "Refresh token invalid or expired.");
}

TEST_F(RestTest, StorageWriteThenReadReturnsTheValueAndVersion) {
    NSessionPtr s = login("storage");
    ASSERT_TRUE(s);
    NStorageObjectWrite w;
    w.collection = "Tintfeud";
    w.key = "SaveData";
    // Written without spaces and with "wins" first, so that the read below can show the server's
    // rewriting: keys in sorted order, with a space after each colon and comma.
    w.value = "{\"wins\":3,\"name\":\"x\"}";
    w.permissionRead = NStoragePermissionRead::PUBLIC_READ;
    w.permissionWrite = NStoragePermissionWrite::OWNER_WRITE;
    auto acks = write(s, {w});
    ASSERT_TRUE(acks.value) << acks.error->message;
    ASSERT_EQ(acks.value->size(), 1u);
    EXPECT_EQ((*acks.value)[0].key, "SaveData");
    EXPECT_EQ((*acks.value)[0].userId, s->getUserId());
    EXPECT_EQ((*acks.value)[0].version.size(), 32u);

    auto got = read(s, {{"Tintfeud", "SaveData", s->getUserId()}});
    ASSERT_TRUE(got.value);
    ASSERT_EQ(got.value->size(), 1u);
    const NStorageObject& o = (*got.value)[0];
    EXPECT_EQ(o.value, "{\"name\": \"x\", \"wins\": 3}");  // the server's normalised form
    // The version from the acknowledgement equals the one on the stored object, so a writer can
    // use it for a conditional write without reading first.
    EXPECT_EQ(o.version, (*acks.value)[0].version);
    EXPECT_EQ(o.permissionRead, NStoragePermissionRead::PUBLIC_READ);
    EXPECT_EQ(o.permissionWrite, NStoragePermissionWrite::OWNER_WRITE);
    EXPECT_GT(o.createTime, 0);
}

TEST_F(RestTest, ReadOfMissingObjectsIsAnEmptyList) {
    NSessionPtr s = login("empty");
    ASSERT_TRUE(s);
    auto got = read(s, {{"Tintfeud", "nothing-here", s->getUserId()}});
    // A missing object is a success with nothing in the list, so callers must look at the size and
    // not wait for an error.
    ASSERT_TRUE(got.value);
    EXPECT_TRUE(got.value->empty());
}

TEST_F(RestTest, ReadPermissionsDecideWhoSeesAnObject) {
    NSessionPtr owner = login("owner");
    NSessionPtr other = login("other");
    ASSERT_TRUE(owner && other);
    struct Case {
        const char* key;
        NStoragePermissionRead perm;
        bool ownerSees;
        bool otherSees;
    } cases[] = {
        {"none", NStoragePermissionRead::NO_READ, false, false},
        {"owner", NStoragePermissionRead::OWNER_READ, true, false},
        {"public", NStoragePermissionRead::PUBLIC_READ, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The fields are collection, key, value, version, read permission and write permission, in
        // that order. The empty version asks for no version check.
        NStorageObjectWrite w{"perm", c.key, "{\"a\":1}", "", c.perm, NStoragePermissionWrite::OWNER_WRITE};
        ASSERT_TRUE(write(owner, {w}).value);
        auto mine = read(owner, {{"perm", c.key, owner->getUserId()}});
        // Both reads name the owner's user id, because an object is addressed by its owner and not
        // by who is asking.
        auto theirs = read(other, {{"perm", c.key, owner->getUserId()}});
        ASSERT_TRUE(mine.value && theirs.value);
        // Lack of permission looks the same as a missing object: an empty list and no error. With
        // NO_READ this holds for the owner too.
        EXPECT_EQ(mine.value->size(), c.ownerSees ? 1u : 0u);
        EXPECT_EQ(theirs.value->size(), c.otherSees ? 1u : 0u);
    }
}

TEST_F(RestTest, VersionChecksGuardWrites) {
    NSessionPtr s = login("version");
    ASSERT_TRUE(s);
    // The version "*" means the object must not exist yet, so the first write passes and the same
    // write fails afterwards.
    NStorageObjectWrite w{"v", "k", "{\"n\":1}", "*", std::nullopt, std::nullopt};
    auto first = write(s, {w});
    ASSERT_TRUE(first.value);
    std::string version = (*first.value)[0].version;

    auto again = write(s, {w});  // "*" on an existing object
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->code, 3);
    EXPECT_EQ(again.error->message, "Storage write rejected - version check failed.");

    // This version has the usual 32 characters but does not match the stored one, as if another
    // writer had come in between.
    NStorageObjectWrite stale{"v", "k", "{\"n\":2}", "0123456789abcdef0123456789abcdef", std::nullopt, std::nullopt};
    EXPECT_TRUE(write(s, {stale}).error);

    // The version of the first write is still accepted here, which also shows that the two
    // rejected writes left the object untouched.
    NStorageObjectWrite current{"v", "k", "{\"n\":2}", version, std::nullopt, std::nullopt};
    auto ok = write(s, {current});
    ASSERT_TRUE(ok.value);
    // The value changed from 1 to 2, so the version must change with it; a writer still holding
    // the old version would now be refused.
    EXPECT_NE((*ok.value)[0].version, version);
}

TEST_F(RestTest, InvalidWritesAreRejectedWhole) {
    NSessionPtr s = login("invalid");
    ASSERT_TRUE(s);
    NStorageObjectWrite good{"bad", "good", "{\"x\":1}", "", std::nullopt, std::nullopt};
    NStorageObjectWrite notObject{"bad", "arr", "[1,2]", "", std::nullopt, std::nullopt};
    // The valid object comes first on purpose: a server that stored objects one at a time would
    // have saved it before reaching the bad one. The empty read below shows that it did not.
    auto o = write(s, {good, notObject});
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, 3);
    EXPECT_EQ(o.error->message, "Value must be a JSON object.");
    auto got = read(s, {{"bad", "good", s->getUserId()}});
    ASSERT_TRUE(got.value);
    EXPECT_TRUE(got.value->empty());
}

TEST_F(RestTest, NoClientWriteReachesAWriteProtectedObject) {
    NSessionPtr s = login("locked");
    ASSERT_TRUE(s);
    NStorageObjectWrite locked{"lock", "k", "{\"x\":1}", "", NStoragePermissionRead::OWNER_READ,
                               NStoragePermissionWrite::NO_WRITE};
    // The first write passes because there is no object yet whose permission could forbid it. From
    // then on NO_WRITE applies, even to the owner repeating the same write.
    ASSERT_TRUE(write(s, {locked}).value);
    auto o = write(s, {locked});
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->message, "Storage write rejected - permission denied.");
}

TEST_F(RestTest, AccountUpdateChangesTheNameSeenByNewTokens) {
    std::string id = uniqueDevice("rename");
    auto first = auth(id);
    ASSERT_TRUE(first.value);
    std::string name = "renamed-" + std::to_string(::getpid());
    auto u = update(*first.value, name);
    ASSERT_TRUE(u.value) << u.error->message;
    // Logs in again because the name is carried by the session: a new one is needed to see what
    // the server now holds.
    auto again = auth(id);
    ASSERT_TRUE(again.value);
    EXPECT_EQ((*again.value)->getUsername(), name);
}

TEST_F(RestTest, AccountUpdateToATakenNameFails) {
    std::string taken = "held-" + std::to_string(::getpid());
    ASSERT_TRUE(auth(uniqueDevice("holder"), taken).value);
    NSessionPtr s = login("wants");
    ASSERT_TRUE(s);
    auto u = update(s, taken);
    ASSERT_TRUE(u.error);
    // The same message comes with code 6 and status 409 when authenticating, but with 3 and 400
    // here, so callers cannot tell a taken name by one code for both calls.
    EXPECT_EQ(u.error->code, 3);
    EXPECT_EQ(u.error->httpStatus, 400);
    EXPECT_EQ(u.error->message, "Username is already in use.");
    EXPECT_TRUE(update(s, std::nullopt).error);  // nothing to update
}

TEST_F(RestTest, CallsWithoutASessionFailLocally) {
    Outcome<NStorageObjectList> o;
    client_->readStorageObjects(nullptr, {}, [&](const NStorageObjectList& l) { o.value = l; },
                                [&](const NError& e) { o.error = e; });
    // Even a failure found before anything is sent goes through the error callback, so the client
    // has to be ticked as for any other call.
    ASSERT_TRUE(wait(o));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, ErrorInvalidArgument);
}

TEST_F(RestTest, RequestsFromInsideACallbackWork) {
    std::string id = uniqueDevice("nested");
    Outcome<NStorageObjectList> got;
    NSessionPtr session;
    client_->authenticateDevice(
        id, std::nullopt, true, {},
        [&](NSessionPtr s) {
            session = s;
            NStorageObjectWrite w{"nest", "k", "{\"v\":7}", "", std::nullopt, std::nullopt};
            // The inner callbacks run after this one has returned, so s is captured by value; got
            // belongs to the test body and can be held by reference. Each step sends its error to
            // got, so a failure at any stage ends the wait instead of running into the time limit.
            client_->writeStorageObjects(
                s, {w},
                [&, s](const NStorageObjectAcks&) {
                    client_->readStorageObjects(
                        s, {{"nest", "k", s->getUserId()}}, [&](const NStorageObjectList& l) { got.value = l; },
                        [&](const NError& e) { got.error = e; });
                },
                [&](const NError& e) { got.error = e; });
        },
        [&](const NError& e) { got.error = e; });
    // A single wait drives all three calls, as each is started from the callback of the one before
    // while the client is being ticked.
    ASSERT_TRUE(wait(got));
    ASSERT_TRUE(got.value);
    ASSERT_EQ(got.value->size(), 1u);
    EXPECT_EQ((*got.value)[0].value, "{\"v\": 7}");
}

TEST_F(RestTest, CallbacksRunOnlyInsideTick) {
    bool called = false;
    client_->authenticateDevice(uniqueDevice("tick"), std::nullopt, true, {}, [&](NSessionPtr) { called = true; },
                                [&](const NError&) { called = true; });
    // Long enough for the answer to arrive over the local connection, with no tick in between. A
    // client that called back from another thread would set the flag here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
    EXPECT_TRUE(pumpUntil([&] { client_->tick(); }, [&] { return called; }));
}

TEST_F(RestTest, DroppingTheClientInsideItsCallbackStopsTheRest) {
    int calls = 0;
    NClientPtr c = makeClient(server_->key());
    // Two requests are pending, and whichever callback runs first destroys the client from inside
    // its own tick(). The other must then stay silent, so calls ends at 1.
    for (int i = 0; i < 2; ++i)
        c->authenticateDevice(uniqueDevice("drop"), std::nullopt, true, {}, [&](NSessionPtr) { ++calls; c.reset(); },
                              [&](const NError&) { ++calls; c.reset(); });
    NClientInterface* raw = c.get();
    auto start = std::chrono::steady_clock::now();
    // c is tested before every tick, so raw is no longer used once a callback has reset c. The
    // deadline keeps the loop from running forever if no callback comes.
    while (c && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        raw->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(c);
    EXPECT_EQ(calls, 1);
}

TEST(SessionExpiry, ExpiredTokenIsRejectedAndRefreshRenewsIt) {
    // Needs a server of its own because the expiry setting applies to the tokens it issues, and
    // the fixture's tests rely on sessions that last.
    StandInServer server({"--token-expiry", "1"});
    ASSERT_TRUE(server.ok()) << server.error();
    NClientParameters p;
    p.port = server.port();
    NClientPtr client = createDefaultClient(p);
    NSessionPtr s;
    client->authenticateDevice(uniqueDevice("exp"), std::nullopt, true, {}, [&](NSessionPtr x) { s = x; }, nullptr);
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return s != nullptr; }));
    // The limit of 3 seconds is kept above the configured lifetime, so running out of time means
    // that expiry was not detected.
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return s->isExpired(); }, std::chrono::seconds(3)));
    // A short margin past the expiry time, so that the request does not reach the server right on
    // the boundary.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::optional<NError> err;
    client->readStorageObjects(s, {{"c", "k", s->getUserId()}}, nullptr, [&](const NError& e) { err = e; });
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return err.has_value(); }));
    EXPECT_EQ(err->code, 16);
    EXPECT_EQ(err->message, "Auth token invalid");

    NSessionPtr fresh;
    // Refreshing uses the refresh token, so it works although the session token has expired.
    client->authenticateRefresh(s, {}, [&](NSessionPtr x) { fresh = x; }, nullptr);
    ASSERT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return fresh != nullptr; }));
    bool read = false;
    // The object was not written, but an empty list is still a success, so reaching this callback
    // is proof enough that the new token is accepted. The read follows at once because the new
    // token has the same short lifetime.
    client->readStorageObjects(fresh, {{"c", "k", fresh->getUserId()}}, [&](const NStorageObjectList&) { read = true; },
                               nullptr);
    EXPECT_TRUE(pumpUntil([&] { client->tick(); }, [&] { return read; }));
}

}  // namespace
