/*
 * Holds one process-wide set of connection settings and applies it to session objects. The set
 * starts from the build constants and is replaced whole, never merged field by field.
 * ConfigureSessionObject reads it afresh on each call, so a replacement reaches only objects
 * configured afterwards. That call also settles the CA file, which can mean writing a copy of the
 * bundle to disk.
 */
#include "game/battle/ServerSettings.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "BuildSettings.h"
#include "engine/FileUtils.h"
#include "game/battle/NakamaObj.h"

namespace {

// Built on the first call, so no other file's static initialisation can see it unset; a first call
// through SetServerSettings builds the defaults and then overwrites them.
ServerSettings& Current() {
    static ServerSettings settings = DefaultServerSettings();
    return settings;
}

bool IsFile(const char* path) {
    // With an error code passed in, a failed lookup reads as false instead of throwing. The null
    // test is needed because getenv returns null for an unset variable.
    std::error_code ec;
    return path && *path && std::filesystem::is_regular_file(path, ec);
}

bool IsNonEmptyFolder(const char* path) {
    std::error_code ec;
    if (!path || !*path || !std::filesystem::is_directory(path, ec)) return false;
    std::filesystem::directory_iterator it(path, ec);
    return !ec && it != std::filesystem::directory_iterator();
}

}  // namespace

ServerSettings DefaultServerSettings() {
    ServerSettings s;
    s.host = build_settings::kServerHost;
    s.port = build_settings::kServerPort;
    s.key = build_settings::kServerKey;
    s.ssl = false;
    return s;
}

const ServerSettings& CurrentServerSettings() { return Current(); }

void SetServerSettings(const ServerSettings& settings) { Current() = settings; }

bool SystemHasCertificateStore() {
    if (IsFile(std::getenv("SSL_CERT_FILE")) || IsNonEmptyFolder(std::getenv("SSL_CERT_DIR"))) return true;
    return IsFile("/etc/ssl/cert.pem") || IsNonEmptyFolder("/etc/ssl/certs");
}

std::string ResolveCaFile(const ServerSettings& settings, bool systemHasStore) {
    if (!settings.caFile.empty()) return settings.caFile;
    if (!settings.ssl || systemHasStore) return "";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string found = files->fullPathForFilename(kBundledCaFile);
    if (found.empty()) return "";
    // Searching from position 0 makes this a prefix test: "zip:" further along a path does not
    // count.
    if (found.rfind("zip:", 0) != 0) return found;
    // OpenSSL reads files, not archive entries: the bundle goes to the writable folder.
    std::vector<unsigned char> bytes;
    if (!files->getData(found, bytes) || bytes.empty()) return "";
    const std::string folder = files->getWritablePath();
    if (folder.empty() || !engine::FileUtils::createDirectories(folder)) return "";
    const std::string copy = folder + "cacert.pem";
    const std::string wanted(bytes.begin(), bytes.end());
    // Comparing first avoids rewriting an identical copy at each login, while a bundle with other
    // contents still replaces the old copy.
    if (files->getStringFromFile(copy) != wanted && !engine::FileUtils::writeFileAtomically(copy, wanted)) return "";
    return copy;
}

std::string ResolveCaFile(const ServerSettings& settings) {
    return ResolveCaFile(settings, SystemHasCertificateStore());
}

void ConfigureSessionObject(NakamaObj* obj) {
    if (!obj) return;
    const ServerSettings& s = CurrentServerSettings();
    obj->SetServerInfo(s.host.c_str(), s.port, s.key.empty() ? nullptr : s.key.c_str(), s.ssl);
    const std::string ca = ResolveCaFile(s);
    obj->SetCaFile(ca.c_str());
}
