/*
 * Converts text both ways between UTF-8 and UTF-16 without calling the VM. One direction checks
 * and decodes bytes and passes multi-byte code points to appendCodePoint; the other joins
 * surrogate pairs and passes code points to appendUtf8. Malformed input is not an error: it turns
 * into U+FFFD and conversion carries on behind it.
 */
#include "engine/JniHelper.h"

#include <cstdint>

namespace engine {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points past U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits
// 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// Well-formed sequences as the Unicode standard lists them; each ill-formed part (the
// longest prefix of a sequence that could still have been valid, or a lone bad byte)
// becomes one U+FFFD, so overlong forms, encoded surrogates and "modified UTF-8" never
// reach Java as anything but replacement characters.
std::u16string JniHelper::utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    // No sequence yields more units than it has bytes, so this reservation is enough.
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        // Bounds for the second byte only. The narrower ones below reject overlong forms (E0, F0),
        // surrogates (ED) and values above U+10FFFF (F4); later bytes get the full range back.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        for (; got < need && j < n; ++got, ++j) {
            const auto c = static_cast<uint8_t>(utf8[j]);
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        // Resumes at the byte that broke the sequence, not after it: E2 82 41 gives U+FFFD and
        // then 'A'.
        i = j;
        if (got < need) {
            out.push_back(kReplacement);
        } else {
            appendCodePoint(out, cp);
        }
    }
    return out;
}

std::string JniHelper::utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    const size_t n = utf16.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = utf16[i];
        // The i + 1 < n test keeps a high surrogate at the very end from reading past the text; it
        // falls to the branch for lone surrogates.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace engine
