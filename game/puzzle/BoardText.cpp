#include "game/puzzle/BoardText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "game/data/FastJson.h"

namespace board {

namespace {

// --- writing ------------------------------------------------------------------------------

// Decimal keys 0..19 in the byte order of their text, the order the game's JSON writer puts
// its members in: "0", "1", "10" ... "19", "2" ... "9".
constexpr int kKeyOrder[flood::kMaxSide] = {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 3, 4, 5, 6, 7, 8, 9};

template <size_t N>
char* PutText(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// A key of 0..19 in quotes.
char* PutKey(char* out, int n) {
    *out++ = '"';
    if (n >= 10) *out++ = '1';
    *out++ = static_cast<char>('0' + n % 10);
    *out++ = '"';
    return out;
}

// Any int, as printf's %lld writes it.
char* PutNumber(char* out, long long value) {
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// --- reading ------------------------------------------------------------------------------

// A JSON reader for exactly what the board needs, with the acceptance of the general parser
// the game used before (nlohmann::json with exceptions off, no comments): the whole text must
// be one JSON value (a UTF-8 byte order mark may lead; a NUL byte where a token could start
// ends the text), strings must be valid UTF-8 with valid escapes, and of members that appear
// twice the last one counts. Nothing is kept but the members the board reads.
class Reader {
public:
    Reader(const char* text, size_t length)
        : p_(reinterpret_cast<const unsigned char*>(text)), end_(p_ + length) {}

    // Reads the top-level object; false when the text is not one. `rows` gets every row's
    // columns 0..19 (0 for anything that is no colour), width and height their value when it
    // is an integer in 1..20 and 0 otherwise.
    bool ReadBoard(int (&rows)[flood::kMaxSide][flood::kMaxSide], int& width, int& height);

private:
    enum class Key { Width, Height, Number, Other };

    int Peek() const { return p_ < end_ ? *p_ : -1; }
    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // After white space: the next byte, or -1 at the end of the text (a NUL ends it too).
    int NextToken() {
        SkipSpace();
        const int c = Peek();
        return c == 0 ? -1 : c;
    }
    bool Expect(char c) {
        if (NextToken() != c) return false;
        ++p_;
        return true;
    }

    bool ScanString(unsigned char* out, size_t capacity, size_t& length);
    bool ScanKey(Key& key, int& number);
    bool ScanNumber(bool& integer, bool& negative, unsigned long long& magnitude);
    bool ScanLiteral(const char* word);
    bool SkipValue();
    // A value that counts only as an integer in lo..hi; anything else reads as 0.
    bool ReadInteger(int lo, int hi, int& value);
    bool ReadRow(int (&row)[flood::kMaxSide]);

    const unsigned char* p_;
    const unsigned char* end_;
};

// The digits of 2^1024 - 2^970: a double rounds every decimal from there up to infinity.
constexpr char kInfinityDigits[] =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276"
    "47509466490179775872070963302864166928879109465555478519404026306574886715058"
    "20681908902000708383676273854845817711531764475730270069855571366959622842914"
    "81986083493647529271907416844436551070434271155969950809304288017790417449779"
    "2";

// Whether whole.fraction x 10^exponent (digits only, no sign) lies at or above that decimal.
bool ReachesInfinity(const unsigned char* whole, const unsigned char* wholeEnd, const unsigned char* fraction,
                     const unsigned char* fractionEnd, long long exponent) {
    // The first digit that is not 0, and the power of ten it stands at.
    long long power;
    const unsigned char* p = whole;
    while (p < wholeEnd && *p == '0') ++p;
    bool inWhole = p < wholeEnd;
    if (inWhole) {
        power = (wholeEnd - p) - 1 + exponent;
    } else {
        p = fraction;
        while (p < fractionEnd && *p == '0') ++p;
        if (p == fractionEnd) return false;  // zero
        power = -(p - fraction) - 1 + exponent;
    }
    constexpr long long kTopPower = sizeof kInfinityDigits - 2;  // 308
    if (power != kTopPower) return power > kTopPower;
    for (size_t k = 0; k + 1 < sizeof kInfinityDigits; ++k) {
        if (inWhole && p == wholeEnd) {
            inWhole = false;
            p = fraction;
        }
        const char d = (inWhole || p < fractionEnd) ? static_cast<char>(*p++) : '0';
        if (d != kInfinityDigits[k]) return d > kInfinityDigits[k];
    }
    return true;  // its first digits are those of the bound: the rest can only add
}

bool IsHex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Decodes the string at p_ (on its opening quote). Up to `capacity` decoded bytes go to `out`;
// `length` is the decoded length, capacity + 1 once it no longer fits.
bool Reader::ScanString(unsigned char* out, size_t capacity, size_t& length) {
    length = 0;
    auto put = [&](unsigned c) {
        if (length < capacity) out[length] = static_cast<unsigned char>(c);
        if (length <= capacity) ++length;
    };
    auto hex4 = [&](unsigned& value) {
        if (end_ - p_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!IsHex(p_[i])) return false;
            value = value * 16 + static_cast<unsigned>(HexValue(p_[i]));
        }
        p_ += 4;
        return true;
    };
    // The bytes after a lead byte: the first in [lo, hi], the rest continuation bytes.
    auto tail = [&](int count, unsigned lo, unsigned hi) {
        if (end_ - p_ < count) return false;
        if (p_[0] < lo || p_[0] > hi) return false;
        for (int i = 1; i < count; ++i)
            if (p_[i] < 0x80 || p_[i] > 0xBF) return false;
        for (int i = 0; i < count; ++i) put(p_[i]);
        p_ += count;
        return true;
    };
    ++p_;  // the opening quote
    for (;;) {
        if (p_ >= end_) return false;
        const unsigned c = *p_++;
        if (c == '"') return true;
        if (c < 0x20) return false;
        if (c < 0x80) {
            if (c != '\\') {
                put(c);
                continue;
            }
            if (p_ >= end_) return false;
            const unsigned e = *p_++;
            switch (e) {
                case '"': put('"'); break;
                case '\\': put('\\'); break;
                case '/': put('/'); break;
                case 'b': put('\b'); break;
                case 'f': put('\f'); break;
                case 'n': put('\n'); break;
                case 'r': put('\r'); break;
                case 't': put('\t'); break;
                case 'u': {
                    unsigned code = 0;
                    if (!hex4(code)) return false;
                    if (code >= 0xDC00 && code <= 0xDFFF) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned low = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (code < 0x80) {
                        put(code);
                    } else if (code < 0x800) {
                        put(0xC0 | (code >> 6));
                        put(0x80 | (code & 0x3F));
                    } else if (code < 0x10000) {
                        put(0xE0 | (code >> 12));
                        put(0x80 | ((code >> 6) & 0x3F));
                        put(0x80 | (code & 0x3F));
                    } else {
                        put(0xF0 | (code >> 18));
                        put(0x80 | ((code >> 12) & 0x3F));
                        put(0x80 | ((code >> 6) & 0x3F));
                        put(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: return false;
            }
            continue;
        }
        put(c);
        bool ok;
        if (c >= 0xC2 && c <= 0xDF) ok = tail(1, 0x80, 0xBF);
        else if (c == 0xE0) ok = tail(2, 0xA0, 0xBF);
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) ok = tail(2, 0x80, 0xBF);
        else if (c == 0xED) ok = tail(2, 0x80, 0x9F);
        else if (c == 0xF0) ok = tail(3, 0x90, 0xBF);
        else if (c >= 0xF1 && c <= 0xF3) ok = tail(3, 0x80, 0xBF);
        else if (c == 0xF4) ok = tail(3, 0x80, 0x8F);
        else ok = false;
        if (!ok) return false;
    }
}

// A member name: "width", "height", a number key as the writer makes them ("0" ... "19", no
// leading zero) or anything else. Escaped names count by what they decode to.
bool Reader::ScanKey(Key& key, int& number) {
    unsigned char name[6];
    size_t length = 0;
    if (!ScanString(name, sizeof name, length)) return false;
    key = Key::Other;
    if (length == 5 && std::memcmp(name, "width", 5) == 0) {
        key = Key::Width;
    } else if (length == 6 && std::memcmp(name, "height", 6) == 0) {
        key = Key::Height;
    } else if (length == 1 && name[0] >= '0' && name[0] <= '9') {
        key = Key::Number;
        number = name[0] - '0';
    } else if (length == 2 && name[0] == '1' && name[1] >= '0' && name[1] <= '9') {
        key = Key::Number;
        number = 10 + (name[1] - '0');
    }
    return true;
}

// A JSON number at p_. `integer`: no fraction and no exponent; `magnitude` saturates. A
// number too large for a double (the parser before read every number that is no 64-bit
// integer as one) makes the text no JSON.
bool Reader::ScanNumber(bool& integer, bool& negative, unsigned long long& magnitude) {
    auto digit = [&]() { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
    integer = true;
    negative = false;
    magnitude = 0;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    if (!digit()) return false;
    const unsigned char* const whole = p_;
    if (*p_ == '0') {
        ++p_;
    } else {
        constexpr unsigned long long kSaturated = 1ull << 62;
        while (digit()) {
            magnitude = magnitude >= kSaturated / 10 ? kSaturated : magnitude * 10 + (*p_ - '0');
            ++p_;
        }
    }
    const unsigned char* const wholeEnd = p_;
    const unsigned char *fraction = p_, *fractionEnd = p_;
    long long exponent = 0;
    if (p_ < end_ && *p_ == '.') {
        integer = false;
        ++p_;
        if (!digit()) return false;
        fraction = p_;
        while (digit()) ++p_;
        fractionEnd = p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        integer = false;
        ++p_;
        bool down = false;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) down = *p_++ == '-';
        if (!digit()) return false;
        while (digit()) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p_ - '0');
            ++p_;
        }
        if (down) exponent = -exponent;
    }
    // 18 digits always fit; longer numbers and those with a fraction or exponent are
    // compared with the least decimal that rounds to infinity, 2^1024 - 2^970.
    if (integer && wholeEnd - whole <= 18) return true;
    return !ReachesInfinity(whole, wholeEnd, fraction, fractionEnd, exponent);
}

bool Reader::ScanLiteral(const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
}

// Checks one value of any kind and steps over it. Nesting is followed on a stack of its own
// (no recursion), so no depth of brackets can exhaust the call stack.
bool Reader::SkipValue() {
    std::string open;  // '{' or '[' per level
    for (;;) {
        // A value.
        int c = NextToken();
        if (c == '{' || c == '[') {
            ++p_;
            const int close = c == '{' ? '}' : ']';
            if (NextToken() == close) {
                ++p_;
            } else {
                open.push_back(static_cast<char>(c));
                if (c == '{') {
                    if (NextToken() != '"') return false;
                    size_t ignored;
                    if (!ScanString(nullptr, 0, ignored) || !Expect(':')) return false;
                }
                continue;
            }
        } else if (c == '"') {
            size_t ignored;
            if (!ScanString(nullptr, 0, ignored)) return false;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            bool integer, negative;
            unsigned long long magnitude;
            if (!ScanNumber(integer, negative, magnitude)) return false;
        } else if (c == 't') {
            if (!ScanLiteral("true")) return false;
        } else if (c == 'f') {
            if (!ScanLiteral("false")) return false;
        } else if (c == 'n') {
            if (!ScanLiteral("null")) return false;
        } else {
            return false;
        }
        // What follows a value: the end of its containers, or the next member or element.
        for (;;) {
            if (open.empty()) return true;
            c = NextToken();
            const char level = open.back();
            if (c == (level == '{' ? '}' : ']')) {
                ++p_;
                open.pop_back();
                continue;
            }
            if (c != ',') return false;
            ++p_;
            if (level == '{') {
                if (NextToken() != '"') return false;
                size_t ignored;
                if (!ScanString(nullptr, 0, ignored) || !Expect(':')) return false;
            }
            break;
        }
    }
}

bool Reader::ReadInteger(int lo, int hi, int& value) {
    value = 0;
    const int c = NextToken();
    if (c != '-' && !(c >= '0' && c <= '9')) return SkipValue();
    bool integer, negative;
    unsigned long long magnitude;
    if (!ScanNumber(integer, negative, magnitude)) return false;
    const long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (integer && v >= lo && v <= hi) value = static_cast<int>(v);
    return true;
}

// A row: every time a row's name appears its cells start again from 0, since only the last
// member of a name counts; a row that is no object leaves them 0.
bool Reader::ReadRow(int (&row)[flood::kMaxSide]) {
    for (int& cell : row) cell = 0;
    if (NextToken() != '{') return SkipValue();
    ++p_;
    if (NextToken() == '}') {
        ++p_;
        return true;
    }
    for (;;) {
        if (NextToken() != '"') return false;
        Key key;
        int column = 0;
        if (!ScanKey(key, column) || !Expect(':')) return false;
        if (key == Key::Number) {
            if (!ReadInteger(0, flood::kColourCount - 1, row[column])) return false;
        } else if (!SkipValue()) {
            return false;
        }
        const int c = NextToken();
        if (c != '}' && c != ',') return false;
        ++p_;
        if (c == '}') return true;
    }
}

bool Reader::ReadBoard(int (&rows)[flood::kMaxSide][flood::kMaxSide], int& width, int& height) {
    width = 0;
    height = 0;
    for (auto& row : rows)
        for (int& cell : row) cell = 0;
    // A byte order mark is skipped; a text that starts like one must be one.
    if (Peek() == 0xEF) {
        if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
        p_ += 3;
    }
    if (NextToken() != '{') return false;
    ++p_;
    if (NextToken() == '}') {
        ++p_;
    } else {
        for (;;) {
            if (NextToken() != '"') return false;
            Key key;
            int number = 0;
            if (!ScanKey(key, number) || !Expect(':')) return false;
            bool ok;
            switch (key) {
                case Key::Width: ok = ReadInteger(1, flood::kMaxSide, width); break;
                case Key::Height: ok = ReadInteger(1, flood::kMaxSide, height); break;
                case Key::Number: ok = ReadRow(rows[number]); break;
                default: ok = SkipValue(); break;
            }
            if (!ok) return false;
            const int c = NextToken();
            if (c == '}') {
                ++p_;
                break;
            }
            if (c != ',') return false;
            ++p_;
        }
    }
    return NextToken() == -1;
}

// The usual board text, read by simdjson with the members' rules above; false when it does
// not take the text and the reader above decides.
enum class Fast { NotTaken, NotAnObject, Object };

// The number of a member named as the writer names rows and columns, or -1.
int NumberKey(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0] - '0';
    if (name.size() == 2 && name[0] == '1' && name[1] >= '0' && name[1] <= '9') return 10 + (name[1] - '0');
    return -1;
}

Fast ReadBoardFast(const char* text, size_t length, int (&rows)[flood::kMaxSide][flood::kMaxSide], int& width,
                   int& height) {
    simdjson::dom::element root;
    if (!fastjson::Parse(text, length, root)) return Fast::NotTaken;
    simdjson::dom::object members;
    if (root.get_object().get(members)) return Fast::NotAnObject;
    width = 0;
    height = 0;
    for (auto& row : rows)
        for (int& cell : row) cell = 0;
    for (const simdjson::dom::key_value_pair member : members) {
        if (member.key == "width") {
            width = fastjson::IntegerIn(member.value, 1, flood::kMaxSide);
        } else if (member.key == "height") {
            height = fastjson::IntegerIn(member.value, 1, flood::kMaxSide);
        } else if (const int y = NumberKey(member.key); y >= 0) {
            int (&row)[flood::kMaxSide] = rows[y];
            for (int& cell : row) cell = 0;
            simdjson::dom::object cells;
            if (member.value.get_object().get(cells)) continue;
            for (const simdjson::dom::key_value_pair cell : cells)
                if (const int x = NumberKey(cell.key); x >= 0)
                    row[x] = fastjson::IntegerIn(cell.value, 0, flood::kColourCount - 1);
        }
    }
    return Fast::Object;
}

}  // namespace

std::string ExportBoard(const flood::Cells& cells, int width, int height) {
    const bool rows = flood::IsSize(width, height) && height > 0;
    // Room for the longest lines: a cell line `    "19" : -2147483648,` with its line feed is
    // 24 bytes, a row's own lines 17, the members after the rows with two such numbers 73.
    const size_t room = 80 + (rows ? static_cast<size_t>(height) * (20 + static_cast<size_t>(width) * 24) : 0);
    std::string text(room, '\0');
    char* out = &text[0];
    out = PutText(out, "{\n");
    if (rows) {
        for (int row : kKeyOrder) {
            if (row >= height) continue;
            out = PutText(out, "  ");
            out = PutKey(out, row);
            if (width == 0) {
                out = PutText(out, " : {},\n");
                continue;
            }
            out = PutText(out, " : {\n");
            bool first = true;
            for (int column : kKeyOrder) {
                if (column >= width) continue;
                if (!first) out = PutText(out, ",\n");
                first = false;
                out = PutText(out, "    ");
                out = PutKey(out, column);
                out = PutText(out, " : ");
                out = PutNumber(out, cells[row][column]);
            }
            out = PutText(out, "\n  },\n");
        }
    }
    out = PutText(out, "  \"TAG\" : \"PUZZLE\",\n  \"height\" : ");
    out = PutNumber(out, height);
    out = PutText(out, ",\n  \"width\" : ");
    out = PutNumber(out, width);
    out = PutText(out, "\n}");
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

ReadResult ImportBoard(const char* text, size_t length, flood::Cells& cells, int& width,
                       int& height) {
    int rows[flood::kMaxSide][flood::kMaxSide];
    int w = 0, h = 0;
    Fast fast = ReadBoardFast(text, length, rows, w, h);
    if (fast == Fast::NotTaken)
        fast = text && Reader(text, length).ReadBoard(rows, w, h) ? Fast::Object : Fast::NotAnObject;
    if (fast == Fast::NotAnObject) {
        width = 0;
        height = 0;
        return ReadResult::NotAnObject;
    }
    if (w == 0 || h == 0) return ReadResult::Refused;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cells[y][x] = rows[y][x];
    width = w;
    height = h;
    return ReadResult::Read;
}

ReadResult ImportBoard(const char* text, flood::Cells& cells, int& width, int& height) {
    return ImportBoard(text, text ? std::strlen(text) : 0, cells, width, height);
}

}  // namespace board
