/*
 * Finds the lines of a content that match a regular expression, using RE2. Feed cuts each piece
 * after its last line break, keeps the rest in FPending and passes whole lines to SearchLines,
 * which reports matched lines through Found, to be held or sent on. Finish must come last, since
 * it searches the unfinished line and releases what is still held. A zero byte makes the content
 * binary, which drops the held lines and leaves only the matched flag to update.
 */
#include "support/line_search.h"

#include "support/posix_ere.h"

#include <algorithm>
#include <cstring>
#include <re2/re2.h>

namespace vk {

namespace {

// What the compiled expression and the matcher's state cache may take.
constexpr std::int64_t kRegexMemory = 8 << 20;

RE2::Options LineRegexOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1); // bytes, as the C locale reads them
    options.set_posix_syntax(true);
    options.set_word_boundary(true); // \b and \B
    options.set_never_capture(true);
    options.set_log_errors(false);
    options.set_max_mem(kRegexMemory);
    return options;
}

} // namespace

TLineRegex::TLineRegex(const std::string& pattern) {
    const auto fail = [&](const std::string& reason) {
        return RegexError("Invalid regular expression \"" + pattern + "\": " + reason);
    };
    const TEreTranslation translated = TranslateEre(pattern);
    if (!translated.Error.empty())
        throw fail(translated.Error);
    FRegex = std::make_unique<RE2>(translated.Pattern, LineRegexOptions());
    // Tested before ok(), which is false for this error too, so that the limit gets its own
    // message.
    if (FRegex->error_code() == RE2::ErrorPatternTooLarge)
        throw fail("too big (it would take more than " + std::to_string(kRegexMemory >> 20) + " MiB)");
    if (!FRegex->ok())
        throw fail(FRegex->error());
}

TLineRegex::~TLineRegex() = default;

std::ptrdiff_t TLineRegex::Find(const char* data, std::size_t from, std::size_t size) const {
    re2::StringPiece match;
    // The whole buffer is passed with an offset, not a shortened piece, so that an assertion such
    // as \b at `from` can see the byte before it.
    if (!FRegex->Match(re2::StringPiece(data, size), from, size, RE2::UNANCHORED, &match, 1))
        return -1;
    return match.data() - data;
}

void TContentSearch::Feed(const char* data, std::size_t size) {
    const char* lastBreak = static_cast<const char*>(::memrchr(data, '\n', size));
    if (!lastBreak) {
        FPending.append(data, size);
        return;
    }
    // The break itself is included: after "ab", the piece "c\nd" has complete = 2, so "abc\n" is
    // searched and "d" is kept.
    const std::size_t complete = static_cast<std::size_t>(lastBreak - data) + 1;
    if (FPending.empty()) {
        SearchLines(data, complete);
    } else {
        FPending.append(data, complete);
        SearchLines(FPending.data(), FPending.size());
    }
    FPending.assign(data + complete, size - complete);
}

TContentOutcome TContentSearch::Finish() {
    if (!FPending.empty())
        SearchLines(FPending.data(), FPending.size());
    FPending.clear();
    // Decided only after the last line is searched, as that line may hold the zero byte.
    if (!FResult.Binary)
        GiveHeld();
    return FResult;
}

void TContentSearch::Found(int number, std::string_view text) {
    if (FGiving) {
        FSink(number, text);
        return;
    }
    // The text is copied because the view points into the caller's piece or into FPending, which
    // Feed overwrites.
    FHeld.push_back({number, std::string(text)});
    FHeldSize += text.size() + sizeof(TMatchedLine);
    if (FHeldSize > FHeldLimit) {
        GiveHeld();
        FGiving = true;
    }
}

void TContentSearch::GiveHeld() {
    for (const TMatchedLine& line : FHeld)
        FSink(line.Number, line.Text);
    FHeld.clear();
    FHeld.shrink_to_fit();
    FHeldSize = 0;
}

void TContentSearch::SearchLines(const char* data, std::size_t size) {
    const int firstLine = FLinesDone + 1;
    FLinesDone += static_cast<int>(std::count(data, data + size, '\n'));
    if (!FResult.Binary && std::memchr(data, 0, size)) {
        FResult.Binary = true;
        FHeld.clear();
        FHeldSize = 0;
    }
    if (FResult.Binary) {
        FResult.Matched = FResult.Matched || FRegex.Find(data, 0, size) >= 0;
        return;
    }
    int line = firstLine;
    std::size_t counted = 0; // lines are counted up to here
    for (std::size_t from = 0; from < size;) {
        const std::ptrdiff_t at = FRegex.Find(data, from, size);
        if (at < 0)
            break;
        const auto hit = static_cast<std::size_t>(at);
        // An empty match after the final line break is no line.
        if (hit == size && data[size - 1] == '\n')
            break;
        // The match may begin inside its line, so the line's start is sought backwards. In
        // "ab\ncd\nef" a hit at 4 gives start 3 and stop 5, and the search goes on from 6.
        const std::size_t start = hit == 0 ? 0 : [&] {
            const void* before = ::memrchr(data, '\n', hit);
            return before ? static_cast<std::size_t>(static_cast<const char*>(before) - data) + 1 : 0;
        }();
        const char* end = static_cast<const char*>(std::memchr(data + hit, '\n', size - hit));
        const std::size_t stop = end ? static_cast<std::size_t>(end - data) : size;
        // Only the breaks since the last matched line are counted, so no stretch is counted twice.
        line += static_cast<int>(std::count(data + counted, data + start, '\n'));
        counted = start;
        FResult.Matched = true;
        Found(line, std::string_view(data + start, stop - start));
        from = stop + 1;
    }
}

} // namespace vk
