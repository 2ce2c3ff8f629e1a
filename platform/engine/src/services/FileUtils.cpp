#include "engine/FileUtils.h"

#include "services/PosixFile.h"

#include <SDL.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace engine {

namespace {

// Bounds on what one read may claim, so a damaged size field cannot make us allocate wildly.
constexpr std::size_t kMaxLooseFileBytes = std::size_t(1) << 30;
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t(1) << 28;

const char kZipPrefix[] = "zip:";

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Lexical normal form of a relative name ("./a//b/" -> "a/b"). False for names that are
// empty after normalising or that contain ".." or NUL.
bool normaliseRelative(const std::string& in, std::string& out)
{
    out.clear();
    if (in.find('\0') != std::string::npos)
        return false;
    std::size_t pos = 0;
    while (pos <= in.size()) {
        std::size_t end = in.find('/', pos);
        if (end == std::string::npos)
            end = in.size();
        std::string part = in.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        if (!out.empty())
            out += '/';
        out += part;
    }
    return !out.empty();
}

std::string stripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

struct Archive {
    std::string path;                  // as opened; part of the entries' full paths
    std::string password;
    std::vector<unsigned char> memory; // backing store of an in-memory mount
    zip_t* zip = nullptr;
    std::unordered_map<std::string, zip_uint64_t> entries;  // normalised name -> index

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

bool isEncrypted(const zip_stat_t& st)
{
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

// Reads one entry in full. Reading to the end is what makes libzip compare the CRC (and,
// for AES, the authentication code), so a wrong password or damaged data fails here.
bool readEntry(const Archive& a, zip_uint64_t index, std::vector<unsigned char>& out)
{
    out.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(a.zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes)
        return false;
    zip_file_t* f = nullptr;
    if (isEncrypted(st)) {
        if (a.password.empty() || !zip_encryption_method_supported(st.encryption_method, 0))
            return false;
        f = zip_fopen_index_encrypted(a.zip, index, 0, a.password.c_str());
    } else {
        f = zip_fopen_index(a.zip, index, 0);
    }
    if (!f)
        return false;
    out.resize(static_cast<std::size_t>(st.size));
    std::size_t got = 0;
    bool ok = true;
    while (got < out.size()) {
        zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (ok) {
        unsigned char extra;
        ok = zip_fread(f, &extra, 1) == 0;  // end of data: CRC checked, no bytes beyond the size
    }
    if (zip_fclose(f) != 0)
        ok = false;
    if (!ok)
        out.clear();
    return ok;
}

}  // namespace

struct FileUtils::Impl {
    std::string resourceRoot;
    mutable std::string writablePath;
    std::vector<std::string> searchPaths{""};
    std::vector<std::unique_ptr<Archive>> archives;

    // Normal form of a search path, or false when it must not be used.
    static bool normaliseSearchPath(const std::string& in, std::string& out)
    {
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
        if (resourceRoot.empty())
            return rel;
        if (resourceRoot == "/")
            return "/" + rel;
        return resourceRoot + "/" + rel;
    }

    // Where a search path puts a relative name on disk.
    std::string looseCandidate(const std::string& sp, const std::string& rel) const
    {
        if (!sp.empty() && sp[0] == '/')
            return (sp == "/" ? "" : sp) + "/" + rel;
        return underRoot(sp.empty() ? rel : sp + "/" + rel);
    }

    // The loose file for a relative name, through the search paths; "" when none.
    std::string findLoose(const std::string& rel) const
    {
        for (const auto& sp : searchPaths) {
            std::string candidate = looseCandidate(sp, rel);
            if (posixfile::isRegularFile(candidate))
                return candidate;
        }
        return "";
    }

    std::string find(const std::string& rel) const
    {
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
    bool splitArchivePath(const std::string& full, const Archive*& archive, zip_uint64_t& index,
                          std::string* entryName = nullptr) const
    {
        for (const auto& a : archives) {
            std::string prefix = kZipPrefix + a->path + "#";
            if (full.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string entry;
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
    if (!dir.empty() && dir.back() != '/')
        impl_->writablePath += '/';
}

const std::string& FileUtils::getWritablePath() const
{
    if (impl_->writablePath.empty()) {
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
    if (!Impl::normaliseSearchPath(path, p) || p.empty())
        return;
    auto& sp = impl_->searchPaths;
    if (std::find(sp.begin(), sp.end(), p) != sp.end())
        return;
    if (front)
        sp.insert(sp.begin() + 1, p);  // the root stays first
    else
        sp.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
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

    auto archive = std::make_unique<Archive>();
    archive->path = path;
    archive->password = password;
    zip_error_t error;
    zip_error_init(&error);
    if (readIntoMemory) {
        if (posixfile::readRegularFile(path, archive->memory, kMaxLooseFileBytes) != posixfile::ReadResult::Ok ||
            archive->memory.empty())
            return false;
        zip_source_t* src = zip_source_buffer_create(archive->memory.data(), archive->memory.size(), 0, &error);
        if (src) {
            archive->zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!archive->zip)
                zip_source_free(src);
        }
    } else {
        int code = 0;
        archive->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    }
    zip_error_fini(&error);
    if (!archive->zip)
        return false;
    if (!password.empty())
        zip_set_default_password(archive->zip, password.c_str());

    // Index the files and pick the entry that proves the archive (and its password) good:
    // the smallest encrypted one, or else the smallest of all.
    zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    zip_int64_t probe = -1;
    bool probeEncrypted = false;
    zip_uint64_t probeSize = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        std::string entryName = st.name;
        if (entryName.empty() || entryName.back() == '/')
            continue;  // folder entries
        std::string key;
        if (!normaliseRelative(entryName, key))
            continue;  // an entry that climbs out is never reachable
        archive->entries.emplace(key, static_cast<zip_uint64_t>(i));
        bool enc = isEncrypted(st);
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : ~zip_uint64_t(0);
        if (probe < 0 || (enc && !probeEncrypted) || (enc == probeEncrypted && size < probeSize)) {
            probe = i;
            probeEncrypted = enc;
            probeSize = size;
        }
    }
    if (probe >= 0) {
        std::vector<unsigned char> bytes;
        if (!readEntry(*archive, static_cast<zip_uint64_t>(probe), bytes))
            return false;
    }

    for (auto& a : impl_->archives) {
        if (a->path == path) {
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
    if (name.empty() || name.find('\0') != std::string::npos)
        return "";
    if (startsWith(name, kZipPrefix)) {
        const Archive* a = nullptr;
        zip_uint64_t index = 0;
        std::string entry;
        if (!impl_->splitArchivePath(name, a, index, &entry))
            return "";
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
    out.clear();
    std::string full = fullPathForFilename(nameOrFullPath);
    if (full.empty())
        return false;
    if (startsWith(full, kZipPrefix)) {
        const Archive* a = nullptr;
        zip_uint64_t index = 0;
        return impl_->splitArchivePath(full, a, index) && readEntry(*a, index, out);
    }
    return posixfile::readRegularFile(full, out, kMaxLooseFileBytes) == posixfile::ReadResult::Ok;
}

std::string FileUtils::getStringFromFile(const std::string& nameOrFullPath) const
{
    std::vector<unsigned char> bytes;
    if (!getData(nameOrFullPath, bytes))
        return "";
    return std::string(bytes.begin(), bytes.end());
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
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
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR)
                ok = false;
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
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
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace engine
