/*
 * Matches names against masks of literals, *, ? and bracketed sets, ignoring the case of ASCII
 * letters. The constructor parses the mask into FTokens and throws on bad syntax; Matches then
 * walks the tokens along the name. Both texts are decoded from UTF-8 first, so ? takes one code
 * point, not one byte.
 */
#include "support/masks.h"

#include "support/errors.h"
#include "support/utf8.h"

namespace vk {

namespace {

char32_t Fold(char32_t c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The position counts code points from 1 and may lie just past the end: "a[b" fails at 4.
[[noreturn]] void Invalid(const std::string& mask, std::size_t position) {
    throw Error("'" + mask + "' is an invalid mask at (" + std::to_string(position) + ")");
}

} // namespace

TMask::TMask(const std::string& mask) {
    const std::u32string m = DecodeUtf8(mask);
    int stars = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const char32_t c = m[i];
        if (c == '*') {
            // Stars count towards the limit even when the next step merges them into one token.
            if (++stars > kMaxMaskStars)
                Invalid(mask, i + 1);
            if (FTokens.empty() || FTokens.back().Kind != TToken::TKind::Star)
                FTokens.emplace_back(TToken::TKind::Star);
        } else if (c == '?') {
            FTokens.emplace_back(TToken::TKind::Any);
        } else if (c == '[') {
            TToken set(TToken::TKind::Set);
            ++i;
            if (i < m.size() && m[i] == '!') {
                set.Negate = true;
                ++i;
            }
            char32_t last = 0;
            bool haveLast = false;
            for (; i < m.size() && m[i] != ']'; ++i) {
                if (m[i] == '-') {
                    // A dash needs a single character before it and an end after it. In "[a-c-e]"
                    // the second dash fails, because "a-c" has already used up its characters.
                    if (!haveLast || i + 1 >= m.size() || m[i + 1] == ']')
                        Invalid(mask, i + 1);
                    ++i;
                    // Widens the one-character range that was pushed for the left end.
                    set.Ranges.back() = {Fold(last), Fold(m[i])};
                    haveLast = false;
                } else {
                    last = m[i];
                    haveLast = true;
                    set.Ranges.push_back({Fold(last), Fold(last)});
                }
            }
            // Refuses an unclosed set as well as "[]" and "[!]", so a stored set has at least one
            // range.
            if (i >= m.size() || set.Ranges.empty())
                Invalid(mask, i + 1);
            FTokens.push_back(std::move(set));
        } else {
            FTokens.emplace_back(TToken::TKind::Literal, Fold(c));
        }
    }
}

bool TMask::Matches(const std::string& name) const {
    const std::u32string n = DecodeUtf8(name);
    auto one = [](const TToken& t, char32_t c) {
        c = Fold(c);
        switch (t.Kind) {
        case TToken::TKind::Literal:
            return t.Char == c;
        case TToken::TKind::Any:
            return true;
        case TToken::TKind::Set: {
            bool in = false;
            for (auto [lo, hi] : t.Ranges)
                in = in || (lo <= c && c <= hi);
            return in != t.Negate;
        }
        case TToken::TKind::Star:
            break;
        }
        return false;
    };
    // Greedy match with one backtracking point: the last star seen.
    std::size_t ti = 0, ni = 0;
    // On a mismatch the last star takes one more character and the tokens after it start over.
    // With "*ab" and "aab", B fails at index 1, so the star takes the first "a" and "ab" then
    // matches.
    std::size_t starToken = std::string::npos, starName = 0;
    while (ni < n.size()) {
        if (ti < FTokens.size() && FTokens[ti].Kind == TToken::TKind::Star) {
            starToken = ti++;
            starName = ni;
        } else if (ti < FTokens.size() && one(FTokens[ti], n[ni])) {
            ++ti;
            ++ni;
        } else if (starToken != std::string::npos) {
            ti = starToken + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a"; another token left over means the name
    // was too short.
    while (ti < FTokens.size() && FTokens[ti].Kind == TToken::TKind::Star)
        ++ti;
    return ti == FTokens.size();
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    return TMask(mask).Matches(name);
}

void ValidateMask(const std::string& mask) {
    // The mask is built only for the error its constructor may throw.
    TMask{mask};
}

} // namespace vk
