#include "support/name_pattern.h"

#include "support/ascii.h"

namespace vk {

namespace {

// Lower case of the letters that a two-byte UTF-8 sequence can hold (U+0080 to U+07FF) and that
// have a one-to-one lower case there; everything else stays.
char32_t FoldTwoByte(char32_t c) {
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Latin Extended-A: upper and lower case alternate, starting on an even or an odd code point.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes of the character starting at `at`: a lead byte and its continuation bytes.
std::size_t CharLength(std::string_view s, std::size_t at) {
    std::size_t n = 1;
    if (static_cast<unsigned char>(s[at]) >= 0xC0)
        while (at + n < s.size() && IsContinuation(s[at + n]))
            ++n;
    return n;
}

// '*' any run of characters, '?' one character, every other byte itself; the whole name must match.
bool WildcardMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            starName += CharLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

TNamePattern::TNamePattern(const std::string& text)
    : FText(Key(text)), FWildcard(text.find_first_of("*?") != std::string::npos) {}

std::string TNamePattern::Key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            key += b == '/' ? '\\' : LowerAsciiLetter(static_cast<char>(b));
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < name.size() && IsContinuation(name[i + 1])) {
            const char32_t c = FoldTwoByte(((b & 0x1Fu) << 6) | (static_cast<unsigned char>(name[++i]) & 0x3Fu));
            key += static_cast<char>(0xC0 | (c >> 6));
            key += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            key += static_cast<char>(b);
        }
    }
    return key;
}

bool TNamePattern::MatchesKey(std::string_view key) const {
    if (!FWildcard)
        return key.find(FText) != std::string_view::npos;
    // The name first: it is shorter, and most wildcards are written for it.
    const std::size_t cut = key.rfind('\\');
    return (cut != std::string_view::npos && WildcardMatches(FText, key.substr(cut + 1))) ||
           WildcardMatches(FText, key);
}

} // namespace vk
