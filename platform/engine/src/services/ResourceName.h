#pragma once
// The normal form of relative resource names, shared by the file layer's lookups and the
// index of a mounted archive (not part of the API).
#include <string>

namespace engine::resourcename {

// Lexical normal form of a relative name ("./a//b/" -> "a/b"). False for names that are
// empty after normalising or that contain ".." or NUL.
bool normaliseRelative(const std::string& in, std::string& out);

}  // namespace engine::resourcename
