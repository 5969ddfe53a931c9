/*
 * Builds indented JSON by appending to one string, with commas and line breaks between items
 * placed by BeforeValue. FHasItems holds one flag per open bracket, so its size is the nesting
 * depth and its last entry tells whether a comma is due. Key sets FAfterKey, which keeps the value
 * that follows on the same line. Callers must pair brackets and give object members their keys, as
 * neither is checked.
 */
#include "support/json_writer.h"

namespace vk {

namespace {

// Length of the valid UTF-8 sequence starting at `at` (no overlong forms, no surrogates, at most
// U+10FFFF), or 0.
std::size_t ValidSequence(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong U+0000, so the second byte starts at A0 here.
        low = b == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be U+D800, the first surrogate.
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        // F4 90 80 80 would be U+110000, one past the last code point.
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so the second byte is read only if it exists.
    if (at + length > s.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string JsonQuoted(std::string_view value) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const std::size_t length = ValidSequence(value, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Skips one byte only, so the next is tried as a start of its own: a cut-off E2 82
                // gives two replacements.
                ++i;
            } else {
                out.append(value.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

void TJsonWriter::NewLine() {
    FText += '\n';
    FText.append(2 * FHasItems.size(), ' ');
}

void TJsonWriter::BeforeValue() {
    // Key has already placed the comma and the indent for this member.
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (FHasItems.empty())
        return;
    if (FHasItems.back())
        FText += ',';
    FHasItems.back() = true;
    NewLine();
}

TJsonWriter& TJsonWriter::Key(std::string_view name) {
    BeforeValue();
    FText += JsonQuoted(name);
    FText += ": ";
    FAfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::Open(char bracket) {
    BeforeValue();
    FText += bracket;
    // Pushed after BeforeValue, so the bracket itself counts as an item of its parent, not of
    // itself.
    FHasItems.push_back(false);
    return *this;
}

TJsonWriter& TJsonWriter::Close(char bracket) {
    // Needs an open bracket. The flag is popped before NewLine so the closing bracket lines up
    // with its parent's level; an empty object stays "{}".
    const bool hadItems = FHasItems.back();
    FHasItems.pop_back();
    if (hadItems)
        NewLine();
    FText += bracket;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view value) {
    BeforeValue();
    FText += JsonQuoted(value);
    return *this;
}

TJsonWriter& TJsonWriter::Int(std::int64_t value) {
    BeforeValue();
    FText += std::to_string(value);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    BeforeValue();
    FText += value ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    BeforeValue();
    FText += "null";
    return *this;
}

} // namespace vk
