/*
 * Shows the progress of a long operation from the thread that does the work. Setters store the
 * newest text and bar position and start a one-shot timer; Refresh then brings both to the
 * widgets. The timer fires only while events are processed, which Show, SetCaption, SetText,
 * ProgressHide and Poll see to. A caller that only moves the bar therefore has to call Poll now
 * and then.
 */
#include "dialogs/common/progress_window.h"

#include "qtcommon/plain_text.h"
#include "support/paths.h"
#include "support/stored_text.h"
#include "window_rules/progress_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace vk {

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 67;
constexpr int kTextWidth = 385;

} // namespace

// The window has no parent, so whoever creates it must delete it; FCentreOver serves only for the
// position.
TProgressWindow::TProgressWindow(QWidget* centreOver)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), FCentreOver(centreOver) {
    setObjectName("frmProgress");
    setWindowTitle("frmProgressWindow");
    // Keeps the keyboard focus where it was when the window appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kClientWidth, kClientHeight);

    pnlClient = new QFrame(this);
    pnlClient->setObjectName("pnlClient");
    pnlClient->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlClient->setGeometry(0, 0, kClientWidth, kClientHeight);

    lblCaption = new QLabel(pnlClient);
    lblCaption->setObjectName("lblCaption");
    MakePlain(lblCaption);
    lblCaption->move(8, 8);

    lblText = new QLabel(pnlClient);
    lblText->setObjectName("lblText");
    MakePlain(lblText);
    lblText->setGeometry(8, 24, kTextWidth, lblCaption->sizeHint().height());

    pbProgress = new QProgressBar(pnlClient);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setGeometry(8, 40, 384, 17);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    FRefresh = new QTimer(this);
    FRefresh->setSingleShot(true);
    FRefresh->setInterval(kRefreshInterval);
    connect(FRefresh, &QTimer::timeout, this, &TProgressWindow::Refresh);
    FSinceEvents.start();
}

void TProgressWindow::Show() {
    CentreWindow();
    show();
    raise();
    ProcessEvents();
}

void TProgressWindow::SetCaption(const std::string& text) {
    lblCaption->setText(QString::fromStdString(text));
    lblCaption->adjustSize();
    // A caption appears at once, together with any text and position still waiting.
    Refresh();
    ProcessEvents();
}

void TProgressWindow::SetText(const std::string& text) {
    FText = text;
    FTextChanged = true;
    RefreshLater();
    if (FSinceEvents.elapsed() >= kTextEventInterval)
        ProcessEvents();
}

void TProgressWindow::ProgressSetMax(int value) {
    // Computed in 64 bits and capped: 30 million steps would be 3,000,000,000 units, more than an
    // int holds.
    const std::int64_t units = std::int64_t(value) * kPartSteps;
    pbProgress->setMaximum(static_cast<int>(std::min<std::int64_t>(units, std::numeric_limits<int>::max())));
    FPosition = std::min(FPosition, pbProgress->maximum());
}

void TProgressWindow::ProgressStep(int delta) {
    FSteps += delta;
    MoveTo(std::int64_t(FSteps) * kPartSteps);
}

void TProgressWindow::ProgressPart(std::int64_t done, std::int64_t total) {
    // An empty file has no parts to show, and the division needs a total above zero.
    if (total <= 0)
        return;
    // With 3 steps done, 50 of 200 gives 25 units, so the bar goes to 325.
    const std::int64_t part = std::clamp<std::int64_t>(done * kPartSteps / total, 0, kPartSteps);
    MoveTo(std::int64_t(FSteps) * kPartSteps + part);
}

void TProgressWindow::MoveTo(std::int64_t units) {
    FPosition = static_cast<int>(std::min<std::int64_t>(pbProgress->maximum(), units));
    RefreshLater();
}

void TProgressWindow::RefreshLater() {
    // A running timer is left alone; restarting it on each call would put off the refresh as long
    // as calls keep coming.
    if (!FRefresh->isActive())
        FRefresh->start();
}

void TProgressWindow::Refresh() {
    // A direct call also covers what the pending timer would have shown.
    FRefresh->stop();
    if (FTextChanged) {
        const QFontMetrics metrics(lblText->font());
        // Only the newest text is measured; those replaced since the last refresh cost nothing
        // here.
        const std::string shown = ShortenProgressText(FText, lblText->width(), [&metrics](const std::string& s) {
            return metrics.horizontalAdvance(QString::fromStdString(s));
        });
        lblText->setText(QString::fromStdString(ToNativeName(shown)));
        FTextChanged = false;
    }
    pbProgress->setValue(FPosition);
}

void TProgressWindow::ProgressHide() {
    pbProgress->hide();
    // Spreads the two lines over the bar's space: the caption moves from 8 to 16, the text from 24
    // to 40. Each call moves them again.
    lblCaption->move(lblCaption->x(), lblCaption->y() + 8);
    lblText->move(lblText->x(), lblText->y() + 16);
    ProcessEvents();
}

void TProgressWindow::Poll() {
    if (FSinceEvents.elapsed() >= kPollInterval)
        ProcessEvents();
}

void TProgressWindow::ProcessEvents() {
    // Restarted first, so a Poll from inside an event handler doesn't process events again at
    // once.
    FSinceEvents.restart();
    ++FEventRounds;
    // This includes clicks and keys, so the caller must disable whatever may not be used during
    // its work.
    QApplication::processEvents(QEventLoop::AllEvents);
}

void TProgressWindow::CentreWindow() {
    QRect area;
    if (FCentreOver && FCentreOver->isVisible())
        area = FCentreOver->frameGeometry();
    else if (QScreen* screen = QApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

ProgressFactory MakeProgressFactory(QWidget* centreOver) {
    // The factory can outlive the widget; the pointer then turns null and new windows are centred
    // on the screen.
    QPointer<QWidget> owner(centreOver);
    return [owner]() -> std::unique_ptr<TProgress> { return std::make_unique<TProgressWindow>(owner.data()); };
}

} // namespace vk
