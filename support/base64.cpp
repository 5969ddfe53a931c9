/*
 * Converts bytes to Base64 text and back, three bytes against four symbols of six bits. The
 * encoder packs bytes into a 24-bit number and cuts it into table indexes; the decoder collects
 * four symbol values and rebuilds the bytes by shifts. Padding has a value of its own, so it fills
 * a place in a group and can end the decoding.
 */
#include "support/base64.h"

#include <cstdint>

namespace vk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kPadding = 64;
constexpr int kSkip = -1;

int SymbolValue(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return kPadding;
    return kSkip;
}

} // namespace

std::string Base64Encode(const std::string& data) {
    std::string out;
    // Rounded up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char, since a negative char would sign-extend over the other bytes of
    // v.
    auto byte = [&data](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[k])); };
    for (; i + 3 <= data.size(); i += 3) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = data.size() - i;
    if (rest == 1) {
        std::uint32_t v = byte(i) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        // The missing low bits are zero: "Ma" gives v = 0x4D6100, indexes 19, 22 and 4, and so
        // "TWE=".
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& text) {
    std::string out;
    int group[4];
    int count = 0;
    for (char c : text) {
        int v = SymbolValue(c);
        if (v == kSkip)
            continue;
        group[count++] = v;
        if (count < 4)
            continue;
        count = 0;
        // A group that starts with padding carries no byte; treat it as the end.
        if (group[0] == kPadding || group[1] == kPadding)
            break;
        // At most 252 | 3, so it needs no mask; the two later shifts push used bits above the byte
        // and do.
        out += static_cast<char>(group[0] << 2 | group[1] >> 4);
        if (group[2] == kPadding)
            break;
        out += static_cast<char>((group[1] << 4 | group[2] >> 2) & 0xFF);
        if (group[3] == kPadding)
            break;
        out += static_cast<char>((group[2] << 6 | group[3]) & 0xFF);
    }
    return out;
}

} // namespace vk
