#include "support/line_search.h"

#include "support/errors.h"

#include <algorithm>
#include <cstring>

namespace vk {

TLineRegex::TLineRegex(const std::string& pattern) {
    const int result = ::regcomp(&FRegex, pattern.c_str(), REG_EXTENDED | REG_NEWLINE);
    if (result != 0) {
        char reason[256];
        ::regerror(result, &FRegex, reason, sizeof reason);
        throw Error("Invalid regular expression \"" + pattern + "\": " + reason);
    }
}

TLineRegex::~TLineRegex() {
    ::regfree(&FRegex);
}

std::ptrdiff_t TLineRegex::Find(const char* data, std::size_t from, std::size_t size) const {
    // REG_STARTEND: the range is given, so zero bytes are ordinary and nothing is measured.
    regmatch_t match{static_cast<regoff_t>(from), static_cast<regoff_t>(size)};
    if (::regexec(&FRegex, data, 1, &match, REG_STARTEND) != 0)
        return -1;
    return match.rm_so;
}

void TContentSearch::Feed(const char* data, std::size_t size) {
    const char* lastBreak = static_cast<const char*>(::memrchr(data, '\n', size));
    if (!lastBreak) {
        FPending.append(data, size);
        return;
    }
    const std::size_t complete = static_cast<std::size_t>(lastBreak - data) + 1;
    if (FPending.empty()) {
        SearchLines(data, complete);
    } else {
        FPending.append(data, complete);
        SearchLines(FPending.data(), FPending.size());
    }
    FPending.assign(data + complete, size - complete);
}

TContentMatches TContentSearch::Finish() {
    if (!FPending.empty())
        SearchLines(FPending.data(), FPending.size());
    FPending.clear();
    return std::move(FResult);
}

void TContentSearch::SearchLines(const char* data, std::size_t size) {
    const int firstLine = FLinesDone + 1;
    FLinesDone += static_cast<int>(std::count(data, data + size, '\n'));
    if (!FResult.Binary && std::memchr(data, 0, size)) {
        FResult.Binary = true;
        FResult.Lines.clear();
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
        const std::size_t start = hit == 0 ? 0 : [&] {
            const void* before = ::memrchr(data, '\n', hit);
            return before ? static_cast<std::size_t>(static_cast<const char*>(before) - data) + 1 : 0;
        }();
        const char* end = static_cast<const char*>(std::memchr(data + hit, '\n', size - hit));
        const std::size_t stop = end ? static_cast<std::size_t>(end - data) : size;
        line += static_cast<int>(std::count(data + counted, data + start, '\n'));
        counted = start;
        FResult.Matched = true;
        FResult.Lines.push_back({line, std::string(data + start, stop - start)});
        from = stop + 1;
    }
}

} // namespace vk
