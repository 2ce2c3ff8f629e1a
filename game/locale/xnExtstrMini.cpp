#include "game/locale/xnExtstrMini.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/FileUtils.h"

namespace {

// Spare zero bytes after the copied file, so the last line is always terminated.
constexpr size_t kSpareBytes = 10;

inline unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Cuts the next LF-separated piece out of *cursor, skipping runs of LF, and advances the
// cursor past it. Null at the end of the text. Same pieces as strtok(text, "\n") would
// give, without its hidden state.
char* NextLine(char** cursor) {
    char* p = *cursor;
    while (*p == '\n') ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* line = p;
    while (*p != '\0' && *p != '\n') ++p;
    if (*p == '\n') *p++ = '\0';
    *cursor = p;
    return line;
}

// Turns every "/n" and "\n" into one LF byte. A single pass with separate read and write
// positions gives the same text as shifting the rest of the line left after each escape,
// without the quadratic cost on long lines.
void ReplaceLineBreakEscapes(char* line) {
    char* r = line;
    char* w = line;
    while (*r != '\0') {
        if ((r[0] == '/' || r[0] == '\\') && r[1] == 'n') {
            *w++ = '\n';
            r += 2;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
}

}  // namespace

StringData::StringData(char* line) {
    char* eq = std::strchr(line, '=');
    if (eq == nullptr) return;
    *eq = '\0';
    key = line;
    value = eq + 1;
    if (*value == '"') ++value;
    size_t n = std::strlen(value);
    if (n > 0 && value[n - 1] == '"') value[n - 1] = '\0';
}

bool char_cmp::operator()(const char* a, const char* b) const {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        unsigned char cx = AsciiLower(*x);
        unsigned char cy = AsciiLower(*y);
        if (cx != cy) return cx < cy;
        if (cx == '\0') return false;
    }
}

xnExtstrMini* xnExtstrMini::Import(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return nullptr;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(fileName);
    if (fullPath.empty()) return nullptr;
    std::vector<unsigned char> bytes;
    if (!files->getData(fullPath, bytes)) return nullptr;
    // The table keeps its size in an int; anything near that is no string table.
    if (bytes.size() > static_cast<size_t>(INT_MAX) - kSpareBytes) return nullptr;
    return ImportFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

xnExtstrMini* xnExtstrMini::ImportFromMemory(const void* data, int size) {
    xnExtstrMini* table = new xnExtstrMini();
    if (size < 0 || (data == nullptr && size > 0)) size = 0;
    table->m_buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size) + kSpareBytes, 1));
    if (table->m_buffer == nullptr) return table;  // out of memory: an empty table
    if (size > 0) std::memcpy(table->m_buffer, data, static_cast<size_t>(size));
    table->Parse();
    return table;
}

void xnExtstrMini::Parse() {
    char* cursor = m_buffer;
    while (char* line = NextLine(&cursor)) {
        ReplaceLineBreakEscapes(line);
        if (line[0] == ';') continue;
        if (std::strlen(line) < 3) continue;
        StringData entry(line);
        if (entry.key == nullptr) continue;
        m_map.emplace(entry.key, entry.value);  // keeps the first definition of a key
    }
}

const char* xnExtstrMini::GetString(const char* key) const {
    if (key == nullptr) return "";
    auto it = m_map.lower_bound(key);
    if (it != m_map.end() && !m_map.key_comp()(key, it->first)) return it->second;
    return key;
}

void xnExtstrMini::Free() { delete this; }

xnExtstrMini::~xnExtstrMini() {
    m_map.clear();
    std::free(m_buffer);
}
