#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

// What a long operation reports to. The window build shows a progress window, the command-line
// tool a terminal line; a quiet run creates one and never shows it.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void Show() {}
    virtual void SetCaption(const std::string& /*text*/) {}
    virtual void SetText(const std::string& /*text*/) {}
    virtual void ProgressSetMax(int /*value*/) {}
    virtual void ProgressStep(int /*delta*/) {}
    // How far the step under way (one large file) has come: `done` of `total` bytes. The next
    // ProgressStep completes it.
    virtual void ProgressPart(std::int64_t /*done*/, std::int64_t /*total*/) {}
    virtual void ProgressHide() {}
    // Called often inside long loops (every piece of a large file): a chance to keep the
    // window painting. Implementations keep it cheap by acting at most every few ten ms.
    virtual void Poll() {}
};

// Creates the progress object of one operation; the operation owns it until it ends.
using ProgressFactory = std::function<std::unique_ptr<TProgress>()>;

} // namespace vk
