/*
 * Reads a whole file into memory under a size cap and answers simple questions about paths. The
 * read opens the path first and then checks type and size on the open descriptor, so the checks
 * apply to the very file that is read. On any result other than Ok the output is left empty.
 */
#include "services/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::posixfile {

ReadResult readRegularFile(const std::string& path, std::vector<unsigned char>& out, std::size_t maxBytes)
{
    out.clear();
    // c_str() would stop at an embedded NUL and name a different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos)
        return ReadResult::Absent;
    // O_NONBLOCK so that a FIFO planted under the name cannot hang the game.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Absent : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::Failed;
    }
    out.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        // The size test above only covers the moment of fstat: with a cap of 100 and 90 bytes
        // held, a chunk of 20 fails here.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {  // grew while we read
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

bool pathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling symlink counts as existing here but not in
    // isRegularFile().
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string parentFolder(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace engine::posixfile
