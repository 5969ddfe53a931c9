#pragma once

#include "support/errors.h"

#include <string>
#include <vector>

namespace vk {

// The small XML dialect of the configuration file: elements with attributes, one-line text
// elements, empty elements, one tab of indentation per level, CR LF line ends. No DOM, no
// comments, no CDATA; the entities are &amp; &quot; &lt; &gt;.

struct TXmlAttribute {
    std::string Name;
    std::string Value;
};

// Attribute values and element text as written: "&", "<", ">" and the double quote replaced by
// their entities, so that a value never ends a tag or an element early.
std::string XmlEscape(const std::string& value);
// The inverse, in one pass; an "&" that starts no known entity stays as it is. Values written
// with only &amp; and &quot; escaped read the same as ever.
std::string XmlUnescape(const std::string& value);

class TXmlWriter {
public:
    // Starts the document with the declaration naming `encoding`.
    explicit TXmlWriter(const std::string& encoding);

    // Queues an attribute for the next element.
    void AddAttribute(const std::string& name, const std::string& value);
    // A start tag (the depth grows), or an empty-element tag ending in " />" when `empty`.
    void OpenElement(const std::string& name, bool empty = false);
    // An end tag one level up. End tags are not checked against start tags.
    void CloseElement(const std::string& name);
    // Start tag, text and end tag on one line.
    void TextElement(const std::string& name, const std::string& text);

    const std::string& Buffer() const { return FBuffer; }
    // Replaces the file atomically; throws vk::Error on failure.
    void SaveToFile(const std::string& fileName) const;

private:
    void AppendIndent();
    void AppendAttributes();

    std::vector<TXmlAttribute> FAttributes;
    int FDepth = 0;
    std::string FBuffer;
};

inline constexpr const char* kXmlReadErrorCaption = "Ошибка!";

// A document file that could not be read; shown with kXmlReadErrorCaption.
class XmlFileReadError : public Error {
public:
    explicit XmlFileReadError(const std::string& fileName) : Error("Не удалось прочитать файл " + fileName) {}
};

// Walks a document tag by tag, forward only. Any input is safe: a missing ">" ends the data,
// unbalanced tags are the caller's business, a missing attribute reads as ''.
class TXmlReader {
public:
    explicit TXmlReader(std::string data) : FData(std::move(data)) {}
    // Throws XmlFileReadError when the file cannot be read.
    static TXmlReader FromFile(const std::string& fileName);

    // Moves to the next tag and returns its name; '' at the end of the data. An end tag's name
    // starts with "/", the declaration's is "?xml".
    const std::string& NextTag();
    const std::string& TagName() const { return FTagName; }
    // Value of the current tag's first attribute named exactly `name`, or ''.
    std::string Attribute(const std::string& name) const;
    // The decoded text between the current tag and the next "</" + its name; '' when there is
    // none. Does not move.
    std::string Text() const;

private:
    bool RawTag(std::size_t& start, std::size_t& end);
    void ParseAttributes(const std::string& text);

    std::string FData;
    std::size_t FPosition = 0; // next byte to examine
    std::string FTagName;
    std::vector<TXmlAttribute> FAttributes;
};

} // namespace vk
