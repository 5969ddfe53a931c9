#pragma once

#include <string>

namespace vk {

// Multi-line texts (descriptions) are stored with CR LF line breaks, the archive's convention;
// the editors on this system work with LF.
std::string MemoTextToStored(const std::string& edited);
std::string StoredTextToMemo(const std::string& stored);

} // namespace vk
