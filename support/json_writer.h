#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Builds one JSON document (RFC 8259), indented by two blanks per level. Strings are escaped;
// bytes that are not valid UTF-8 become U+FFFD, so the output is always valid JSON.
class TJsonWriter {
public:
    TJsonWriter& BeginObject() { return Open('{'); }
    TJsonWriter& EndObject() { return Close('}'); }
    TJsonWriter& BeginArray() { return Open('['); }
    TJsonWriter& EndArray() { return Close(']'); }
    // The name of the next member of the open object.
    TJsonWriter& Key(std::string_view name);

    TJsonWriter& String(std::string_view value);
    TJsonWriter& Int(std::int64_t value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();

    // Shorthands for a member.
    template <typename T>
    TJsonWriter& Member(std::string_view name, const T& value) {
        return Key(name).Value(value);
    }
    TJsonWriter& Value(std::string_view value) { return String(value); }
    TJsonWriter& Value(const std::string& value) { return String(value); }
    TJsonWriter& Value(const char* value) { return String(value); }
    TJsonWriter& Value(bool value) { return Bool(value); }
    TJsonWriter& Value(int value) { return Int(value); }
    TJsonWriter& Value(std::int64_t value) { return Int(value); }

    // The document with a final line break.
    std::string Text() const { return FText + "\n"; }

private:
    TJsonWriter& Open(char bracket);
    TJsonWriter& Close(char bracket);
    void BeforeValue();
    void NewLine();

    std::string FText;
    std::vector<bool> FHasItems; // per open bracket
    bool FAfterKey = false;
};

// A string as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view value);

} // namespace vk
