/*
 * Keeps settings as a JSON object in memory and saves them to one file in the writable folder. The
 * shared instance loads that file on first use; getters then answer from memory and fall back to
 * the caller's default when a key is missing or holds an unsuitable type. Setters store only a
 * changed value and mark the object dirty, and the settings file is written by flush(), which
 * destroyInstance() also calls. A file that does not hold a readable JSON object is moved aside,
 * and if it cannot be moved, flush() refuses to write over it.
 */
#include "engine/UserDefault.h"

#include "engine/FileUtils.h"
#include "services/PosixFile.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

using json = nlohmann::json;

const char kFileName[] = "settings.json";
// A real settings file is a few kilobytes; anything this large is not ours.
constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;

// Reset to null by destroyInstance(), so a later getInstance() loads the file afresh.
UserDefault* g_userDefault = nullptr;

// Temporary files of writes that a crash interrupted ("settings.json.tmpXXXXXX").
void removeStaleTemporaries(const std::string& dir)
{
    // The error_code overloads report failure instead of throwing, so a folder that cannot be
    // listed just ends the loop.
    std::error_code ec;
    const std::string prefix = std::string(kFileName) + ".tmp";
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Exactly six characters must follow the prefix, so longer or shorter names that merely
        // begin alike are kept.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            if (it->is_regular_file(ignored))
                std::filesystem::remove(it->path(), ignored);
        }
    }
}

// Moves an unusable settings file out of the way under a name that is not taken yet.
bool moveAside(const std::string& path)
{
    // The stamp counts seconds, so a second file set aside within the same second gets the suffix
    // "-2".
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 1; n < 1000; ++n) {
        std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        if (posixfile::pathExists(target))
            continue;
        std::error_code ec;
        std::filesystem::rename(path, target, ec);
        // Only the first free name is tried; if the rename to it fails, the answer is false.
        return !ec;
    }
    return false;
}

bool asInt(const json& v, int& out)
{
    // Unsigned comes first because is_number_integer() is true for unsigned values too, and
    // reading 18446744073709551615 as int64 would give -1 and pass the range test.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX))
            return false;
        out = static_cast<int>(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if (s < INT_MIN || s > INT_MAX)
            return false;
        out = static_cast<int>(s);
        return true;
    }
    return false;
}

bool asFloat(const json& v, float& out)
{
    // A JSON integer such as 3 is not taken as a float. setFloatForKey() stores a double, which is
    // written as 3.0 and so comes back as a float.
    if (!v.is_number_float())
        return false;
    double d = v.get<double>();
    // Converting a double beyond the float range is undefined behaviour, so it is refused before
    // the cast.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace

struct UserDefault::Impl {
    std::string path;
    json values = json::object();
    bool dirty = false;
    bool writeBlocked = false;  // an unusable file is still in the way

    void load()
    {
        const std::string& dir = FileUtils::getInstance()->getWritablePath();
        // No separator is added, so the writable path has to end with its own slash.
        path = dir + kFileName;
        removeStaleTemporaries(dir);
        std::vector<unsigned char> bytes;
        switch (posixfile::readRegularFile(path, bytes, kMaxFileBytes)) {
        case posixfile::ReadResult::Absent:
            return;
        case posixfile::ReadResult::Ok: {
            // With the last argument false, bad JSON gives a discarded value instead of an
            // exception.
            json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (!parsed.is_discarded() && parsed.is_object()) {
                values = std::move(parsed);
                return;
            }
            break;
        }
        case posixfile::ReadResult::Failed:
            break;
        }
        // A failed move blocks writing only if something is still at the path; if the file has
        // vanished meanwhile, there is nothing to protect.
        writeBlocked = !moveAside(path) && posixfile::pathExists(path);
    }

    const json* find(const char* key) const
    {
        if (!key)
            return nullptr;
        auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }

    void store(const char* key, json value)
    {
        values[key] = std::move(value);
        dirty = true;
    }
};

UserDefault* UserDefault::getInstance()
{
    if (!g_userDefault) {
        g_userDefault = new UserDefault();
        g_userDefault->impl_->load();
    }
    return g_userDefault;
}

void UserDefault::destroyInstance()
{
    if (g_userDefault)
        g_userDefault->flush();
    delete g_userDefault;
    g_userDefault = nullptr;
}

UserDefault::UserDefault() : impl_(std::make_unique<Impl>()) {}
UserDefault::~UserDefault() = default;

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    const json* v = impl_->find(key);
    return v && v->is_boolean() ? v->get<bool>() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    const json* v = impl_->find(key);
    int out = defaultValue;
    return v && asInt(*v, out) ? out : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    const json* v = impl_->find(key);
    float out = defaultValue;
    return v && asFloat(*v, out) ? out : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    const json* v = impl_->find(key);
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
        return;
    const json* v = impl_->find(key);
    // A value of another type counts as different and is replaced. Storing an equal value leaves
    // dirty alone, so flush() has nothing to do.
    if (!(v && v->is_boolean() && v->get<bool>() == value))
        impl_->store(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (!key)
        return;
    const json* v = impl_->find(key);
    int old = 0;
    if (!(v && asInt(*v, old) && old == value))
        impl_->store(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    // JSON has no NaN or infinity; they would be written as null, which getFloatForKey() does not
    // accept.
    if (!key || !std::isfinite(value))
        return;
    const json* v = impl_->find(key);
    // Every float fits a double exactly, so this comparison needs no tolerance, even for 0.1f.
    if (!(v && v->is_number_float() && v->get<double>() == static_cast<double>(value)))
        impl_->store(key, static_cast<double>(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (!key)
        return;
    const json* v = impl_->find(key);
    if (!(v && v->is_string() && v->get_ref<const std::string&>() == value))
        impl_->store(key, value);
}

void UserDefault::deleteValueForKey(const char* key)
{
    if (key && impl_->values.erase(key) > 0)
        impl_->dirty = true;
}

bool UserDefault::isDirty() const
{
    return impl_->dirty;
}

bool UserDefault::flush()
{
    if (!impl_->dirty)
        return true;
    // dirty stays set, and the changes live on in memory only.
    if (impl_->writeBlocked)
        return false;
    FileUtils::createDirectories(posixfile::parentFolder(impl_->path));
    // The replace handler puts U+FFFD for invalid UTF-8 in a stored string, where the default
    // handler would throw and nothing would be saved.
    std::string text = impl_->values.dump(2, ' ', false, json::error_handler_t::replace);
    // dirty is cleared only after a successful write, so a later flush() tries again.
    if (!FileUtils::writeFileAtomically(impl_->path, text))
        return false;
    impl_->dirty = false;
    return true;
}

std::string UserDefault::getFilePath() const
{
    return impl_->path;
}

}  // namespace engine
