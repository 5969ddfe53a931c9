/*
 * Translates a POSIX extended regular expression, read much as grep does, into one whose classes
 * are spelled out as byte ranges. TranslateEre splits the text at line breaks into alternatives
 * and gives each to a TEreReader, which rewrites brackets, escapes and "{,n}" and copies the rest
 * unchanged. Bracket expressions and class escapes become a ByteSet that ClassText writes out.
 * Errors are thrown as TBadEre at any depth and caught in TranslateEre, which returns the reason
 * instead.
 */
#include "support/posix_ere.h"

#include <bitset>
#include <cstdio>
#include <optional>
#include <string_view>

namespace vk {

namespace {

using ByteSet = std::bitset<256>;

// Used only inside this translation; it does not leave TranslateEre.
struct TBadEre {
    std::string Reason;
};

// These tests compare ranges instead of calling the C library, so the process locale has no
// effect. Bytes from 128 up belong to none of them.
bool IsUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(int c) {
    return IsUpper(c) || IsLower(c);
}
bool IsAlnum(int c) {
    return IsAlpha(c) || IsDigit(c);
}
bool IsXdigit(int c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// '\t' to '\r' are the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}
bool IsCntrl(int c) {
    return c < 32 || c == 127;
}
bool IsPrint(int c) {
    return c >= 32 && c < 127;
}
bool IsGraph(int c) {
    return c > 32 && c < 127;
}
bool IsPunct(int c) {
    return IsGraph(c) && !IsAlnum(c);
}

// The POSIX classes as the C locale has them.
std::optional<ByteSet> NamedClass(std::string_view name) {
    static const struct {
        std::string_view name;
        bool (*test)(int);
    } classes[] = {
        {"alpha", IsAlpha}, {"upper", IsUpper},   {"lower", IsLower}, {"digit", IsDigit},
        {"alnum", IsAlnum}, {"xdigit", IsXdigit}, {"space", IsSpace}, {"blank", IsBlank},
        {"cntrl", IsCntrl}, {"print", IsPrint},   {"graph", IsGraph}, {"punct", IsPunct},
    };
    for (const auto& c : classes) {
        if (c.name != name)
            continue;
        ByteSet set;
        for (int b = 0; b < 256; ++b)
            set[static_cast<std::size_t>(b)] = c.test(b);
        return set;
    }
    return std::nullopt;
}

// Only for names known to be in the table, because the result is dereferenced unchecked. Names
// from the user go through NamedClass directly.
ByteSet Class(std::string_view name) {
    return *NamedClass(name);
}

ByteSet WordBytes() {
    ByteSet set = Class("alnum");
    set.set('_');
    return set;
}

// Always two digits, so a digit that follows cannot be read as part of the code.
std::string Hex(std::size_t c) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02zx", c);
    return text;
}

// A class of the bytes in the set, never the line break; an empty one matches nothing.
std::string ClassText(ByteSet set) {
    // Done here, so that negated sets such as [^a] lose the line break too.
    set.reset('\n');
    // Brackets with nothing in them are not a valid class, so this excludes every byte instead.
    if (set.none())
        return "[^\\x00-\\xff]";
    std::string out = "[";
    for (std::size_t c = 0; c < set.size();) {
        if (!set[c]) {
            ++c;
            continue;
        }
        // Joins neighbouring bytes into one range: the digits come out as [\x30-\x39]. As every
        // byte is written in hex, ']', '-' and '^' need no special care.
        std::size_t end = c;
        while (end + 1 < set.size() && set[end + 1])
            ++end;
        out += Hex(c);
        if (end > c)
            out += "-" + Hex(end);
        c = end + 1;
    }
    return out + "]";
}

// Reads one alternative (no line break in it).
class TEreReader {
public:
    explicit TEreReader(std::string_view ere) : FIn(ere) {}

    // Each branch moves FAt past what it has consumed; the loop relies on that to end.
    std::string Translate() {
        std::string out;
        while (FAt < FIn.size()) {
            const char c = FIn[FAt];
            if (c == '[') {
                out += Bracket();
            } else if (c == '\\') {
                out += Escape();
            } else if (c == '{' && EmptyLowerBound()) {
                // Only the brace is consumed: "{,3}" becomes "{0" here, and ",3}" follows as
                // ordinary characters.
                out += "{0"; // {,n} as grep reads it
                ++FAt;
            } else {
                out += c;
                ++FAt;
            }
        }
        return out;
    }

private:
    // True only for a comma, at least one digit and a closing brace, so "{,}" and "{,5" are copied
    // as they stand.
    bool EmptyLowerBound() const {
        std::size_t i = FAt + 1;
        if (i >= FIn.size() || FIn[i] != ',')
            return false;
        const std::size_t digits = ++i;
        while (i < FIn.size() && FIn[i] >= '0' && FIn[i] <= '9')
            ++i;
        return i > digits && i < FIn.size() && FIn[i] == '}';
    }

    std::string Escape() {
        if (FAt + 1 >= FIn.size())
            throw TBadEre{"trailing backslash (\\)"};
        const char c = FIn[FAt + 1];
        // Both bytes are consumed before the switch, so each return below leaves FAt on the next
        // item.
        FAt += 2;
        switch (c) {
        case 's':
            // Written out as bytes, so the meaning does not depend on how the receiving engine
            // defines \s, \w or \d.
            return ClassText(Class("space"));
        case 'S':
            return ClassText(~Class("space"));
        case 'w':
            return ClassText(WordBytes());
        case 'W':
            return ClassText(~WordBytes());
        case 'd':
            return ClassText(Class("digit"));
        case 'D':
            return ClassText(~Class("digit"));
        case 'b':
        case '<':
        case '>':
            return "\\b";
        case 'B':
            return "\\B";
        case 'n':
            return ClassText({}); // a line holds no line break
        default:
            break;
        }
        if (c >= '1' && c <= '9')
            throw TBadEre{std::string("back-references such as \\") + c +
                          " are not supported (the search never backtracks, so no expression can make it hang)"};
        const auto byte = static_cast<unsigned char>(c);
        // The first byte of a multi-byte character: the backslash is dropped and the remaining
        // bytes are copied by Translate as ordinary ones.
        if (byte >= 0x80)
            return std::string(1, c);
        // Refused rather than passed on, since the receiving engine could give such a letter a
        // meaning of its own.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            throw TBadEre{std::string("unknown escape \\") + c};
        // Punctuation keeps its backslash, so "\." still means a plain dot.
        return std::string("\\") + c;
    }

    // [.x.] or [=x=] naming one byte, with FAt on its '['.
    unsigned char Element() {
        // Callers have checked with BracketName that this byte exists and is '.' or '='.
        const char kind = FIn[FAt + 1];
        // For "[.-.]" the search starts at the '-', finds ".]" right after it, and the name is the
        // single byte '-'.
        const std::size_t close = FIn.find(std::string{kind, ']'}, FAt + 2);
        if (close == std::string_view::npos)
            throw TBadEre{"unmatched [ or ]"};
        const std::string_view name = FIn.substr(FAt + 2, close - FAt - 2);
        if (name.size() != 1)
            throw TBadEre{"unsupported collating element [" + std::string(1, kind) + std::string(name) +
                          std::string(1, kind) + "]"};
        FAt = close + 2;
        return static_cast<unsigned char>(name[0]);
    }

    // ':', '=' or '.' when FAt is on "[:", "[=" or "[.", else 0.
    char BracketName() const {
        if (FAt + 1 >= FIn.size() || FIn[FAt] != '[')
            return 0;
        const char kind = FIn[FAt + 1];
        return kind == ':' || kind == '=' || kind == '.' ? kind : 0;
    }

    // A bracket expression, with FAt on its '['. The backslash is an ordinary byte in it.
    std::string Bracket() {
        ++FAt;
        const bool negated = FAt < FIn.size() && FIn[FAt] == '^';
        if (negated)
            ++FAt;
        ByteSet set;
        // A ']' straight after "[" or "[^" is an ordinary member: "[]a]" holds ']' and 'a'.
        // `continue` also clears `first`.
        for (bool first = true;; first = false) {
            if (FAt >= FIn.size())
                throw TBadEre{"unmatched [ or ]"};
            if (FIn[FAt] == ']' && !first) {
                ++FAt;
                break;
            }
            if (BracketName() == ':') {
                const std::size_t close = FIn.find(":]", FAt + 2);
                if (close == std::string_view::npos)
                    throw TBadEre{"unmatched [ or ]"};
                const std::string_view name = FIn.substr(FAt + 2, close - FAt - 2);
                const std::optional<ByteSet> named = NamedClass(name);
                if (!named)
                    throw TBadEre{"unknown character class [:" + std::string(name) + ":]"};
                set |= *named;
                FAt = close + 2;
                continue;
            }
            // Takes one member, plain or named, and leaves FAt behind it, where a '-' may start a
            // range.
            const unsigned char low = BracketName() ? Element() : static_cast<unsigned char>(FIn[FAt++]);
            // A '-' just before the closing bracket is a member itself: "[a-]" holds 'a' and '-'.
            if (FAt + 1 < FIn.size() && FIn[FAt] == '-' && FIn[FAt + 1] != ']') {
                ++FAt;
                // A class such as [:digit:] has no single byte that could end a range.
                if (BracketName() == ':')
                    throw TBadEre{"invalid range end"};
                const unsigned char high = BracketName() ? Element() : static_cast<unsigned char>(FIn[FAt++]);
                if (high < low)
                    throw TBadEre{"invalid range end"};
                // The counter is wider than a byte: with high = 255 an unsigned char would wrap to
                // 0 and the loop would not end.
                for (unsigned c = low; c <= high; ++c)
                    set.set(c);
            } else {
                set.set(low);
            }
        }
        return ClassText(negated ? ~set : set);
    }

    // A view of the caller's text, which must outlive the reader.
    std::string_view FIn;
    std::size_t FAt = 0;
};

} // namespace

TEreTranslation TranslateEre(const std::string& ere) {
    try {
        std::string out;
        std::size_t alternatives = 0;
        for (std::size_t from = 0;; ++alternatives) {
            const std::size_t end = ere.find('\n', from);
            // On the last line `end` is npos, and substr cuts the huge count down to what is left.
            const std::string one = TEreReader(std::string_view(ere).substr(from, end - from)).Translate();
            // A single line is returned without the added group.
            if (alternatives == 0 && end == std::string::npos)
                return {one, {}};
            // "a\nb|c" becomes "(a)|(b|c)", and "a\n" becomes "(a)|()", whose empty alternative
            // matches everywhere.
            out += (alternatives == 0 ? "(" : "|(") + one + ")";
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        return {out, {}};
    } catch (const TBadEre& bad) {
        // The first error ends the translation, and alternatives already translated are dropped.
        return {{}, bad.Reason};
    }
}

} // namespace vk
