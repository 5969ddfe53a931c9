#pragma once

#include <cstddef>
#include <regex.h>
#include <string>
#include <vector>

namespace vk {

// A POSIX extended regular expression matched against single lines, byte by byte.
class TLineRegex {
public:
    // Throws vk::Error "Invalid regular expression \"<pattern>\": <reason>".
    explicit TLineRegex(const std::string& pattern);
    ~TLineRegex();
    TLineRegex(const TLineRegex&) = delete;
    TLineRegex& operator=(const TLineRegex&) = delete;

    // The offset of the first match in data[from, size), or -1; matches never span a line break.
    std::ptrdiff_t Find(const char* data, std::size_t from, std::size_t size) const;

private:
    regex_t FRegex;
};

struct TMatchedLine {
    int Number = 0;   // from 1
    std::string Text; // without its line break
};

// What a search found in one content. A content holding a zero byte is binary: it only tells
// whether some line matched.
struct TContentMatches {
    bool Binary = false;
    bool Matched = false;
    std::vector<TMatchedLine> Lines; // text contents only
};

// Searches a content fed in pieces of any size, line by line; keeps no more of it than the
// current piece and the unfinished line before it.
class TContentSearch {
public:
    explicit TContentSearch(const TLineRegex& regex) : FRegex(regex) {}
    void Feed(const char* data, std::size_t size);
    TContentMatches Finish();

private:
    // Searches complete lines (the last one may lack its line break).
    void SearchLines(const char* data, std::size_t size);

    const TLineRegex& FRegex;
    std::string FPending; // the unfinished last line
    int FLinesDone = 0;
    TContentMatches FResult;
};

} // namespace vk
