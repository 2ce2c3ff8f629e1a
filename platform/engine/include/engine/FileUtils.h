#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Finds resource files in search paths and in mounted zip archives. A lookup returns the
// first hit: for each search path in order, the loose file under the resource root, then
// the same relative name in each mounted archive. Absolute names are used as they are.
class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // Folder that relative search paths start from (the application's resources).
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const;

    // Writable folder for settings and other player data; created on demand.
    void setWritablePath(const std::string& dir);
    const std::string& getWritablePath() const;

    // The root ("") is always searched first; added paths follow in order.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const;

    // Mounts a zip archive found through the search paths (or an absolute path). With a
    // password, encrypted entries are decrypted with it; the mount is refused (false) when
    // the archive is missing, corrupt, or the password does not open its entries.
    // readIntoMemory reads the whole archive first so the file can change on disk.
    bool mountArchive(const std::string& name, const std::string& password, bool readIntoMemory);
    void unmountAll();

    // Full path of a file: a real path for loose files, "zip:<archive>#<entry>" for archive
    // entries, "" when absent.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;

    // Whole-file reads of a name or a full path as returned above. False when absent or
    // unreadable (for archive entries also on a bad password or CRC error).
    bool getData(const std::string& nameOrFullPath, std::vector<unsigned char>& out) const;
    std::string getStringFromFile(const std::string& nameOrFullPath) const;  // "" when absent

    // Crash-safe whole-file write: temporary file, flush, rename over the old one.
    static bool writeFileAtomically(const std::string& path, const std::string& bytes);

    ~FileUtils();

private:
    FileUtils();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
