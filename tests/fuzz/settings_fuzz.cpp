// Arbitrary bytes as the settings file: loading and typed reads must never crash, and the
// store must still write and read back what the game sets afterwards.
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const std::string& dataDir()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string* dir = new std::string([] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            std::abort();
        std::string d = buf.data();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dataDir(), ec);
        });
        return d;
    }());
    return *dir;
}

void clearFolder(const std::string& dir)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
}

const char* const kKeys[] = {"help_on", "sfx_on", "level_1", "step_24", "size_3", "played_count",
                             "player_avator", "player_id", "player_name", "", "a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = dataDir();
    clearFolder(dir);
    {
        FILE* f = std::fopen((dir + "/settings.json").c_str(), "wb");
        if (!f)
            std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size)
            std::abort();
        std::fclose(f);
    }
    engine::UserDefault::destroyInstance();
    engine::FileUtils::getInstance()->setWritablePath(dir);
    engine::UserDefault* ud = engine::UserDefault::getInstance();

    for (const char* key : kKeys) {
        (void)ud->getBoolForKey(key, true);
        (void)ud->getIntegerForKey(key, -1);
        (void)ud->getFloatForKey(key, 0.5f);
        (void)ud->getStringForKey(key, "default");
    }
    // Whatever was loaded is written again together with a new value.
    ud->setIntegerForKey("fuzz_marker", 1234);
    ud->setStringForKey("fuzz_text", std::string(reinterpret_cast<const char*>(data), size > 64 ? 64 : size));
    if (!ud->flush())
        std::abort();
    engine::UserDefault::destroyInstance();
    ud = engine::UserDefault::getInstance();
    if (ud->getIntegerForKey("fuzz_marker", 0) != 1234)
        std::abort();
    engine::UserDefault::destroyInstance();
    return 0;
}
