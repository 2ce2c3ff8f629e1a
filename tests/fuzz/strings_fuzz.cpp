// String tables from outside: any bytes as a table file, every parsed value looked up and
// then used as a format the way the screens use table texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/locale/SafeFormat.h"
#include "game/locale/xnExtstrMini.h"

namespace {

const char* const kKeys[] = {"levellabel", "bestmove", "wonmsg", "finishmsg1", "player_exit",
                             "helptext1", "a", "A", "", " ;c", "k", "ab"};

void UseAsFormat(const std::string& text) {
    FormatInt(text, -2147483647 - 1);
    FormatInt2(text, 24, 33, 255);
    FormatStr(text, "%n%s%d", 1023);
    FormatStr(text, std::string(300, 'x'));
    CutUtf8(text, text.size() / 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    xnExtstrMini* table = xnExtstrMini::ImportFromMemory(data, static_cast<int>(size));
    for (const char* key : kKeys) {
        const char* value = table->GetString(key);
        if (value != key) UseAsFormat(value);
    }
    // The first line as a key: a lookup of bytes the table has seen.
    std::string first(reinterpret_cast<const char*>(data), size);
    first = first.substr(0, first.find_first_of("=\n"));
    UseAsFormat(table->GetString(first.c_str()));
    table->Free();
    UseAsFormat(first);
    return 0;
}
