/*
 * Checks Base64 encoding and decoding with known pairs, broken lines, foreign characters and
 * incomplete input.
 */
#include "support/base64.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [data, text] : cases) {
        EXPECT_EQ(Base64Encode(data), text);
        EXPECT_EQ(Base64Decode(text), data);
    }
}

TEST(Base64, DecodeSkipsLineBreaksAndForeignCharacters) {
    std::string data;
    // Counting past 255 wraps around, so all 256 byte values occur.
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>(i);
    std::string text = Base64Encode(data);
    std::string broken;
    for (std::size_t i = 0; i < text.size(); i += 76)
        broken += text.substr(i, 76) + "\r\n";
    EXPECT_EQ(Base64Decode(broken), data);
    EXPECT_EQ(Base64Decode("Zm 9v\t!Yg=="), "foob");
}

TEST(Base64, DecodeStopsAtPaddingAndDropsShortGroup) {
    EXPECT_EQ(Base64Decode("Zg==Zm9v"), "f");
    // "Zm9v" gives "foo"; the two characters left over have no padding and are dropped, where
    // "Yg==" would give "b".
    EXPECT_EQ(Base64Decode("Zm9vYg"), "foo");
    EXPECT_EQ(Base64Decode("===="), "");
}

} // namespace
} // namespace vk
