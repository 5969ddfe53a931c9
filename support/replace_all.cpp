/*
 * Builds a new string in one forward pass over the source.
 */
#include "support/replace_all.h"

namespace vk {

std::string ReplaceAll(const std::string& source, const std::string& find, const std::string& replacement) {
    // An empty find would match without moving `from` on, and the loop would never end.
    if (find.empty())
        return source;
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = source.find(find, from)) != std::string::npos; from = at + find.size()) {
        result.append(source, from, at - from);
        result += replacement;
    }
    result.append(source, from, std::string::npos);
    return result;
}

} // namespace vk
