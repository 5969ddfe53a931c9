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
    struct TToken {
        enum class TKind { Literal, Any, Star, Set };
        explicit TToken(TKind kind, char32_t c = 0) : Kind(kind), Char(c) {}
        TKind Kind;
        char32_t Char = 0;
        bool Negate = false;
        std::vector<std::pair<char32_t, char32_t>> Ranges;
    };
    std::vector<TToken> FTokens;
};

bool MatchesMask(const std::string& name, const std::string& mask);

// Throws the invalid-mask error when the mask is not valid; does nothing otherwise.
void ValidateMask(const std::string& mask);

inline constexpr int kMaxMaskStars = 30;

} // namespace vk
