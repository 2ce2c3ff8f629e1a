#pragma once
// Where the online game finds its server: one set of launch settings for every session object
// the lobby and the robot make. Defaults come from the build settings; the desktop host
// replaces them from its flags before the game starts. The key is never logged or shown.
#include <string>

class NakamaObj;

struct ServerSettings {
    std::string host;
    int port = 7350;
    std::string key;
    bool ssl = false;
    // An extra PEM file of trusted certificate authorities; "" for none.
    std::string caFile;
};

// The build settings (TINTFEUD_SERVER_HOST, _PORT, _KEY), without TLS.
ServerSettings DefaultServerSettings();
// The settings of this run: the defaults until SetServerSettings.
const ServerSettings& CurrentServerSettings();
void SetServerSettings(const ServerSettings& settings);

// True when the platform has a certificate store that OpenSSL's default paths find
// (SSL_CERT_FILE or SSL_CERT_DIR, /etc/ssl/cert.pem, or a non-empty /etc/ssl/certs).
bool SystemHasCertificateStore();

// Resource name of the authorities bundled with the game.
inline constexpr const char* kBundledCaFile = "certs/cacert.pem";

// The CA file a session object gets: the one given, else - for TLS on a platform without a
// store of its own (a phone's store is not where OpenSSL looks) - the bundled file as a real
// path (an archive entry is copied to the writable folder first), else "". With a system
// store the bundle is not added: the store is kept current by the platform, the bundle only
// by a new release of the game.
std::string ResolveCaFile(const ServerSettings& settings, bool systemHasStore);
std::string ResolveCaFile(const ServerSettings& settings);

// SetServerInfo and SetCaFile from the current settings; before the object's Login.
void ConfigureSessionObject(NakamaObj* obj);
