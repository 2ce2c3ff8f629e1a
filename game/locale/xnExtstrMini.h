#pragma once
// Reader of the game's string-table files: lines of key=value, one file per language.
//
// The format is fixed by the files we ship and by old tables in the field, quirks included:
// lines end at LF only (a CR stays in the value), "/n" and "\n" become line breaks, a line
// starting with ';' is a comment, lines shorter than 3 bytes or without '=' are ignored,
// one leading and one trailing double quote are dropped from the value, keys compare
// case-insensitively and the first definition of a key wins. A zero byte ends the table,
// as it ends the text that the line splitter walks.
#include <cstddef>
#include <map>

// One parsed line. Cuts the line buffer in place (a zero over the '=' and over a closing
// quote); owns nothing. key is null when the line has no '='.
struct StringData {
    char* key = nullptr;
    char* value = nullptr;

    explicit StringData(char* line);
};

// Case-insensitive ASCII order of keys (the order of strcasecmp).
struct char_cmp {
    bool operator()(const char* a, const char* b) const;
};

class xnExtstrMini {
public:
    // Resolves fileName through the engine's file search (search paths and mounted
    // archives) and parses the whole file. Null when the file cannot be found or read.
    static xnExtstrMini* Import(const char* fileName);

    // Copies size bytes and parses them. Never null; a negative size or null data gives an
    // empty table.
    static xnExtstrMini* ImportFromMemory(const void* data, int size);

    // The value stored under key, or key itself when there is none. The value lives as
    // long as the table.
    const char* GetString(const char* key) const;

    // Number of distinct keys.
    std::size_t Count() const { return m_map.size(); }

    // Frees the map, the buffer and the table itself.
    void Free();

private:
    xnExtstrMini() = default;
    ~xnExtstrMini();
    xnExtstrMini(const xnExtstrMini&) = delete;
    xnExtstrMini& operator=(const xnExtstrMini&) = delete;

    void Parse();

    std::map<const char*, const char*, char_cmp> m_map;
    char* m_buffer = nullptr;
};
