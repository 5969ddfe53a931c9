/*
 * Writes and reads simple XML. The writer collects its text in memory: AddAttribute comes before
 * the OpenElement or TextElement that uses it up, an OpenElement that is not empty needs its
 * CloseElement, and SaveToFile writes the whole. The reader holds the whole file and moves
 * FPosition forward tag by tag; Attribute and Text answer for the tag NextTag returned last. No
 * tree is built and nesting is not checked, so callers follow the structure themselves.
 */
#include "support/xml.h"

#include "support/atomicfile.h"
#include "support/fd.h"

namespace vk {

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

struct Entity {
    const char* text;
    char ch;
};

constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};

} // namespace

std::string XmlEscape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const Entity* hit = nullptr;
        for (const Entity& e : kEntities)
            if (e.ch == c)
                hit = &e;
        if (hit)
            out += hit->text;
        else
            out += c;
    }
    return out;
}

// One pass, so a decoded character is not decoded again: &amp;lt; gives &lt; and not <. An
// ampersand that starts none of the four entities is copied as it stands.
std::string XmlUnescape(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const Entity* hit = nullptr;
        if (value[i] == '&')
            for (const Entity& e : kEntities)
                if (value.compare(i, std::char_traits<char>::length(e.text), e.text) == 0)
                    hit = &e;
        if (hit) {
            out += hit->ch;
            i += std::char_traits<char>::length(hit->text);
        } else {
            out += value[i++];
        }
    }
    return out;
}

// ---- writer ----

TXmlWriter::TXmlWriter(const std::string& encoding) {
    // The declaration just names the encoding; no text is converted, so callers pass bytes already
    // in it.
    FBuffer = "<?xml version=\"1.0\" encoding=\"" + encoding + "\" ?>" + kCrLf;
}

void TXmlWriter::AddAttribute(const std::string& name, const std::string& value) {
    FAttributes.push_back({name, value});
}

void TXmlWriter::AppendIndent() {
    FBuffer.append(static_cast<std::size_t>(FDepth > 0 ? FDepth : 0), '\t');
}

void TXmlWriter::AppendAttributes() {
    for (const TXmlAttribute& a : FAttributes)
        FBuffer += " " + a.Name + "=\"" + XmlEscape(a.Value) + "\"";
    FAttributes.clear();
}

void TXmlWriter::OpenElement(const std::string& name, bool empty) {
    AppendIndent();
    FBuffer += "<" + name;
    AppendAttributes();
    // The space keeps the slash out of the name, which NextTag cuts at the first space.
    if (empty)
        FBuffer += " /";
    else
        ++FDepth;
    FBuffer += std::string(">") + kCrLf;
}

void TXmlWriter::CloseElement(const std::string& name) {
    // Lowered before the indent, so the closing tag lines up with its opening one.
    --FDepth;
    AppendIndent();
    FBuffer += "</" + name + ">" + kCrLf;
}

void TXmlWriter::TextElement(const std::string& name, const std::string& text) {
    AppendIndent();
    FBuffer += "<" + name;
    AppendAttributes();
    // No line break or tab goes around the text, since Text would return it as part of the value.
    FBuffer += ">" + XmlEscape(text) + "</" + name + ">" + kCrLf;
}

void TXmlWriter::SaveToFile(const std::string& fileName) const {
    WriteFileAtomically(fileName, FBuffer);
}

// ---- reader ----

TXmlReader TXmlReader::FromFile(const std::string& fileName) {
    UniqueFd fd(OpenForReading(fileName));
    if (!fd)
        throw XmlFileReadError(fileName);
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ReadSome(fd.get(), buffer, sizeof buffer);
        if (n < 0)
            throw XmlFileReadError(fileName);
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return TXmlReader(std::move(data));
}

// Finds the next "<...>" from FPosition; [start, end) holds it, ">" included.
bool TXmlReader::RawTag(std::size_t& start, std::size_t& end) {
    start = FData.find('<', FPosition);
    if (start == std::string::npos) {
        FPosition = FData.size();
        return false;
    }
    // XmlEscape turns > into an entity, so in the writer's output the first > ends the tag.
    const std::size_t close = FData.find('>', start);
    if (close == std::string::npos) {
        FPosition = FData.size();
        return false;
    }
    end = close + 1;
    FPosition = end;
    return true;
}

const std::string& TXmlReader::NextTag() {
    std::size_t start = 0, end = 0;
    FAttributes.clear();
    if (!RawTag(start, end)) {
        // An empty name marks the end; FPosition stays at the end of the data, so further calls
        // give it again.
        FTagName.clear();
        return FTagName;
    }
    const std::string tag = FData.substr(start, end - start);
    std::size_t nameEnd = tag.find(' ');
    if (nameEnd == std::string::npos)
        nameEnd = tag.size() - 1;
    // A closing tag comes back with its slash, as /name, and the declaration as ?xml.
    FTagName = tag.substr(1, nameEnd - 1);
    ParseAttributes(tag.substr(nameEnd, tag.size() - 1 - nameEnd));
    return FTagName;
}

// Repeats the attribute step until it finds no name. A name without "=" reads as "true"; a
// value is double-quoted, single-quoted or a bare run of name characters.
void TXmlReader::ParseAttributes(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    for (;;) {
        while (i < n && !IsNameChar(s[i]))
            ++i;
        if (i >= n)
            return;
        const std::size_t nameStart = i;
        while (i < n && IsNameChar(s[i]))
            ++i;
        TXmlAttribute attr{s.substr(nameStart, i - nameStart), {}};
        // In a b="1" this search stops at b without meeting an =, so a reads as true.
        std::size_t j = i;
        while (j < n && !IsNameChar(s[j]) && s[j] != '=')
            ++j;
        if (j >= n || s[j] != '=') {
            attr.Value = "true";
            i = i + 1;
        } else {
            j++;
            while (j < n && s[j] != '"' && s[j] != '\'' && !IsNameChar(s[j]))
                ++j;
            if (j >= n) {
                i = n;
            } else if (s[j] == '"' || s[j] == '\'') {
                const std::size_t close = s.find(s[j], j + 1);
                // A missing closing quote lets the value run to the end of the tag.
                const std::size_t valueEnd = close == std::string::npos ? n : close;
                attr.Value = XmlUnescape(s.substr(j + 1, valueEnd - j - 1));
                i = close == std::string::npos ? n : close + 1;
            } else {
                std::size_t k = j;
                while (k < n && IsNameChar(s[k]))
                    ++k;
                attr.Value = s.substr(j, k - j);
                // s[k] is not a name character, so skipping it loses nothing.
                i = k + 1;
            }
        }
        FAttributes.push_back(std::move(attr));
    }
}

std::string TXmlReader::Attribute(const std::string& name) const {
    // The first of duplicates wins; a missing attribute and an empty one both give an empty
    // string.
    for (const TXmlAttribute& a : FAttributes)
        if (a.Name == name)
            return a.Value;
    return {};
}

std::string TXmlReader::Text() const {
    // FPosition does not move, so the next NextTag continues with whatever follows the opening
    // tag.
    const std::size_t end = FData.find("</" + FTagName, FPosition);
    if (end == std::string::npos || FPosition >= FData.size())
        return {};
    return XmlUnescape(FData.substr(FPosition, end - FPosition));
}

} // namespace vk
