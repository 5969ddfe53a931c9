#pragma once

#include "archive/pbf.h"
#include "support/workpool.h"

#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace vk {

// Reads and unpacks the small files of a restore run on the workers, ahead of the thread that
// writes them, within a bounded window; large files are left to be streamed by the writer.
class TUnpackAhead {
public:
    TUnpackAhead(const TPBF& pbf, const std::vector<TEffectiveFile>& files);

    // The content of the next file, waiting for it (calling `poll` meanwhile), or nothing when
    // the caller must stream it itself. An error reading the file is thrown here, when its turn
    // comes. Every file is either taken or skipped, in order.
    std::optional<std::string> Take(const std::function<void()>& poll);
    // Passes over the next file, which is not written: whatever its reading gave is dropped.
    void Skip();

private:
    std::future<std::optional<std::string>> Next();
    void Fill();

    const TPBF& FPBF;
    const std::vector<TEffectiveFile>& FFiles;
    std::deque<std::future<std::optional<std::string>>> FWindow; // files[FTaken] .. files[FNext - 1]
    std::size_t FTaken = 0;
    std::size_t FNext = 0;
    std::int64_t FWindowBytes = 0;
    TWorkPool FPool; // last: its threads finish before the rest goes
};

} // namespace vk
