// User data shows as typed: labels and tool tips never read a name, folder or file as markup,
// and a long path in the info panel keeps its start and its file name.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/backup/backup_dialog.h"
#include "dialogs/common/progress_window.h"
#include "qtcommon/plain_text.h"
#include "tests/gui/gui_test_util.h"

#include <QLabel>
#include <QTextDocument>

using namespace vk;

namespace {

// The text a user sees for `text` shown with `format` (tool tips are shown as AutoText).
QString Seen(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    // Text is returned as it is when no markup would be read from it. With AutoText, "x<i>y"
    // counts as rich text, goes through the document below and comes back as "xy", so a comparison
    // with the typed name fails.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The label's own format decides: a PlainText label passes any text through, an AutoText label
// loses its tags here.
QString Seen(const QLabel* label) {
    return Seen(label->text(), label->textFormat());
}

} // namespace

// Each test puts names that look like HTML into a window and compares what Seen makes of the shown
// text with the name as typed. The last test covers the shortening in TPathLabel.
class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void mainWindowShowsNamesAsTyped();
    void backupAndProgressShowNamesAsTyped();
    void longPathIsElidedInTheMiddle();
};

void TestPlainText::mainWindowShowsNamesAsTyped() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("x<i>y");
    TMainWindow& window = fixture.Open();
    // A narrow TPathLabel shortens its text, so the window is made wide enough for whole paths.
    window.resize(1400, 600);
    window.show();
    TProjectNode* node = window.AttachProjectBackupFile(nullptr, archive);
    QVERIFY(node);
    test::ProjectTree(window)->SelectNode(node);
    QCOMPARE(node->text(0), QString("x<i>y"));
    // The raw tool tip may differ from the path; it only has to look like it once it is displayed.
    QCOMPARE(Seen(node->data(0, Qt::ToolTipRole).toString()), archive);
    QCOMPARE(Seen(test::Child<TPathLabel>(&window, "archiveFileLabel")), archive);
    QCOMPARE(Seen(test::Child<TPathLabel>(&window, "projectFolderLabel")), fixture.Path("x<i>y-src") + "/");
    QCOMPARE(Seen(test::Child<TPathLabel>(&window, "archiveFileLabel")->toolTip()), archive);
    QCOMPARE(Seen(test::Child<TPathLabel>(&window, "projectFolderLabel")->toolTip()), fixture.Path("x<i>y-src") + "/");
}

void TestPlainText::backupAndProgressShowNamesAsTyped() {
    test::TMainFixture fixture;
    // The "&amp;" checks entities as well as tags: read as HTML it would show as "&".
    const QString archive = fixture.Archive("<b>Bold</b> &amp; co");
    TPBF pbf(archive.toStdString());
    QCOMPARE(int(pbf.Open()), int(TOpenResult::Ok));
    TBackupDialog backup(nullptr, pbf);
    backup.FormShow();
    QCOMPARE(Seen(backup.lblProjectName), QString("<b>Bold</b> &amp; co"));

    TProgressWindow progress;
    progress.SetCaption("<i>caption</i>");
    progress.SetText("src/<i>x</i>.c");
    QCOMPARE(Seen(progress.lblCaption), QString("<i>caption</i>"));
    QTRY_COMPARE(Seen(progress.lblText), QString("src/<i>x</i>.c")); // the text line follows on a timer
}

void TestPlainText::longPathIsElidedInTheMiddle() {
    TPathLabel label;
    const QString path = "/home/user/" + QString(40, 'm') + "/archive-end.pbf";
    label.SetPath(path);
    // Half the width the path needs, so the 67 characters can't fit and the middle must go.
    label.resize(label.fontMetrics().horizontalAdvance(path) / 2, 20);
    label.show();
    const QString shown = Seen(&label);
    QVERIFY2(shown.startsWith("/home/") && shown.endsWith("archive-end.pbf"), qPrintable(shown));
    QVERIFY(shown.size() < path.size());
    // Only the shown text is shortened; the stored path stays whole, which lets the wider label
    // below show all of it again.
    QCOMPARE(label.Path(), path);
    label.resize(label.fontMetrics().horizontalAdvance(path) + 20, 20);
    QCOMPARE(Seen(&label), path);
}

VK_GUI_TEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
