/*
 * Breaks text into lines that fit a width, measuring through a callback so that it needs no font
 * itself. Each paragraph is cut into segments, segments that punctuation rules hold together are
 * joined, and the result is packed greedily into lines. A segment too wide for a line of its own
 * is cut between code points.
 */
#include "render/LineBreaking.h"

#include <cstdint>
#include <utility>

namespace engine::linebreak {

namespace {

// Splits UTF-8 into code points (invalid bytes become single units so nothing is lost).
std::vector<std::pair<std::string, uint32_t>> codePoints(const std::string& s) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the string is taken byte by byte, so substr and the
        // loop below stay inside it.
        if (i + n > s.size()) n = 1;
        uint32_t cp = c;
        if (n == 2) cp = c & 0x1F;
        else if (n == 3) cp = c & 0x0F;
        else if (n == 4) cp = c & 0x07;
        // For the bytes C3 A9, 0x03 shifted by six plus 0x29 gives U+00E9.
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.emplace_back(s.substr(i, n), cp);
        i += n;
    }
    return out;
}

// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Line-breaking rules of East Asian typography: closing punctuation and small kana never begin
// a line, opening brackets never end one. A break beside them moves so they stay with their
// neighbour.
bool noLineStart(uint32_t cp) {
    static const char32_t kList[] = U"、。，．・：；？！‼⁇⁈⁉）」』】〕〉》〗〙〛〟’”｝］｠ー～…‥"
                                    U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ々ゝゞヽヾ"
                                    U"!%),.:;?]}";
    // The array includes its terminating zero. The test on c keeps that from matching code point
    // 0, which firstCodePoint returns for an empty string.
    for (char32_t c : kList)
        if (c && c == cp) return true;
    return false;
}

bool noLineEnd(uint32_t cp) {
    static const char32_t kList[] = U"（「『【〔〈《〖〘〚〝‘“｛［｟([{";
    for (char32_t c : kList)
        if (c && c == cp) return true;
    return false;
}

uint32_t firstCodePoint(const std::string& s) {
    // Four bytes hold the longest sequence; a following character cut short here does not matter,
    // as only the first is used.
    auto cps = codePoints(s.substr(0, 4));
    return cps.empty() ? 0 : cps.front().second;
}

uint32_t lastCodePoint(const std::string& s) {
    // Steps back over continuation bytes to the lead byte, so only the last character is decoded.
    std::size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    if (i > 0) --i;
    auto cps = codePoints(s.substr(i));
    return cps.empty() ? 0 : cps.back().second;
}

// Joins segments that may not be split between, so a wrap never breaks there.
std::vector<std::string> keepPunctuationAttached(const std::vector<std::string>& segments) {
    std::vector<std::string> out;
    for (const std::string& seg : segments) {
        // A trailing space already allows a break, so nothing is joined after one. Segments 漢, 字,
        // 。 become 漢, 字。 and 「, 漢 become 「漢. Segments must not be empty, since back() is called on
        // them.
        if (!out.empty() && out.back().back() != ' ' &&
            (noLineStart(firstCodePoint(seg)) || noLineEnd(lastCodePoint(out.back())))) {
            out.back() += seg;
        } else {
            out.push_back(seg);
        }
    }
    return out;
}

std::string rtrim(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

// Returns at least one line: empty text gives one empty line, and a final newline adds another. A
// width of 0 or less splits at newlines only and keeps trailing spaces.
std::vector<std::string> wrapText(const std::string& text, float wrapWidth, const TextWidth& width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string paragraph = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Drops the carriage return of a CRLF line end.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (wrapWidth <= 0.f) {
            lines.push_back(paragraph);
        } else {
            // Segments: a word with its trailing spaces, or one character of a space-less script.
            std::vector<std::string> segments;
            std::string seg;
            for (auto& [bytes, cp] : codePoints(paragraph)) {
                if (cp == ' ') {
                    // The space closes its segment: "to go" becomes "to " and "go", while a second
                    // space in a row forms a segment of its own.
                    seg += bytes;
                    segments.push_back(seg);
                    seg.clear();
                } else if (breaksAnywhere(cp)) {
                    if (!seg.empty()) segments.push_back(seg);
                    seg = bytes;
                    segments.push_back(seg);
                    seg.clear();
                } else {
                    if (!seg.empty() && seg.back() == ' ') {
                        segments.push_back(seg);
                        seg.clear();
                    }
                    seg += bytes;
                }
            }
            if (!seg.empty()) segments.push_back(seg);
            segments = keepPunctuationAttached(segments);
            std::string line;
            // Trailing spaces are not measured, so a space after the last word cannot push that
            // word to the next line.
            auto fits = [&](const std::string& s) { return float(width(rtrim(s))) <= wrapWidth; };
            // Expects line to be empty and leaves the unfinished remainder in it, so the next
            // segment can follow on the same line.
            auto place = [&](const std::string& segment) {
                if (fits(segment)) {
                    line = segment;
                    return;
                }
                // A word wider than the line is cut between characters.
                for (auto& piece : codePoints(segment)) {
                    // A character goes onto an empty line even if it is too wide, so every line
                    // makes progress. With 10 per character and a width of 30, "abcdefg" gives
                    // "abc", "def" and leaves "g".
                    if (!line.empty() && !fits(line + piece.first)) {
                        lines.push_back(rtrim(line));
                        line.clear();
                    }
                    line += piece.first;
                }
            };
            for (const std::string& segment : segments) {
                if (line.empty()) {
                    place(segment);
                } else if (fits(line + segment)) {
                    line += segment;
                } else {
                    lines.push_back(rtrim(line));
                    line.clear();
                    place(segment);
                }
            }
            // Runs for an empty paragraph too, which keeps blank lines in the result.
            lines.push_back(rtrim(line));
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace engine::linebreak
