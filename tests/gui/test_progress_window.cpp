// The progress window: its lines, the shortening of the text line, the bar, and that it lets
// the application process events while the caller works.
#include "dialogs/common/progress_window.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace vk;

class TestProgressWindow : public QObject {
    Q_OBJECT
private slots:
    void layoutAsDesigned();
    void textLineShortensWholePathComponents();
    void textThatFitsIsShownAsGiven();
    void progressHideMovesLinesDown();
    void barFollowsMaxAndSteps();
    void pollLetsTimersRun();
    void factoryMakesOneWindowPerOperation();
};

void TestProgressWindow::layoutAsDesigned() {
    TProgressWindow progress;
    QCOMPARE(progress.size(), QSize(400, 67));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(progress.lblText->geometry().left(), 8);
    QCOMPARE(progress.lblText->geometry().top(), 24);
    QCOMPARE(progress.lblText->width(), 385);
    QCOMPARE(progress.pbProgress->geometry(), QRect(8, 40, 384, 17));
    QCOMPARE(progress.pbProgress->value(), 0);
}

void TestProgressWindow::textLineShortensWholePathComponents() {
    TProgressWindow progress;
    const QFontMetrics metrics(progress.lblText->font());
    // Make the last component alone wider than the line.
    QString wide = "a";
    while (metrics.horizontalAdvance("src\\forms\\" + wide) <= 385)
        wide += "a";
    progress.SetText(("src\\forms\\" + wide).toStdString());
    QTRY_COMPARE(progress.lblText->text(), QString("src/forms/")); // stored names show with '/'
    // A cut never happens at the last or last but one character: the folder before goes too.
    progress.SetText(("src\\" + wide + wide + "\\a").toStdString());
    QTRY_COMPARE(progress.lblText->text(), QString("src/"));
}

void TestProgressWindow::textThatFitsIsShownAsGiven() {
    TProgressWindow progress;
    progress.SetText("src\\forms\\");
    QTRY_COMPARE(progress.lblText->text(), QString("src/forms/"));
    progress.SetText("");
    QTRY_COMPARE(progress.lblText->text(), QString());
}

void TestProgressWindow::progressHideMovesLinesDown() {
    TProgressWindow progress;
    progress.Show();
    const int captionTop = progress.lblCaption->y();
    const int textTop = progress.lblText->y();
    progress.ProgressHide();
    progress.SetCaption("Looking for new files...");
    progress.SetText("src\\");
    QVERIFY(progress.pbProgress->isHidden());
    QCOMPARE(progress.lblCaption->y(), captionTop + 8);
    QCOMPARE(progress.lblText->y(), textTop + 16);
    QCOMPARE(progress.lblCaption->text(), QString("Looking for new files..."));
}

void TestProgressWindow::barFollowsMaxAndSteps() {
    TProgressWindow progress;
    progress.ProgressSetMax(3);
    progress.ProgressStep(1);
    progress.ProgressStep(1);
    const int unit = TProgressWindow::kPartSteps;
    QCOMPARE(progress.pbProgress->maximum(), 3 * unit);
    QTRY_COMPARE(progress.pbProgress->value(), 2 * unit);
    // The third file, a large one, moves the bar while it is worked on.
    progress.ProgressPart(25, 100);
    QTRY_COMPARE(progress.pbProgress->value(), 2 * unit + unit / 4);
    progress.ProgressPart(100, 100);
    QTRY_COMPARE(progress.pbProgress->value(), 3 * unit);
    progress.ProgressStep(1);
    QTRY_COMPARE(progress.pbProgress->value(), 3 * unit);
}

// A caller that only polls in its loop still lets queued timers and painting through.
void TestProgressWindow::pollLetsTimersRun() {
    TProgressWindow progress;
    progress.Show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 400)
        progress.Poll();
    QVERIFY(ticks > 0);
    QVERIFY(progress.EventRounds() > 1);
}

void TestProgressWindow::factoryMakesOneWindowPerOperation() {
    QWidget main;
    const ProgressFactory factory = MakeProgressFactory(&main);
    std::unique_ptr<TProgress> first = factory();
    std::unique_ptr<TProgress> second = factory();
    QVERIFY(dynamic_cast<TProgressWindow*>(first.get()));
    QVERIFY(first.get() != second.get());
}

VK_GUI_TEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
