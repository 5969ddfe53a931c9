#pragma once

#include <string>
#include <string_view>

namespace vk {

// What a user types to find files by name: plain text found anywhere in a file's relative name,
// or, when it holds '*' (any run, folder separators included) or '?' (one character), a wildcard
// that the whole file name or the whole relative name must match. Letters match regardless of
// case (Latin, Greek and Cyrillic); '/' and '\' both separate folders. The empty pattern matches
// every name.
class TNamePattern {
public:
    explicit TNamePattern(const std::string& text = "");

    bool Empty() const { return FText.empty(); }
    bool IsWildcard() const { return FWildcard; }
    // A relative name as the archive stores it (or with '/').
    bool Matches(std::string_view relativeName) const { return MatchesKey(Key(relativeName)); }

    // For matching many names against many patterns: the name folded once.
    static std::string Key(std::string_view relativeName);
    bool MatchesKey(std::string_view key) const;

private:
    std::string FText; // folded
    bool FWildcard = false;
};

} // namespace vk
