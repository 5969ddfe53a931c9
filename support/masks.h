#pragma once

#include <string>
#include <vector>

namespace vk {

// A file-name wildcard: '*' any run, '?' one character, "[a-z]" one of a set, "[!...]" one
// outside it; letters match regardless of case; the whole name must match. Masks with more than
// 30 stars or a malformed set are invalid.
class TMask {
public:
    // Throws vk::Error "'<mask>' is an invalid mask at (<position>)".
    explicit TMask(const std::string& mask);
    bool Matches(const std::string& name) const;

private:
    struct Token {
        enum Kind { Literal, Any, Star, Set };
        explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
        Kind kind;
        char32_t ch = 0;
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    std::vector<Token> FTokens;
};

bool MatchesMask(const std::string& name, const std::string& mask);

// Throws the invalid-mask error when the mask is not valid; does nothing otherwise.
void ValidateMask(const std::string& mask);

inline constexpr int kMaxMaskStars = 30;

} // namespace vk
