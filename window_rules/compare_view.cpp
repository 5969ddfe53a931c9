/*
 * Merges two texts line by line into one text with a mark for each line. The comparison works on
 * split lines, so it can find every line common although the texts differ. In that case the raw
 * texts are scanned again for their line breaks and ends, and a note names the differences that
 * the marks cannot show.
 */
#include "window_rules/compare_view.h"

#include "support/listtext.h"

#include <algorithm>

namespace vk {

namespace {

// How a text reads before the comparison splits it: the line break after each line ("" after a
// last line without one), and where it ends (a zero byte ends it early).
struct TLineBreaks {
    std::vector<std::string> Breaks;
    std::size_t End = 0;

    // find gives npos when there is no zero byte, and min turns that into the full size.
    explicit TLineBreaks(const std::string& text) : End(std::min(text.find('\0'), text.size())) {
        for (std::size_t i = 0; i < End;) {
            while (i < End && text[i] != '\r' && text[i] != '\n')
                ++i;
            // CR LF counts as one break: "a\r\nb\rc" gives "\r\n", "\r" and "".
            const std::size_t start = i;
            if (i < End && text[i] == '\r')
                ++i;
            if (i < End && text[i] == '\n')
                ++i;
            Breaks.emplace_back(text, start, i - start);
        }
    }
    // Only the last entry can be empty, because the scan stops without a break only at End.
    bool FinalBreak() const { return !Breaks.empty() && !Breaks.back().empty(); }
    // The breaks between lines (the final one left out).
    std::vector<std::string> Inner() const {
        std::vector<std::string> inner(Breaks);
        // The entry is cleared, not removed, so "a\n" and "a" both give one empty entry and differ
        // only in FinalBreak.
        if (FinalBreak())
            inner.back().clear();
        return inner;
    }
    std::string Kinds() const {
        std::string kinds;
        for (const char* kind : {"\r\n", "\n", "\r"})
            if (std::find(Breaks.begin(), Breaks.end(), kind) != Breaks.end())
                kinds += (kinds.empty() ? "" : " and ") + std::string(kind[0] == '\n' ? "LF"
                                                                      : kind[1]       ? "CR LF"
                                                                                      : "CR");
        return kinds.empty() ? "none" : kinds;
    }
};

} // namespace

std::string HiddenDifferenceNote(const std::string& text1, const std::string& text2, const TComparedLines& compared) {
    // A single mark other than Common is enough to leave the note empty.
    if (text1 == text2 ||
        std::any_of(compared.Marks.begin(), compared.Marks.end(), [](TLineMark m) { return m != TLineMark::Common; }))
        return {};
    const TLineBreaks a(text1), b(text2);
    std::vector<std::string> parts;
    if (a.Inner() != b.Inner())
        parts.push_back("their line endings (first: " + a.Kinds() + ", second: " + b.Kinds() + ")");
    if (a.FinalBreak() != b.FinalBreak())
        parts.push_back(std::string("the line break at the end (only the ") + (a.FinalBreak() ? "first" : "second") +
                        " version has one)");
    // Both tails start at the zero byte itself; a text without one has an empty tail.
    if (text1.compare(a.End, std::string::npos, text2, b.End, std::string::npos) != 0)
        parts.push_back("the bytes after a zero byte, where the comparison stops reading");
    // All marks are Common here, so unequal lines can only have been matched by their checksum.
    if (SplitListText(text1) != SplitListText(text2))
        parts.push_back("lines that differ but have the same CRC-32, which the comparison takes as equal");
    std::string note = "The versions differ only in ";
    // Three parts read "A, B and C", two read "A and B".
    for (std::size_t i = 0; i < parts.size(); ++i)
        note += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return note + ".";
}

TCompareView CompareTexts(const std::string& text1, const std::string& text2) {
    const TComparedLines compared = CompareLists(SplitListText(text1), SplitListText(text2));
    TCompareView view;
    std::size_t size = 0;
    // One byte per line for its break, which is one more than needed as the last line gets none.
    for (const std::string& line : compared.Lines)
        size += line.size() + 1;
    view.Text.reserve(size);
    for (std::size_t i = 0; i < compared.Lines.size(); ++i) {
        if (i > 0)
            view.Text += '\n';
        view.Text += compared.Lines[i];
    }
    view.Marks = compared.Marks;
    view.Note = HiddenDifferenceNote(text1, text2, compared);
    return view;
}

} // namespace vk
