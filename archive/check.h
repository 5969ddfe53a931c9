#pragma once

#include "archive/archive_io.h"
#include "support/progress.h"

#include <functional>
#include <string>
#include <vector>

namespace vk {

struct TFinding {
    bool Damage = false; // false: worth knowing, but the archive is sound
    std::string Text;
    // A finding about a stored file: its name as stored (any bytes a damaged archive holds), which
    // Text quotes at NameAt as '"' + Name + '"'; NameAt is npos for other findings.
    std::string Name;
    std::size_t NameAt = std::string::npos;
};

// The finding's text with its stored name, if any, shown by `showName` in place of the plain quote.
std::string FindingText(const TFinding& finding, const std::function<std::string(const std::string&)>& showName);

// Verifies an archive without changing it, as the next writer will see it (a pending rollback
// applied): every block's size against its contents and the file, name lists against counts,
// references pointing to older stored records, stored sizes against entries, unique names,
// names a restore refuses (notes: the rest restores), the ToDo section, the used size against the file size, a leftover
// journal. With `readData`, every stored file is unpacked and its size and digest compared with its entry.
std::vector<TFinding> CheckArchive(const std::string& fileName, bool readData, TFileSystem& fs = PosixFileSystem(),
                                   TProgress* progress = nullptr);

bool IsSound(const std::vector<TFinding>& findings);

} // namespace vk
