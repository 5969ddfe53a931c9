// The message boxes and the shell: the replaceable hooks, and the real boxes' buttons and icons.
#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace vk;

// Runs the box functions in two ways. While a test::TBoxAnswers object lives, a call takes its
// answer from the queue and is recorded; in the test without one a real QMessageBox opens and a
// callback presses its button. The data slots supply rows to the slots of the same name. The shell
// and file dialog tests likewise prepare a recorder or an answer before the call and look at what
// arrived after it.
class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void handlerAnswersQuestions_data();
    void handlerAnswersQuestions();
    void realBoxesShowButtonsAndIcon_data();
    void realBoxesShowButtonsAndIcon();
    void shellOpenIsRecorded();
    void fileDialogTakesNextAnswerOnce();
};

void TestMessageBoxes::handlerAnswersQuestions_data() {
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("answer");
    QTest::newRow("question yes") << false << true;
    QTest::newRow("question no") << false << false;
    QTest::newRow("warning question yes") << true << true;
    QTest::newRow("warning question no") << true << false;
}

void TestMessageBoxes::handlerAnswersQuestions() {
    QFETCH(bool, warning);
    QFETCH(bool, answer);
    test::TBoxAnswers boxes;
    boxes.Queue(answer);
    const bool result = warning ? WarningQuestionBox(nullptr, "Warning!", "Delete?") : QuestionBox(nullptr, "Q", "Go?");
    QCOMPARE(result, answer);
    // Both functions return the same answers, so only the recorded kind shows that the right one
    // ran.
    QCOMPARE(boxes.Single().Kind, warning ? TBoxKind::WarningQuestion : TBoxKind::Question);
}

// The enum values travel as int, so TBoxKind needs no meta type declaration; the test casts them
// back.
void TestMessageBoxes::realBoxesShowButtonsAndIcon_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("yesNo");
    QTest::newRow("QuestionBox") << int(TBoxKind::Question) << int(QMessageBox::Question) << true;
    QTest::newRow("InfoBox") << int(TBoxKind::Info) << int(QMessageBox::Information) << false;
    QTest::newRow("ErrorBox") << int(TBoxKind::Error) << int(QMessageBox::Critical) << false;
    QTest::newRow("WarningQuestionBox") << int(TBoxKind::WarningQuestion) << int(QMessageBox::Warning) << true;
    // Has the same icon as the row before, so only the buttons tell the two boxes apart.
    QTest::newRow("WarningBox") << int(TBoxKind::Warning) << int(QMessageBox::Warning) << false;
}

// The real box: caption, text with CR LF shown as a line break, icon and buttons; pressing Yes
// answers true.
void TestMessageBoxes::realBoxesShowButtonsAndIcon() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(bool, yesNo);
    // A failed check inside the callback leaves only the callback. This flag then stays false, as
    // it does when no box appears at all, and the test fails on it at the end.
    bool checked = false;
    // Set up before the box opens, because the box call doesn't return until a button is pressed.
    test::WhenModalShown([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Caption!"));
        QCOMPARE(box->text(), QString("one\ntwo"));
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->button(QMessageBox::Yes) != nullptr, yesNo);
        QCOMPARE(box->button(QMessageBox::Ok) != nullptr, !yesNo);
        checked = true;
        (yesNo ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok))->click();
    });
    const QString text = "one\r\ntwo";
    // Stays false for the boxes that only inform, which matches their yesNo of false in the last
    // comparison.
    bool result = false;
    switch (TBoxKind(kind)) {
    case TBoxKind::Question:
        result = QuestionBox(nullptr, "Caption!", text);
        break;
    case TBoxKind::Info:
        InfoBox(nullptr, "Caption!", text);
        break;
    case TBoxKind::Error:
        ErrorBox(nullptr, "Caption!", text);
        break;
    case TBoxKind::WarningQuestion:
        result = WarningQuestionBox(nullptr, "Caption!", text);
        break;
    case TBoxKind::Warning:
        WarningBox(nullptr, "Caption!", text);
        break;
    }
    QVERIFY(checked);
    QCOMPARE(result, yesNo);
}

void TestMessageBoxes::shellOpenIsRecorded() {
    // Must exist before ShellOpen is called, so that the call is recorded as a pair of target and
    // verb.
    test::TShellRecorder shell;
    ShellOpen("mailto:someone@example.org", "open");
    QCOMPARE(shell.Calls().size(), 1);
    QCOMPARE(shell.Calls().first().first, QString("mailto:someone@example.org"));
    QCOMPARE(shell.Calls().first().second, QString("open"));
}

void TestMessageBoxes::fileDialogTakesNextAnswerOnce() {
    TFileDialog::SetNextFileName("/tmp/x.htm");
    QCOMPARE(TFileDialog::GetSaveFileName(nullptr, "Save", "Proj.htm", "HTML files (*.htm *.html)", "htm"),
             QString("/tmp/x.htm"));
    QCOMPARE(TFileDialog::LastProposedName(), QString("Proj.htm"));
    // An empty list plays the cancelled picker.
    TFileDialog::SetNextFileNames({});
    QVERIFY(TFileDialog::GetOpenFileNames(nullptr, "Open", "*.pbf").isEmpty());
}

VK_GUI_TEST_MAIN(TestMessageBoxes)
#include "test_message_box.moc"
