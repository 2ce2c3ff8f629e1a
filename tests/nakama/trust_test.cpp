// Whom TLS trusts: the system store, a CA bundle given as caFile on top of it, or the bundle
// alone where the system has no store (a phone) or caFileOnly says so. The system store is
// moved with OpenSSL's own variables, SSL_CERT_FILE and SSL_CERT_DIR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "SelfSigned.h"
#include "StandInServer.h"
#include "nakama/Nakama.h"

using namespace Nakama;
using testsupport::pumpUntil;
using testsupport::SelfSigned;
using testsupport::StandInServer;

namespace {

// Sets a variable for the scope; set while no client exists, so no I/O thread reads it meanwhile.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

NClientParameters tlsParams(int port) {
    NClientParameters p;
    p.host = "localhost";
    p.port = port;
    p.ssl = true;
    p.connectTimeoutMs = 5000;
    p.requestTimeoutMs = 5000;
    return p;
}

// A device login over REST: nullopt when it succeeded, else its error.
std::optional<NError> login(const NClientParameters& p) {
    NClientPtr c = createDefaultClient(p);
    std::optional<NError> err;
    bool ok = false;
    c->authenticateDevice("trust-device-0123", std::nullopt, true, {}, [&](NSessionPtr) { ok = true; },
                          [&](const NError& e) { err = e; });
    if (!pumpUntil([&] { c->tick(); }, [&] { return ok || err.has_value(); })) return NError{0, 0, "no answer"};
    return err;
}

NSessionPtr sessionFor(const NClientParameters& p) {
    NClientPtr c = createDefaultClient(p);
    NSessionPtr s;
    c->authenticateDevice("trust-device-0456", std::nullopt, true, {}, [&](NSessionPtr x) { s = x; }, nullptr);
    pumpUntil([&] { c->tick(); }, [&] { return s != nullptr; });
    return s;
}

// The realtime socket of a client made with `p`: empty when it opened, else why not.
std::string realtime(const NClientParameters& p, const NSessionPtr& s) {
    NRtClientPtr rt = createDefaultClient(p)->createRtClient();
    NRtDefaultClientListener l;
    bool up = false;
    std::string why;
    l.setConnectCallback([&] { up = true; });
    l.setErrorCallback([&](const NRtError& e) { why = e.message; });
    rt->setListener(&l);
    rt->connect(s, false, NRtClientProtocol::Json);
    if (!pumpUntil([&] { rt->tick(); }, [&] { return up || !why.empty(); })) return "no answer";
    return up ? std::string() : why;
}

struct TrustCase {
    const char* what;
    std::string caFile;
    bool caFileOnly;
    const char* refusal;  // part of the error message, or null when the login must work
};

void check(const TrustCase& c, int port) {
    SCOPED_TRACE(c.what);
    NClientParameters p = tlsParams(port);
    p.caFile = c.caFile;
    p.caFileOnly = c.caFileOnly;
    auto err = login(p);
    if (!c.refusal) {
        EXPECT_FALSE(err) << err->message;
        return;
    }
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, ErrorConnection);
    EXPECT_NE(err->message.find(c.refusal), std::string::npos) << err->message;
}

class Trust : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverCert_.ok && otherCert_.ok);
        server_ = std::make_unique<StandInServer>(
            std::vector<std::string>{"--tls-cert", serverCert_.cert.string(), "--tls-key", serverCert_.key.string()});
        ASSERT_TRUE(server_->ok()) << server_->error();
        emptyDir_ = serverCert_.dir / "no-store";
        std::filesystem::create_directories(emptyDir_);
    }

    SelfSigned serverCert_;
    SelfSigned otherCert_;  // trusted by nobody who matters here
    std::unique_ptr<StandInServer> server_;
    std::filesystem::path emptyDir_;
};

TEST_F(Trust, WithoutASystemStoreTheBundleIsTheOnlyTrust) {
    ScopedEnv file("SSL_CERT_FILE", (emptyDir_ / "absent.pem").string());
    ScopedEnv dir("SSL_CERT_DIR", emptyDir_.string());
    const TrustCase cases[] = {
        {"no bundle", "", false, "no certificate store"},
        {"the server's authority", serverCert_.cert.string(), false, nullptr},
        {"another authority", otherCert_.cert.string(), false, "certificate"},
        {"the server's authority, only", serverCert_.cert.string(), true, nullptr},
    };
    for (const auto& c : cases) check(c, server_->port());

    NClientParameters p = tlsParams(server_->port());
    p.caFile = serverCert_.cert.string();
    NSessionPtr s = sessionFor(p);
    ASSERT_TRUE(s);
    EXPECT_EQ(realtime(p, s), "");
    p.caFile.clear();
    EXPECT_NE(realtime(p, s).find("no certificate store"), std::string::npos);
}

TEST_F(Trust, CaFileOnlyLeavesTheSystemStoreOut) {
    // A system store that trusts the server; an empty folder keeps the real one out.
    ScopedEnv file("SSL_CERT_FILE", serverCert_.cert.string());
    ScopedEnv dir("SSL_CERT_DIR", emptyDir_.string());
    const TrustCase cases[] = {
        {"system store alone", "", false, nullptr},
        {"system store and another bundle", otherCert_.cert.string(), false, nullptr},
        {"another bundle only", otherCert_.cert.string(), true, "certificate"},
        {"the server's authority only", serverCert_.cert.string(), true, nullptr},
        {"only, but no bundle", "", true, "none is given"},
        {"unreadable bundle", (emptyDir_ / "absent.pem").string(), false, "cannot load the certificate file"},
        {"a bundle with no certificate", serverCert_.key.string(), true, "cannot load the certificate file"},
    };
    for (const auto& c : cases) check(c, server_->port());

    NClientParameters p = tlsParams(server_->port());
    NSessionPtr s = sessionFor(p);
    ASSERT_TRUE(s);
    EXPECT_EQ(realtime(p, s), "");
    p.caFile = otherCert_.cert.string();
    p.caFileOnly = true;
    std::string refused = realtime(p, s);
    EXPECT_NE(refused.find("certificate"), std::string::npos) << refused;
}

}  // namespace
