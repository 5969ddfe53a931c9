/*
 * Draws the caption, a counter and a text as one line on standard error. The setters store their
 * value and most then call Draw, which does nothing before Show. Show and a new caption draw at
 * once, while texts and steps are limited in rate.
 */
#include "cli/terminal_progress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vk::cli {

namespace {

std::size_t TerminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
        return size.ws_col;
    return 80;
}

} // namespace

TTerminalProgress::~TTerminalProgress() {
    if (FShown && FDrawnWidth > 0)
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(FDrawnWidth), "");
}

void TTerminalProgress::Show() {
    FShown = true;
    Draw(true);
}

void TTerminalProgress::SetCaption(const std::string& text) {
    FCaption = text;
    Draw(true);
}

void TTerminalProgress::SetText(const std::string& text) {
    FText = text;
    Draw(false);
}

void TTerminalProgress::ProgressStep(int delta) {
    FPosition += delta;
    Draw(false);
}

void TTerminalProgress::Draw(bool force) {
    if (!FShown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A draw skipped here loses nothing, as the stored values appear with the next one.
    if (!force && now - FLastDraw < std::chrono::milliseconds(100))
        return;
    FLastDraw = now;
    std::string line = FCaption;
    if (FMax > 0)
        line += " [" + std::to_string(FPosition) + "/" + std::to_string(FMax) + "]";
    if (!FText.empty())
        line += " " + FText;
    // The last column stays free, because a wrapped line could not be redrawn with a carriage
    // return.
    const std::size_t width = TerminalWidth() - 1;
    if (line.size() > width)
        line = line.substr(0, width);
    // Spaces cover the rest of a longer earlier line: 30 characters before and 22 now give 8
    // spaces.
    std::fprintf(stderr, "\r%s%*s", line.c_str(),
                 static_cast<int>(FDrawnWidth > line.size() ? FDrawnWidth - line.size() : 0), "");
    std::fflush(stderr);
    FDrawnWidth = line.size();
}

} // namespace vk::cli
