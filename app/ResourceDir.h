#pragma once
#include <string>

// Where the game's pictures, sounds and texts are read from: resources/ of the source tree
// for a build, share/tintfeud beside bin/ for an installed game.
struct ResourceSearch {
    std::string flag;               // --resources DIR ("" when not given)
    std::string environment;        // TINTFEUD_RESOURCES ("" when unset)
    std::string executableDir;      // folder of the running executable ("" when unknown)
    std::string installedRelative;  // from the executable's folder to the installed resources
    std::string buildTree;          // the source tree's resources/ this build was made from
};

// A resource folder holds the loose Data folder (string tables and title art).
bool isResourceDir(const std::string& dir);

// The folder to run from, with a trailing slash: the flag, else the environment variable,
// else the installed folder beside the executable, else the build tree's. False with a reason
// when the flag or the variable names no resource folder (a typo should not silently run
// another copy). When none is found the answer is the installed folder and `problem` says so:
// the game still starts and shows what it can.
bool findResourceDir(const ResourceSearch& search, std::string& dir, std::string& problem);
