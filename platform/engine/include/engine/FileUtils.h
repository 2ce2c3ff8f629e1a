#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Finds resource files in search paths and in mounted zip archives. A lookup returns the
// first hit: for each search path in order, the loose file under the resource root, then
// the same relative name in each mounted archive (in mount order).
//
// Names. A relative name is split at "/"; empty and "." parts are dropped, so "./a//b" is
// "a/b". A relative name with a ".." part (or a NUL byte) is always absent: resource names
// never climb out of the resource root or an archive, whatever text they come from.
// Absolute names (a leading "/") are used as they are and are meant for paths our own code
// builds (the writable path, a host's folder); never make one from outside text. Names that
// begin with "zip:" are full paths of archive entries (see fullPathForFilename).
//
// Main thread only.
class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();  // also unmounts every archive

    // Folder that relative search paths start from (the application's resources).
    // Empty (the default) means the current directory.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const;

    // Writable folder for settings and other player data, ending in "/"; created on demand
    // by its users. Until a host sets one it is SDL's per-user preference folder.
    void setWritablePath(const std::string& dir);
    const std::string& getWritablePath() const;

    // The root ("") is always searched first; added paths follow in order. Relative search
    // paths are taken under the resource root and inside archives; absolute ones only on
    // disk. A relative path with a ".." part is ignored; a path already present is not added
    // twice. getSearchPaths() lists the root first.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const;

    // Mounts a zip archive found as a loose file through the search paths (or an absolute
    // path). With a password, encrypted entries (traditional PKWARE or AES) are decrypted
    // with it; the mount is refused (false) when the archive is missing, corrupt, or the
    // password does not open its entries (one encrypted entry is read in full, CRC checked).
    // readIntoMemory reads the whole archive first so the file can change on disk.
    // Mounting an archive that is already mounted replaces that mount when the new one
    // succeeds and leaves it as it was otherwise.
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

    // Crash-safe whole-file write of a real path: a temporary file in the same folder,
    // written, flushed and synced, renamed over the old one, then the folder synced. A
    // process killed at any moment leaves the old or the new file, never a mix. The file
    // is private to the user (mode 0600). False when the data could not be put in place.
    static bool writeFileAtomically(const std::string& path, const std::string& bytes);

    // Creates a folder and its parents; true when it exists afterwards.
    static bool createDirectories(const std::string& dir);

    ~FileUtils();

private:
    FileUtils();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
