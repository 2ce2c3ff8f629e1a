/*
 * Rebuilds a relative name from its slash-separated parts, so that different spellings of one name
 * give the same key.
 */
#include "services/ResourceName.h"

namespace engine::resourcename {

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
        // After the last part this is in.size() + 1, which ends the loop.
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

}  // namespace engine::resourcename
