#pragma once

#include "support/errors.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace vk {

// An expression the search does not take: bad syntax, a back-reference, or too big.
class RegexError : public Error {
public:
    using Error::Error;
};

// A POSIX extended regular expression matched against single lines, byte by byte. The engine
// never backtracks: its time is linear in the text and its memory bounded, whatever the expression.
class TLineRegex {
public:
    // Throws RegexError "Invalid regular expression \"<pattern>\": <reason>".
    explicit TLineRegex(const std::string& pattern);
    ~TLineRegex();
    TLineRegex(const TLineRegex&) = delete;
    TLineRegex& operator=(const TLineRegex&) = delete;

    // The offset of the first match in data[from, size), or -1; matches never span a line break.
    std::ptrdiff_t Find(const char* data, std::size_t from, std::size_t size) const;

private:
    std::unique_ptr<re2::RE2> FRegex;
};

struct TMatchedLine {
    int Number = 0;   // from 1
    std::string Text; // without its line break
};

// A matched line as the search finds it: its number from 1, its text without the line break.
using LineSink = std::function<void(int number, std::string_view text)>;

// What a search found in one content. A content holding a zero byte is binary: it only tells
// whether some line matched.
struct TContentOutcome {
    bool Binary = false;
    bool Matched = false;
};

// Searches a content fed in pieces of any size, line by line, giving each matched line to a sink;
// keeps no more of the content than the current piece and the unfinished line before it.
class TContentSearch {
public:
    // Matched lines wait until the end shows whether the content is binary, up to this many bytes
    // of them; past that they go out as found, and a zero byte later ends them (the content then
    // counts as binary as well).
    static constexpr std::size_t kHeldBytes = 1 << 20;

    TContentSearch(const TLineRegex& regex, LineSink sink, std::size_t heldBytes = kHeldBytes)
        : FRegex(regex), FSink(std::move(sink)), FHeldLimit(heldBytes) {}
    void Feed(const char* data, std::size_t size);
    TContentOutcome Finish();

private:
    // Searches complete lines (the last one may lack its line break).
    void SearchLines(const char* data, std::size_t size);
    void Found(int number, std::string_view text);
    void GiveHeld();

    const TLineRegex& FRegex;
    LineSink FSink;
    std::size_t FHeldLimit;
    std::string FPending; // the unfinished last line
    int FLinesDone = 0;
    TContentOutcome FResult;
    std::vector<TMatchedLine> FHeld; // lines not yet given to the sink
    std::size_t FHeldSize = 0;       // their bytes
    bool FGiving = false;            // lines go out as found
};

} // namespace vk
