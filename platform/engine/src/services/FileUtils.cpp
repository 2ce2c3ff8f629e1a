/*
 * Resolves resource names to loose files or entries of mounted zip archives, reads them, and
 * writes files by atomic replacement. A relative name is normalised and tried against the search
 * paths in order; the result is a disk path or a "zip:<archive>#<entry>" string. Both forms can be
 * passed back in, which lets getData accept names and full paths alike. The resource root, search
 * paths and mounts are shared state, so changing them affects later lookups, including those of
 * paths resolved earlier.
 */
#include "engine/FileUtils.h"

#include "services/PosixFile.h"
#include "services/ResourceName.h"
#include "services/ZipArchive.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

using resourcename::normaliseRelative;

// Bound on what one read may claim, so a damaged size field cannot make us allocate wildly.
constexpr std::size_t kMaxLooseFileBytes = std::size_t(1) << 30;

const char kZipPrefix[] = "zip:";

bool startsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can only match at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

std::string stripTrailingSlashes(std::string s)
{
    // A lone "/" is kept, since removing it would turn the file system root into an empty path.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

struct FileUtils::Impl {
    std::string resourceRoot;
    mutable std::string writablePath;
    // Element 0 is the empty string and stands for the resource root. addSearchPath inserts after
    // it and relies on it being there.
    std::vector<std::string> searchPaths{""};
    std::vector<std::unique_ptr<ZipArchive>> archives;

    // Normal form of a search path, or false when it must not be used.
    static bool normaliseSearchPath(const std::string& in, std::string& out)
    {
        // Absolute folders are kept apart from the trailing slashes, while relative ones must pass
        // normaliseRelative. An empty result means the root itself.
        if (!in.empty() && in[0] == '/') {
            if (in.find('\0') != std::string::npos)
                return false;
            out = stripTrailingSlashes(in);
            return true;
        }
        if (in.empty() || in == "." || in == "./") {
            out.clear();
            return true;
        }
        return normaliseRelative(in, out);
    }

    std::string underRoot(const std::string& rel) const
    {
        // With no root set, names are relative to the working directory. A root of "/" is handled
        // separately to avoid a double slash.
        if (resourceRoot.empty())
            return rel;
        if (resourceRoot == "/")
            return "/" + rel;
        return resourceRoot + "/" + rel;
    }

    // Where a search path puts a relative name on disk.
    std::string looseCandidate(const std::string& sp, const std::string& rel) const
    {
        // An absolute search path ignores the resource root. With root "/res" and name "ui/a.png",
        // the path "hd" gives "/res/hd/ui/a.png" and "/mnt" gives "/mnt/ui/a.png".
        if (!sp.empty() && sp[0] == '/')
            return (sp == "/" ? "" : sp) + "/" + rel;
        return underRoot(sp.empty() ? rel : sp + "/" + rel);
    }

    // The loose file for a relative name, through the search paths; "" when none.
    std::string findLoose(const std::string& rel) const
    {
        // Archives are left out on purpose of this lookup, because mountArchive needs a file on
        // disk to open.
        for (const auto& sp : searchPaths) {
            std::string candidate = looseCandidate(sp, rel);
            if (posixfile::isRegularFile(candidate))
                return candidate;
        }
        return "";
    }

    std::string find(const std::string& rel) const
    {
        // The search path order outranks the kind of storage: an archive entry under an earlier
        // path wins over a loose file under a later one. Within one path the loose file wins, then
        // the archives in mount order.
        for (const auto& sp : searchPaths) {
            std::string loose = looseCandidate(sp, rel);
            if (posixfile::isRegularFile(loose))
                return loose;
            if (!sp.empty() && sp[0] == '/')
                continue;  // absolute folders exist only on disk
            std::string inside = sp.empty() ? rel : sp + "/" + rel;
            for (const auto& a : archives)
                if (a->entries.count(inside))
                    return kZipPrefix + a->path + "#" + inside;
        }
        return "";
    }

    // Splits "zip:<archive>#<entry>" against the mounted archives.
    bool splitArchivePath(const std::string& full, const ZipArchive*& archive, zip_uint64_t& index,
                          std::string* entryName = nullptr) const
    {
        // The outputs are written only on success. The archive pointer is borrowed and stays valid
        // until that archive is unmounted or replaced.
        for (const auto& a : archives) {
            std::string prefix = kZipPrefix + a->path + "#";
            if (full.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string entry;
            // The entry part is normalised like any relative name, because the keys in entries are
            // looked up in that form.
            if (!normaliseRelative(full.substr(prefix.size()), entry))
                return false;
            auto it = a->entries.find(entry);
            if (it == a->entries.end())
                continue;  // another mount may share a prefix of this path
            archive = a.get();
            index = it->second;
            if (entryName)
                *entryName = entry;
            return true;
        }
        return false;
    }
};

namespace {
FileUtils* g_fileUtils = nullptr;
}

FileUtils* FileUtils::getInstance()
{
    if (!g_fileUtils)
        g_fileUtils = new FileUtils();
    return g_fileUtils;
}

void FileUtils::destroyInstance()
{
    delete g_fileUtils;
    g_fileUtils = nullptr;
}

FileUtils::FileUtils() : impl_(std::make_unique<Impl>()) {}
FileUtils::~FileUtils() = default;

void FileUtils::setResourceRoot(const std::string& dir)
{
    impl_->resourceRoot = stripTrailingSlashes(dir);
}

const std::string& FileUtils::getResourceRoot() const
{
    return impl_->resourceRoot;
}

void FileUtils::setWritablePath(const std::string& dir)
{
    impl_->writablePath = dir;
    // The stored path ends in a slash, so a file name can be appended directly. An empty path
    // stays empty and makes the getter choose the default again.
    if (!dir.empty() && dir.back() != '/')
        impl_->writablePath += '/';
}

const std::string& FileUtils::getWritablePath() const
{
    if (impl_->writablePath.empty()) {
        // The default is looked up on first use and then kept. SDL allocates the string, so it has
        // to be released with SDL_free.
        if (char* pref = SDL_GetPrefPath("Vexmoor", "Tintfeud")) {
            impl_->writablePath = pref;
            SDL_free(pref);
        } else {
            impl_->writablePath = "./";
        }
        if (impl_->writablePath.back() != '/')
            impl_->writablePath += '/';
    }
    return impl_->writablePath;
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string p;
    // An empty result is the root, which is already in the list.
    if (!Impl::normaliseSearchPath(path, p) || p.empty())
        return;
    auto& sp = impl_->searchPaths;
    // A path that is already listed keeps its position, even when front is requested.
    if (std::find(sp.begin(), sp.end(), p) != sp.end())
        return;
    if (front)
        sp.insert(sp.begin() + 1, p);  // the root stays first
    else
        sp.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    // Restores the leading root entry before the others are added, as front insertion depends on
    // it.
    impl_->searchPaths.assign(1, "");
    for (const auto& p : paths)
        addSearchPath(p, false);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return impl_->searchPaths;
}

bool FileUtils::mountArchive(const std::string& name, const std::string& password, bool readIntoMemory)
{
    std::string path;
    if (!name.empty() && name[0] == '/') {
        if (!posixfile::isRegularFile(name))
            return false;
        path = name;
    } else {
        std::string rel;
        if (!normaliseRelative(name, rel))
            return false;
        path = impl_->findLoose(rel);
        if (path.empty())
            return false;
    }

    // The new archive is opened before the old one is touched, so a failed remount leaves the
    // existing mount working.
    std::unique_ptr<ZipArchive> archive = openZipArchive(path, password, readIntoMemory);
    if (!archive)
        return false;

    for (auto& a : impl_->archives) {
        if (a->path == path) {
            // Remounting the same path replaces the archive in its old slot, which preserves its
            // place in the lookup order.
            a = std::move(archive);
            return true;
        }
    }
    impl_->archives.push_back(std::move(archive));
    return true;
}

void FileUtils::unmountAll()
{
    impl_->archives.clear();
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    // C file functions stop at a NUL character, so a name containing one would refer to a
    // different file than the string says.
    if (name.empty() || name.find('\0') != std::string::npos)
        return "";
    if (startsWith(name, kZipPrefix)) {
        const ZipArchive* a = nullptr;
        zip_uint64_t index = 0;
        std::string entry;
        if (!impl_->splitArchivePath(name, a, index, &entry))
            return "";
        // Rebuilt from the normalised entry, so different spellings of one entry give the same
        // full path.
        return kZipPrefix + a->path + "#" + entry;
    }
    if (name[0] == '/')
        return posixfile::isRegularFile(name) ? name : "";
    std::string rel;
    if (!normaliseRelative(name, rel))
        return "";
    return impl_->find(rel);
}

bool FileUtils::isFileExist(const std::string& name) const
{
    return !fullPathForFilename(name).empty();
}

bool FileUtils::getData(const std::string& nameOrFullPath, std::vector<unsigned char>& out) const
{
    // Cleared first, so a name that cannot be resolved leaves no old content behind.
    out.clear();
    std::string full = fullPathForFilename(nameOrFullPath);
    if (full.empty())
        return false;
    if (startsWith(full, kZipPrefix)) {
        const ZipArchive* a = nullptr;
        zip_uint64_t index = 0;
        return impl_->splitArchivePath(full, a, index) && readZipEntry(*a, index, out);
    }
    return posixfile::readRegularFile(full, out, kMaxLooseFileBytes) == posixfile::ReadResult::Ok;
}

std::string FileUtils::getStringFromFile(const std::string& nameOrFullPath) const
{
    std::vector<unsigned char> bytes;
    // An unreadable file and an empty one both give "", so callers that need the difference should
    // use getData.
    if (!getData(nameOrFullPath, bytes))
        return "";
    return std::string(bytes.begin(), bytes.end());
}

// Writes a temporary file and renames it over the target, so readers see either the old content or
// the complete new content. The folder must already exist.
bool FileUtils::writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // fills in the X characters in place, hence the writable buffer below.
    std::string tmpl = path + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    const std::string tmp(name.data());

    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may accept fewer bytes than asked, so done tracks progress: if 4096 of 10000 bytes
        // are taken, the next call offers the remaining 5904. An interrupted call is repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR)
                ok = false;
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target name
    // pointing at incomplete content.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // The descriptor is closed even after an earlier error, and a close error also prevents the
    // rename.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Makes the rename itself durable. Some file systems cannot sync a folder; the data is
    // in place either way, so that is not a failure.
    int dirFd = ::open(posixfile::parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool FileUtils::createDirectories(const std::string& dir)
{
    if (dir.empty() || dir.find('\0') != std::string::npos)
        return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories returns false when the folder already exists, so success is judged by
    // whether a folder is there afterwards.
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace engine
