#include "ResourceDir.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

bool isResourceDir(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    return fs::is_directory(fs::path(dir) / "Data", ec);
}

bool findResourceDir(const ResourceSearch& search, std::string& dir, std::string& problem) {
    problem.clear();
    const auto given = [&](const std::string& path, const std::string& source) {
        if (isResourceDir(path)) {
            dir = withSlash(path);
            return true;
        }
        problem = source + " names " + path + ", which is no resource folder (it has no Data folder)";
        return false;
    };
    if (!search.flag.empty()) return given(search.flag, "--resources");
    if (!search.environment.empty()) return given(search.environment, "TINTFEUD_RESOURCES");

    std::string installed;
    if (!search.executableDir.empty() && !search.installedRelative.empty())
        installed = (fs::path(search.executableDir) / search.installedRelative).lexically_normal().string();
    if (isResourceDir(installed)) {
        dir = withSlash(installed);
        return true;
    }
    if (isResourceDir(search.buildTree)) {
        dir = withSlash(search.buildTree);
        return true;
    }
    dir = withSlash(installed.empty() ? search.buildTree : installed);
    problem = "no resource folder found (looked in " + (installed.empty() ? std::string() : installed + " and ") +
              search.buildTree + "); --resources DIR names one";
    return true;
}
