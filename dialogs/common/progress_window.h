#pragma once

#include "support/progress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <string>

class QFrame;
class QLabel;
class QProgressBar;

namespace vk {

// The small borderless window of a long operation on the GUI thread: a caption line, a text line
// (as a rule a relative path, shortened to fit) and a bar. The text line and the bar follow the
// caller on a timer, not on every call: a caller that sets them once per file pays for a copy
// of the text, not for shortening and painting it. Changing a line lets the application process
// its pending events (at most every kTextEventInterval ms for the text line), so the program
// keeps painting while the caller works; Poll() does the same at most every kPollInterval ms.
class TProgressWindow : public QWidget, public TProgress {
    Q_OBJECT
public:
    static constexpr int kPollInterval = 50;
    // Bar units per step, so a large file's part moves the bar.
    static constexpr int kPartSteps = 100;
    static constexpr int kTextEventInterval = 50;
    // Ten times a second: painting more often took a tenth of a core from the work it shows.
    static constexpr int kRefreshInterval = 100;

    // Centred over `centreOver` (the screen when none) whenever it is shown.
    explicit TProgressWindow(QWidget* centreOver = nullptr);

    void Show() override;
    void SetCaption(const std::string& text) override;
    void SetText(const std::string& text) override;
    void ProgressSetMax(int value) override;
    void ProgressStep(int delta) override;
    void ProgressPart(std::int64_t done, std::int64_t total) override;
    void ProgressHide() override;
    void Poll() override;

    // The processed-events count (for tests).
    int EventRounds() const { return FEventRounds; }

    QLabel* lblCaption = nullptr;
    QLabel* lblText = nullptr;
    QProgressBar* pbProgress = nullptr;

private:
    void ProcessEvents();
    void CentreWindow();
    // Shows the newest text and bar position.
    void Refresh();
    void RefreshLater();
    // Moves the bar to `units` (clamped to its maximum) at the next refresh.
    void MoveTo(std::int64_t units);

    QFrame* pnlClient = nullptr;
    QWidget* FCentreOver = nullptr;
    QElapsedTimer FSinceEvents;
    QTimer* FRefresh = nullptr;
    std::string FText;
    bool FTextChanged = false;
    int FPosition = 0;
    int FEventRounds = 0;
    int FSteps = 0;
};

// The factory handed to TPBF::SetProgressFactory: every long operation gets its own window.
ProgressFactory MakeProgressFactory(QWidget* centreOver);

} // namespace vk
