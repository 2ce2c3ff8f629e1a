/*
 * Opens a zip archive through libzip, maps normalised entry names to entry indexes, and reads
 * entries in full. If the index holds any file, openZipArchive() reads one probe entry through
 * readZipEntry() before handing the archive out, so a wrong password or damage in that entry
 * already shows at opening.
 */
#include "services/ZipArchive.h"

#include "services/PosixFile.h"
#include "services/ResourceName.h"

namespace engine {

namespace {

// Bounds on what one read may claim, so a damaged size field cannot make us allocate wildly.
constexpr std::size_t kMaxArchiveBytes = std::size_t(1) << 30;
// 256 MiB, compared with the uncompressed size an entry claims before its buffer is allocated.
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t(1) << 28;

bool isEncrypted(const zip_stat_t& st)
{
    // The valid bits tell which fields libzip filled in; without this bit encryption_method means
    // nothing.
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

}  // namespace

ZipArchive::~ZipArchive()
{
    // zip_discard() closes without writing anything. Members are destroyed after this body, so
    // memory outlives the zip handle that reads from it.
    if (zip)
        zip_discard(zip);
}

bool readZipEntry(const ZipArchive& a, zip_uint64_t index, std::vector<unsigned char>& out)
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
        // Zero here means the data ended before the stated size, which is as bad as a read error.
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

std::unique_ptr<ZipArchive> openZipArchive(const std::string& path, const std::string& password,
                                           bool readIntoMemory)
{
    auto archive = std::make_unique<ZipArchive>();
    archive->path = path;
    archive->password = password;
    zip_error_t error;
    zip_error_init(&error);
    if (readIntoMemory) {
        if (posixfile::readRegularFile(path, archive->memory, kMaxArchiveBytes) != posixfile::ReadResult::Ok ||
            archive->memory.empty())
            return nullptr;
        // The 0 leaves the buffer with archive->memory, which must therefore not be resized or
        // freed while the zip is open.
        zip_source_t* src = zip_source_buffer_create(archive->memory.data(), archive->memory.size(), 0, &error);
        if (src) {
            archive->zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            // A successful open takes over the source; only after a failure is it still ours to
            // free.
            if (!archive->zip)
                zip_source_free(src);
        }
    } else {
        int code = 0;
        archive->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    }
    zip_error_fini(&error);
    if (!archive->zip)
        return nullptr;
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
        if (!resourcename::normaliseRelative(entryName, key))
            continue;  // an entry that climbs out is never reachable
        // emplace() keeps the first entry when two names share a normal form, such as "a/b" and
        // "a//b".
        archive->entries.emplace(key, static_cast<zip_uint64_t>(i));
        bool enc = isEncrypted(st);
        // An unknown size counts as the largest, so an entry of known size is preferred as the
        // probe.
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : ~zip_uint64_t(0);
        // Encrypted beats plain, then smaller beats larger: plain 10, encrypted 500, encrypted
        // 200, plain 5 ends with the encrypted 200.
        if (probe < 0 || (enc && !probeEncrypted) || (enc == probeEncrypted && size < probeSize)) {
            probe = i;
            probeEncrypted = enc;
            probeSize = size;
        }
    }
    if (probe >= 0) {
        std::vector<unsigned char> bytes;
        if (!readZipEntry(*archive, static_cast<zip_uint64_t>(probe), bytes))
            return nullptr;
    }
    return archive;
}

}  // namespace engine
