// The restore dialog and the overwrite question: the tree a restore point opens as, its ticks,
// a restore run with and without paths, and every answer to "File already exists".
#include "dialogs/restore/overwrite_dialog.h"
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "qtcommon/file_dialogs.h"
#include "support/daycount.h"
#include "support/size_text.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>

using namespace vk;

using TAnswers = QList<QPair<TOverwriteChoice, bool>>;

// Runs the dialogs against real backups and checks the outcome in the tree model, in message boxes
// and on disk. The restore tests follow one path: build a project and back it up, open the dialog
// on a point number, set the target folder and ticks, then click Restore. That click returns only
// once the run is over, so results are read straight after it, and whatever answers a modal
// question must be in place before it. Tree paths are written with backslashes and disk paths with
// forward slashes. The expected sizes, dates and colours follow from the fixed byte counts and
// timestamps of the two-point fixture.
class TestRestoreDialog : public QObject {
    Q_OBJECT
private slots:
    void treeOrderSizesAndDrawing();
    void ticksPropagateThroughTheView();
    void nothingTickedIsRefused();
    void restoreWithPaths();
    void restoreWithoutPaths();
    void failuresAreListedAfterTheRun();
    // Qt Test pairs this with overwriteAnswers by the _data suffix: it is not run as a test
    // itself, but supplies the rows, and overwriteAnswers runs once for each row.
    void overwriteAnswers_data();
    void overwriteAnswers();
    void cancelLeavesTheRestTicked();
    void clearedTicksRepaintEachFolderOnce();
    void pointWithoutFiles();
    void viewButtonNeedsAFileNode();
    void overwriteQuestionLooksAsDesigned();
};

namespace {

// Answers every overwrite question of a run from a queue, recording what was preselected;
// a question beyond the queue is cancelled and counted.
class TOverwriteAnswerer : public QObject {
public:
    // The restore click blocks inside the question's own event loop, so the answer has to come
    // from a timer that fires within that loop. The object must be alive before the click, and it
    // polls until it is destroyed.
    explicit TOverwriteAnswerer(QList<QPair<TOverwriteChoice, bool>> answers) : FAnswers(std::move(answers)) {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
        FTimer.start();
    }
    QList<int> Preselected;
    QStringList Files;
    QStringList Sizes; // the existing and the stored file's lines
    int Unexpected = 0;

private:
    // Handles at most one question per tick. When no modal widget is up, or it is some other
    // dialog, the cast gives null and the next tick tries again.
    void Poll() {
        auto* question = qobject_cast<TOverwriteDialog*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible())
            return;
        // Recorded before SetChoice below changes it, so this is the selection the dialog itself
        // opened with.
        Preselected << static_cast<int>(question->Choice());
        Files << question->lblFile->text();
        Sizes << question->lblExisting->text() + " | " + question->lblStored->text();
        // Rejecting here keeps a surplus question from blocking the test for good; the count lets
        // the test report it afterwards.
        if (FAnswers.isEmpty()) {
            ++Unexpected;
            question->reject();
            return;
        }
        // The choice is selected even when the pair says to cancel, so a test can show that a
        // selection made before Cancel has no effect on the files.
        const auto [choice, accept] = FAnswers.takeFirst();
        question->SetChoice(choice);
        (accept ? question->btnOk : question->btnCancel)->click();
    }
    QList<QPair<TOverwriteChoice, bool>> FAnswers;
    QTimer FTimer;
};

// Two restore points: point 0 stores src/a.pas; point 1 adds doc/b.txt and refers to a.pas.
struct TTwoPoints {
    // The second backup finds src/a.pas unchanged, so point 1 lists both files while the content
    // of a.pas stays with point 0. The byte counts give distinct sizes: 1000 and 2072 add up to
    // 3072, exactly 3 KB.
    TTwoPoints() {
        project.Put("src/a.pas", QByteArray(1000, 'a'), 1650000000);
        pbf = project.Create();
        pbf->Backup({}, "", true);
        project.Put("doc/b.txt", QByteArray(2072, 'b'), 1660000000);
        pbf->Backup({}, "", true);
    }
    // Declared before pbf so that it is destroyed after it: the backup object goes first, then the
    // project it was created from.
    test::TProjectFixture project;
    std::unique_ptr<TPBF> pbf;
};

// Walks down from the root row, matching one name of the path per level against column 0. An empty
// path has no parts and gives the root itself; a name that is not found gives an invalid index.
QModelIndex Find(const TRestoreTreeModel& model, const QString& path) {
    QModelIndex at = model.index(0, 0);
    for (const QString& part : path.split('\\', Qt::SkipEmptyParts)) {
        QModelIndex found;
        for (int r = 0; r < model.rowCount(at); ++r)
            if (model.index(r, 0, at).data().toString() == part)
                found = model.index(r, 0, at);
        if (!found.isValid())
            return {};
        at = found;
    }
    return at;
}

// The texts of the four columns in order: name, point number, date and size in KB.
QStringList Row(const QModelIndex& index) {
    QStringList texts;
    for (int c = 0; c < 4; ++c)
        texts << index.siblingAtColumn(c).data().toString();
    return texts;
}

// An invalid index yields an empty variant, which converts to 0, the value of Qt::Unchecked. A
// mistyped path therefore reads as unticked, so pass only paths that are in the tree.
Qt::CheckState State(const TRestoreTreeModel& model, const QString& path) {
    return static_cast<Qt::CheckState>(Find(model, path).data(Qt::CheckStateRole).toInt());
}

// Sets the tick through the model, without the view or keyboard; the model carries it to the
// folders above and the rows below.
void Tick(TRestoreTreeModel& model, const QString& path) {
    model.setData(Find(model, path), Qt::Checked, Qt::CheckStateRole);
}

// The marker text sets a file that cannot be opened apart from one that is empty, and makes a
// failed comparison readable.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Puts an 8-byte file in the way of a restore, creating its folders first. The 8 bytes appear
// again in the question text that overwriteAnswers expects.
void Existing(const QString& path, std::time_t mtime) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("existing");
    // Closing flushes the buffered bytes. It has to come before utime, because a later write would
    // set the modification time back to now.
    file.close();
    const utimbuf times{mtime, mtime};
    ::utime(path.toLocal8Bit().constData(), &times);
}

} // namespace

void TestRestoreDialog::treeOrderSizesAndDrawing() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Restore"));
    TRestoreTreeModel& model = *dialog.Model();
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Size (kb)"));
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(dialog.tvFiles->isExpanded(root));
    // Sizes are bytes divided by 1024 with two decimals: 3072 gives 3.00 for the root, 2072 gives
    // 2.02 for doc and 1000 gives 0.98 for src. Folders that hold files show "..." for point and
    // date, even with a single file below them.
    QCOMPARE(Row(root), (QStringList{"Sample", "...", "...", "3.00"}));
    QCOMPARE(Row(model.index(0, 0, root)), (QStringList{"doc", "...", "...", "2.02"}));
    QCOMPARE(Row(model.index(1, 0, root)), (QStringList{"src", "...", "...", "0.98"}));
    const QModelIndex b = Find(model, "doc\\b.txt");
    const QModelIndex a = Find(model, "src\\a.pas");
    // Column 1 is the point that holds the file's content: 1 for b.txt, added by the second
    // backup, and 0 for a.pas, though the dialog shows point 1.
    QCOMPARE(Row(b), (QStringList{"b.txt", "1", QString::fromStdString(FormatDayCount(FileTimeToDayCount(1660000000))),
                                  "2.02"}));
    QCOMPARE(Row(a).mid(1),
             (QStringList{"0", QString::fromStdString(FormatDayCount(FileTimeToDayCount(1650000000))), "0.98"}));
    // Only the root opens expanded; the doc folder starts collapsed.
    QVERIFY(!dialog.tvFiles->isExpanded(b.parent()));

    auto bold = [](const QModelIndex& i) { return i.data(Qt::FontRole).value<QFont>().bold(); };
    auto colour = [](const QModelIndex& i) { return i.data(Qt::ForegroundRole).value<QBrush>().color(); };
    // Bold marks a folder with a file stored at the shown point somewhere below it. That holds for
    // doc and thus the root, but not for src, whose a.pas came with point 0. Files are not bold;
    // blue text marks them instead.
    QVERIFY(bold(root));
    QVERIFY(bold(b.parent()));
    QVERIFY(!bold(a.parent()));
    QVERIFY(!bold(b));
    QCOMPARE(colour(b), QColor(Qt::blue));
    // The colour applies to the whole row, not just to the name column.
    QCOMPARE(colour(b.siblingAtColumn(3)), QColor(Qt::blue));
    QCOMPARE(colour(a), QColor(Qt::black));
    QCOMPARE(colour(root), QColor(Qt::black));
    // Folders carry an icon and files do not.
    QVERIFY(!b.data(Qt::DecorationRole).isValid());
    QVERIFY(b.parent().data(Qt::DecorationRole).isValid());

    QCOMPARE(dialog.edtRestoreFolder->text(), QString::fromStdString(data.project.StoredFolder()));
    QVERIFY(dialog.cbPath->isChecked());
    dialog.resize(700, 450);
    // The file column takes the width minus 270, and less when the font widens the date column.
    QVERIFY(dialog.tvFiles->columnWidth(2) >= 110);
    // At a width of 700 the file column would get 700 - 270 = 430. Whatever the date column takes
    // beyond its 110 is taken from the file column, so adding that excess back gives 430 with any
    // font.
    QCOMPARE(dialog.tvFiles->columnWidth(0) + dialog.tvFiles->columnWidth(2) - 110, 430);
}

void TestRestoreDialog::ticksPropagateThroughTheView() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    // A widget gets keyboard focus only while its window is active, so this must come before
    // setFocus.
    QApplication::setActiveWindow(&dialog);
    TRestoreTreeModel& model = *dialog.Model();
    for (const char* path : {"", "doc", "doc\\b.txt", "src", "src\\a.pas"})
        QCOMPARE(State(model, path), Qt::Unchecked);
    // Space on the focused row ticks it, as a click on its box does.
    dialog.tvFiles->setFocus();
    dialog.tvFiles->setCurrentIndex(Find(model, "src"));
    QTest::keyClick(dialog.tvFiles, Qt::Key_Space);
    QCOMPARE(State(model, "src"), Qt::Checked);
    QCOMPARE(State(model, "src\\a.pas"), Qt::Checked);
    // src is fully ticked and doc is not, so the root is mixed; ticking b.txt next completes doc
    // and with it the root.
    QCOMPARE(State(model, ""), Qt::PartiallyChecked);
    Tick(model, "doc\\b.txt");
    QCOMPARE(State(model, ""), Qt::Checked);
    // A mixed root ticked by the user becomes checked throughout; cleared, nothing stays ticked.
    model.setData(Find(model, "src\\a.pas"), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(State(model, "src"), Qt::Unchecked);
    // At this point doc is ticked and src is not, so the root starts out partially checked. The
    // first Space ticks everything below it and the second clears everything.
    dialog.tvFiles->setCurrentIndex(Find(model, ""));
    QTest::keyClick(dialog.tvFiles, Qt::Key_Space);
    QCOMPARE(State(model, "src\\a.pas"), Qt::Checked);
    QTest::keyClick(dialog.tvFiles, Qt::Key_Space);
    QCOMPARE(State(model, "doc\\b.txt"), Qt::Unchecked);
}

void TestRestoreDialog::nothingTickedIsRefused() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    // In place before the click, because the error box comes up while the click is still running.
    test::TBoxAnswers boxes;
    dialog.btnRestore->click();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Caption, QString("Error!"));
    QCOMPARE(box.Text, QString("No files selected!"));
}

void TestRestoreDialog::restoreWithPaths() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    // Given without a trailing slash on purpose: the run adds one and writes it back to the edit
    // field, as checked below.
    const QString target = data.project.Root() + "/out";
    dialog.edtRestoreFolder->setText(target);
    // The empty path is the root, so this ticks both files.
    Tick(*dialog.Model(), "");
    test::TBoxAnswers boxes;
    dialog.btnRestore->click();
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.edtRestoreFolder->text(), target + "/");
    QCOMPARE(dialog.FileCount(), 2);
    QCOMPARE(Content(target + "/src/a.pas"), QByteArray(1000, 'a'));
    QCOMPARE(Content(target + "/doc/b.txt"), QByteArray(2072, 'b'));
    // The restored file gets the stored modification time, not the time of the restore.
    QCOMPARE(QFileInfo(target + "/doc/b.txt").lastModified().toSecsSinceEpoch(), 1660000000);
    // Restored files lose their ticks, so after a complete run the root is clear. The controls
    // must also be usable again for another run.
    QCOMPARE(State(*dialog.Model(), ""), Qt::Unchecked);
    QVERIFY(dialog.btnRestore->isEnabled());
    QVERIFY(dialog.tvFiles->isEnabled());
    QVERIFY(dialog.btnView->isEnabled());
}

// A file that cannot be written does not end the run: the others are restored, and the failure
// is listed with its reason once the run is over; the failed file stays ticked.
void TestRestoreDialog::failuresAreListedAfterTheRun() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    const QString target = data.project.Root() + "/out/";
    dialog.edtRestoreFolder->setText(target);
    QDir().mkpath(target);
    // A plain file named src stands where the folder src/ is needed, so a.pas cannot be written,
    // while doc/b.txt is not affected.
    QFile blocker(target + "src");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Tick(*dialog.Model(), "");
    test::TBoxAnswers boxes;
    dialog.btnRestore->click();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Caption, QString("Error!"));
    QCOMPARE(box.Text, "1 file could not be restored:\r\n\r\n\"src/a.pas\": Cannot write \"" + target +
                           "src/\": Not a directory.");
    QCOMPARE(Content(target + "doc/b.txt"), QByteArray(2072, 'b'));
    QCOMPARE(State(*dialog.Model(), "src\\a.pas"), Qt::Checked);
    QCOMPARE(State(*dialog.Model(), "doc\\b.txt"), Qt::Unchecked);
    // A failed file is not a cancelled run, although both leave ticks behind.
    QVERIFY(!dialog.Cancelled());
    QVERIFY(dialog.btnRestore->isEnabled());
}

void TestRestoreDialog::restoreWithoutPaths() {
    TTwoPoints data;
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    const QString target = data.project.Root() + "/flat/";
    dialog.edtRestoreFolder->setText(target);
    // Without paths a file goes straight into the target under its bare name, so src/a.pas becomes
    // a.pas there and no src folder is made.
    dialog.cbPath->setChecked(false);
    Tick(*dialog.Model(), "src");
    // Placed at the flattened location, so the question appears only if the run checks the path it
    // will really write to.
    Existing(target + "a.pas", 1600000000);
    TOverwriteAnswerer answerer({{TOverwriteChoice::Overwrite, true}});
    dialog.btnRestore->click();
    QCOMPARE(answerer.Files, QStringList{target + "a.pas"}); // the file it would replace
    QCOMPARE(Content(target + "a.pas"), QByteArray(1000, 'a'));
    QVERIFY(!QFileInfo::exists(target + "src"));
    QVERIFY(!QFileInfo::exists(target + "b.txt"));
    QCOMPARE(State(*dialog.Model(), "doc\\b.txt"), Qt::Unchecked);
}

void TestRestoreDialog::overwriteAnswers_data() {
    // Both targets exist; the run reaches doc\b.txt first, then src\a.pas.
    QTest::addColumn<TAnswers>("answers");
    // The stored files are dated 1650000000 and 1660000000. The two values used here, 1600000000
    // and 1700000000, lie before and after both, so "Only newer" decides the same way for either
    // file.
    QTest::addColumn<std::time_t>("existingDate");
    QTest::addColumn<QList<int>>("preselected");
    QTest::addColumn<QString>("outcome"); // b.txt, a.pas: w written, e existing kept
    // True only for a cancelled run. A skipped file counts as dealt with and loses its tick just
    // like a written one.
    QTest::addColumn<bool>("restTicked");
    using A = TAnswers;
    const std::time_t older = 1600000000, newer = 1700000000;
    // Each row queues exactly as many answers as there should be questions, and "preselected" has
    // one entry for each. Here b.txt is skipped and stays "e"; the second question again opens on
    // Skip (0), and Overwrite writes a.pas, giving "ew".
    QTest::newRow("Skip: asked again") << A{{TOverwriteChoice::Skip, true}, {TOverwriteChoice::Overwrite, true}}
                                       << older << QList<int>{0, 0} << "ew" << false;
    QTest::newRow("Skip all") << A{{TOverwriteChoice::SkipAll, true}} << older << QList<int>{0} << "ee" << false;
    // The first question opens on 0 and is answered with Overwrite, so b.txt is written. The
    // second opens on that last choice, 2, and is answered with Skip, so a.pas is kept: "we".
    QTest::newRow("Overwrite: asked again with Overwrite selected")
        << A{{TOverwriteChoice::Overwrite, true}, {TOverwriteChoice::Skip, true}} << older << QList<int>{0, 2} << "we"
        << false;
    // Uses the newer date to show that this answer ignores dates; with "Only newer" the same files
    // are kept.
    QTest::newRow("Overwrite all") << A{{TOverwriteChoice::OverwriteAll, true}} << newer << QList<int>{0} << "ww"
                                   << false;
    QTest::newRow("Only newer, existing older")
        << A{{TOverwriteChoice::OnlyNewer, true}} << older << QList<int>{0} << "ww" << false;
    QTest::newRow("Only newer, existing newer")
        << A{{TOverwriteChoice::OnlyNewer, true}} << newer << QList<int>{0} << "ee" << false;
    // "Overwrite all" is selected and then Cancel is clicked. Neither file may be written, so the
    // selection must not count without Ok.
    QTest::newRow("Cancel") << A{{TOverwriteChoice::OverwriteAll, false}} << older << QList<int>{0} << "ee" << true;
}

void TestRestoreDialog::overwriteAnswers() {
    QFETCH(TAnswers, answers);
    QFETCH(std::time_t, existingDate);
    QFETCH(QList<int>, preselected);
    QFETCH(QString, outcome);
    QFETCH(bool, restTicked);
    TTwoPoints data;
    const QString target = data.project.Root() + "/out/";
    // Both files must exist before the run, since the question is raised only for a target that is
    // already there.
    Existing(target + "doc/b.txt", existingDate);
    Existing(target + "src/a.pas", existingDate);
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    dialog.edtRestoreFolder->setText(target);
    Tick(*dialog.Model(), "");
    TOverwriteAnswerer answerer(answers);
    dialog.btnRestore->click();
    // Checked before the lists: it shows that the run asked no more often than the row allows. The
    // comparison after it also ensures that first() below has an element, as every row expects at
    // least one question.
    QCOMPARE(answerer.Unexpected, 0);
    QCOMPARE(answerer.Preselected, preselected);
    // The question names the file at the target, and both files' size and date.
    QCOMPARE(answerer.Files.first(), target + "doc/b.txt");
    QCOMPARE(answerer.Sizes.first(), QString("Existing file: 8 bytes, %1 | Stored file doc/b.txt: 2072 bytes, %2")
                                         .arg(QString::fromStdString(FormatDayCount(FileTimeToDayCount(existingDate))),
                                              QString::fromStdString(FormatDayCount(FileTimeToDayCount(1660000000)))));
    QCOMPARE(Content(target + "doc/b.txt"), outcome[0] == 'w' ? QByteArray(2072, 'b') : QByteArray("existing"));
    QCOMPARE(Content(target + "src/a.pas"), outcome[1] == 'w' ? QByteArray(1000, 'a') : QByteArray("existing"));
    // Cancelling on the first question leaves both files ticked; in the other rows the run ends
    // normally and clears both.
    QCOMPARE(dialog.Cancelled(), restTicked);
    QCOMPARE(State(*dialog.Model(), "doc\\b.txt"), restTicked ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(State(*dialog.Model(), "src\\a.pas"), restTicked ? Qt::Checked : Qt::Unchecked);
    QVERIFY(dialog.btnRestore->isEnabled());
}

void TestRestoreDialog::cancelLeavesTheRestTicked() {
    TTwoPoints data;
    const QString target = data.project.Root() + "/out/";
    // Only a.pas exists at the target. The run writes b.txt without asking and then stops at the
    // question for a.pas.
    Existing(target + "src/a.pas", 1600000000);
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    dialog.edtRestoreFolder->setText(target);
    Tick(*dialog.Model(), "");
    {
        // The block ends this answerer's life before the next one starts. With its queue used up
        // it would otherwise keep polling and reject the second run's question.
        TOverwriteAnswerer answerer({{TOverwriteChoice::Skip, false}});
        dialog.btnRestore->click();
        QCOMPARE(answerer.Files, QStringList{target + "src/a.pas"});
    }
    // b.txt was reached and written; a.pas stays ticked for the next run.
    QCOMPARE(Content(target + "doc/b.txt"), QByteArray(2072, 'b'));
    QCOMPARE(State(*dialog.Model(), "doc\\b.txt"), Qt::Unchecked);
    QCOMPARE(State(*dialog.Model(), "src\\a.pas"), Qt::Checked);
    QCOMPARE(State(*dialog.Model(), ""), Qt::PartiallyChecked);
    {
        // A new run starts with "Skip" selected again.
        TOverwriteAnswerer answerer({{TOverwriteChoice::Overwrite, true}});
        // Runs again with the ticks the cancelled run left, so only a.pas is counted.
        dialog.btnRestore->click();
        QCOMPARE(answerer.Preselected, QList<int>{int(TOverwriteChoice::Skip)});
        QCOMPARE(dialog.FileCount(), 1);
    }
    QCOMPARE(Content(target + "src/a.pas"), QByteArray(1000, 'a'));
    QCOMPARE(State(*dialog.Model(), ""), Qt::Unchecked);
}

// A run's cleared ticks reach the view as one range per folder and one signal for each folder
// above: a signal per row made the view look every row up, which cost more than the run.
void TestRestoreDialog::clearedTicksRepaintEachFolderOnce() {
    test::TProjectFixture project;
    for (const char* name : {"src/a.pas", "src/b.pas", "src/c.pas", "src/deep/d.pas"})
        project.Put(name, name);
    auto pbf = project.Create();
    pbf->Backup({}, "", true);
    TRestoreDialog dialog(nullptr, *pbf, 0);
    dialog.show();
    TRestoreTreeModel& model = *dialog.Model();
    const auto node = [&](const QString& path) { return model.NodeOf(Find(model, path)); };
    // Attached after the dialog is built, so that only the signals of the one call below are
    // counted.
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    // Passed out of order and leaving out b.pas. The nodes lie in two folders, src and src\deep,
    // so two file ranges are expected; the range from a.pas to c.pas simply spans b.pas.
    model.NodesCheckChanged({node("src\\a.pas"), node("src\\deep\\d.pas"), node("src\\c.pas")});

    // Each signal as the names at its ends, in name order, "first..last".
    QStringList signalled;
    for (const QList<QVariant>& args : spy) {
        const auto first = args[0].value<QModelIndex>(), last = args[1].value<QModelIndex>();
        // A dataChanged range must lie under one parent, so files of different folders can never
        // share a signal.
        QCOMPARE(first.parent(), last.parent());
        QStringList ends{QString::fromStdString(model.Tree().NodePath(model.NodeOf(first))),
                         QString::fromStdString(model.Tree().NodePath(model.NodeOf(last)))};
        // Sorting the ends, and later the whole list, keeps the test independent of row order and
        // of the order in which the signals are sent.
        ends.sort();
        signalled << ends.join("..");
    }
    signalled.sort();
    // The root's path is empty, so its signal reads "..". Two file ranges plus one signal each for
    // the root, src and src\deep make five; src is signalled once although both ranges lie below
    // it.
    QCOMPARE(signalled, (QStringList{"..", "src..src", "src\\a.pas..src\\c.pas", "src\\deep..src\\deep",
                                     "src\\deep\\d.pas..src\\deep\\d.pas"}));
}

void TestRestoreDialog::pointWithoutFiles() {
    test::TProjectFixture project;
    project.Put("only.txt", "x");
    auto pbf = project.Create();
    pbf->Backup({}, "", true);
    QFile::remove(project.Folder() + "/only.txt");
    // A backup that finds the only file gone still writes a point, so point 1 exists and is empty.
    QCOMPARE(pbf->Backup({}, "", true).Result, TBackupResult::Written);
    TRestoreDialog dialog(nullptr, *pbf, 1);
    dialog.show();
    TRestoreTreeModel& model = *dialog.Model();
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(model.rowCount(root), 0);
    // With nothing below it the root shows the point number itself instead of "...", and date and
    // size stay blank.
    QCOMPARE(Row(root), (QStringList{"Sample", "1", "", ""}));
    const QString target = project.Root() + "/out/";
    dialog.edtRestoreFolder->setText(target);
    // The ticked root counts as a selection. The run therefore goes through with zero files and no
    // message, unlike a run with nothing ticked at all.
    Tick(model, "");
    test::TBoxAnswers boxes;
    dialog.btnRestore->click();
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.FileCount(), 0);
    // The file is still stored in point 0; restoring point 1 must not bring it back.
    QVERIFY(!QFileInfo::exists(target + "only.txt"));
}

void TestRestoreDialog::viewButtonNeedsAFileNode() {
    TTwoPoints data;
    QStringList opened;
    // Replaces the file viewer with a recorder that notes which file and point would be opened. It
    // is set on the class rather than on one dialog, and it refers to the local list above.
    TRestoreDialog::SetFileViewOpener([&](QWidget*, TPBF&, const std::string& name, int point) {
        opened << QString::fromStdString(name) + "@" + QString::number(point);
    });
    TRestoreDialog dialog(nullptr, *data.pbf, 1);
    dialog.show();
    QVERIFY(!dialog.btnView->isHidden());
    QVERIFY(!dialog.btnView->isEnabled());
    dialog.tvFiles->setCurrentIndex(Find(*dialog.Model(), "doc"));
    QVERIFY(!dialog.btnView->isEnabled());
    // A double click on a folder row must not open the viewer either.
    dialog.vstFileListDblClick();
    QVERIFY(opened.isEmpty());
    dialog.tvFiles->setCurrentIndex(Find(*dialog.Model(), "src\\a.pas"));
    QVERIFY(dialog.btnView->isEnabled());
    dialog.btnView->click();
    // The dialog shows point 1, but the viewer is asked for point 0, where the content of a.pas is
    // stored.
    QCOMPARE(opened, QStringList{"src\\a.pas@0"});
    // The opener outlives the dialog and holds a reference to the local list, so it has to be
    // removed before this function returns.
    TRestoreDialog::SetFileViewOpener({});
}

void TestRestoreDialog::overwriteQuestionLooksAsDesigned() {
    TOverwriteDialog question;
    QCOMPARE(question.windowTitle(), QString("File already exists. What to do?"));
    QCOMPARE(int(question.Choice()), int(TOverwriteChoice::Skip));
    QStringList captions;
    // The button ids are the numeric values of TOverwriteChoice, so the captions must stay in the
    // order of the enum: 0 is Skip, 2 is Overwrite.
    for (int i = 0; i < 5; ++i)
        captions << question.FChoices->button(i)->text();
    QCOMPARE(captions, (QStringList{"Skip", "Skip all", "Overwrite", "Overwrite all", "Only newer"}));
    QCOMPARE(question.lblFile->width(), 377);
    QCOMPARE(question.btnOk->text(), QString("Ok"));
    QVERIFY(question.btnOk->isDefault());
    QString tooltip;
    // No button has this id, so the value stays -1 if the dialog is never shown or the focus is
    // not on one of the choices.
    int focused = -1;
    // Ask blocks until the dialog closes, so the inspection is arranged beforehand. The callback
    // only records values and closes the dialog; the comparisons wait until after Ask, because a
    // failing QCOMPARE returns only from the function it stands in.
    test::WhenDialogShown<TOverwriteDialog>(
        [&](TOverwriteDialog* shown) {
            tooltip = shown->lblFile->toolTip();
            focused = shown->FChoices->id(qobject_cast<QAbstractButton*>(shown->focusWidget()));
            QTest::keyClick(shown, Qt::Key_Escape);
        },
        QDialog::Accepted);
    // The target path contains "<b>" and the tooltip is expected to hold it as "&lt;b&gt;".
    // Unescaped, a rich-text tooltip would take it for markup and hide that part of the path.
    const TOverwriteAnswer answer =
        question.Ask({"src\\forms\\main.pas", 10, 45000, "/out/<b>/main.pas", 20, 45001}, TOverwriteChoice::Overwrite);
    QVERIFY2(tooltip.contains("/out/&lt;b&gt;/main.pas"), qPrintable(tooltip));
    QCOMPARE(focused, int(TOverwriteChoice::Overwrite));
    QVERIFY(!answer.Accepted);                                      // Escape stops the run ...
    QCOMPARE(int(answer.Choice), int(TOverwriteChoice::Overwrite)); // ... and the selection is still taken
}

// The Q_OBJECT class is defined in a .cpp, so its meta-object code is included after it; Qt Test
// finds the private slots through that code.
VK_GUI_TEST_MAIN(TestRestoreDialog)
#include "test_restore_dialog.moc"
