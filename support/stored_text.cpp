/*
 * Converts names and texts between the archive's form and this system's. Names change just their
 * separators, while both text directions share one helper that unifies line breaks, so a text
 * already in the target form comes out unchanged.
 */
#include "support/stored_text.h"

#include <algorithm>

namespace vk {

namespace {

// Every CR LF, lone CR and lone LF replaced by `lineBreak`.
std::string WithLineBreaks(const std::string& text, const char* lineBreak) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // The LF of a CR LF is skipped, so the pair counts once: CR LF CR gives two breaks.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += lineBreak;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string ToStoredName(std::string nativeName) {
    std::replace(nativeName.begin(), nativeName.end(), '/', kStoredSeparator);
    return nativeName;
}

std::string ToNativeName(std::string storedName) {
    std::replace(storedName.begin(), storedName.end(), kStoredSeparator, '/');
    return storedName;
}

std::string ExcludedFolderKey(const std::string& folder) {
    return LowerAsciiLetters(ToStoredName(folder));
}

std::string ExcludedFolderEntryFor(const std::string& relFolder) {
    std::string entry = ExcludedFolderKey(relFolder);
    // A folder already ending in a separator gets no second one; an empty name becomes the
    // separator alone.
    if (entry.empty() || entry.back() != kStoredSeparator)
        entry += kStoredSeparator;
    return entry;
}

std::string MemoTextToStored(const std::string& edited) {
    return WithLineBreaks(edited, "\r\n");
}

std::string StoredTextToMemo(const std::string& stored) {
    return WithLineBreaks(stored, "\n");
}

} // namespace vk
