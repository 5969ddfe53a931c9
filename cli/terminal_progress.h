#pragma once

#include "support/progress.h"

#include <chrono>
#include <string>

namespace vk::cli {

// One line on standard error, redrawn in place at most ten times a second and cleared at the end.
class TTerminalProgress final : public TProgress {
public:
    ~TTerminalProgress() override;
    void Show() override;
    void SetCaption(const std::string& text) override;
    void SetText(const std::string& text) override;
    void ProgressSetMax(int value) override { FMax = value; }
    void ProgressStep(int delta) override;
    void ProgressHide() override { FMax = 0; }

private:
    void Draw(bool force);

    bool FShown = false;
    std::string FCaption;
    std::string FText;
    int FMax = 0;
    int FPosition = 0;
    std::size_t FDrawnWidth = 0;
    std::chrono::steady_clock::time_point FLastDraw{};
};

} // namespace vk::cli
