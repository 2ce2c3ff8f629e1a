#pragma once
// Plain file helpers shared by the file layer and the settings store (not part of the API).
#include <cstddef>
#include <string>
#include <vector>

namespace engine::posixfile {

enum class ReadResult { Ok, Absent, Failed };

// Reads a whole regular file. Absent: nothing at that path. Failed: present but not a
// regular file, unreadable, or larger than maxBytes. Never blocks on FIFOs or devices.
ReadResult readRegularFile(const std::string& path, std::vector<unsigned char>& out, std::size_t maxBytes);

bool isRegularFile(const std::string& path);
bool pathExists(const std::string& path);

// The folder part of a path ("." when there is none).
std::string parentFolder(const std::string& path);

}  // namespace engine::posixfile
