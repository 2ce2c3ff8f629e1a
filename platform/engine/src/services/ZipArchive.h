#pragma once
// A zip archive of resources as the file layer mounts it: opened from disk or from memory,
// its file entries indexed by normalised name, each entry read whole and checked (not part
// of the API).
#include <zip.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct ZipArchive {
    std::string path;                  // as opened; part of the entries' full paths
    std::string password;
    std::vector<unsigned char> memory; // backing store of an in-memory mount
    zip_t* zip = nullptr;
    std::unordered_map<std::string, zip_uint64_t> entries;  // normalised name -> index

    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();
};

// Opens the archive at a real path and indexes its files; entries whose names climb out are
// left out. Null when the archive is missing, corrupt, or the password does not open its
// entries: the smallest encrypted entry (or else the smallest of all) is read in full.
// readIntoMemory reads the whole file first so it can change on disk.
std::unique_ptr<ZipArchive> openZipArchive(const std::string& path, const std::string& password,
                                           bool readIntoMemory);

// Reads one entry in full. Reading to the end is what makes libzip compare the CRC (and,
// for AES, the authentication code), so a wrong password or damaged data fails here.
bool readZipEntry(const ZipArchive& a, zip_uint64_t index, std::vector<unsigned char>& out);

}  // namespace engine
