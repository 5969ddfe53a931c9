// The project dialog: its checks and their order, the archive a new project gets, the
// properties mode, and how it hands the exclusion lists to the exclusions dialog and back.
#include "dialogs/project/exclusions_dialog.h"
#include "dialogs/project/project_properties_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "support/listtext.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace vk;

// Drives TProjectPropertiesDialog through its public widgets: a test fills the edits, clicks a
// button, then looks at the recorded boxes, the dialog's result and the archive on disk. Without
// an archive the dialog creates a new project; with a TPBF pointer it edits that archive's
// properties. TProjectFixture supplies the folder and archive paths. TBoxAnswers must be alive
// before a click that may raise a box, and hooks for nested dialogs must be set before the click
// that opens them.
class TestProjectDialog : public QObject {
    Q_OBJECT
private slots:
    void checksInOrder_data();
    void checksInOrder();
    void newProjectCreatesArchive_data();
    void newProjectCreatesArchive();
    void enterSavesExceptInDescription();
    void unwritableArchiveKeepsDialogOpen();
    void existingFileIsReplacedOnlyWhenFree_data();
    void existingFileIsReplacedOnlyWhenFree();
    void propertiesShowStoredValuesReadOnly();
    void propertiesSaveFolderWithSeparator();
    void propertiesOfRemovedFolder();
    void exclusionsNeedAFolder();
    void exclusionsCancelledOrConfirmed();
    void entryFunctionReturnsCreatedFile();
};

namespace {

// Writes straight into the edits and so bypasses the file picker. That matters to the replace
// test, where a file chosen in the picker is treated differently from one that was typed.
void Fill(TProjectPropertiesDialog& dialog, const QString& name, const QString& folder, const QString& file) {
    dialog.leProjectName->setText(name);
    dialog.leProjectFolder->setText(folder);
    dialog.leProjectFile->setText(file);
}

} // namespace

// The rows prove the order as well as the checks. With everything empty the name is reported, and
// "folder empty" also lacks a file name, yet the folder is reported. The texts are compared letter
// by letter.
void TestProjectDialog::checksInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // "ok", "missing", "file" or empty
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "Project name is requires!";
    QTest::newRow("name empty, rest fine") << ""
                                           << "ok"
                                           << "a.pbf"
                                           << "Project name is requires!";
    QTest::newRow("folder empty") << "App"
                                  << ""
                                  << ""
                                  << "Invalid project folder (it must exists)!";
    QTest::newRow("folder missing") << "App"
                                    << "missing"
                                    << "a.pbf"
                                    << "Invalid project folder (it must exists)!";
    // The path exists but isn't a folder, so a mere test for existence would let it through.
    QTest::newRow("folder is a file") << "App"
                                      << "file"
                                      << "a.pbf"
                                      << "Invalid project folder (it must exists)!";
    QTest::newRow("file empty") << "App"
                                << "ok"
                                << ""
                                << "Archive file name requires!";
}

void TestProjectDialog::checksInOrder() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, message);
    test::TProjectFixture project;
    const QString plainFile = project.Put("plain.txt", "x");
    // Turns the row's word into a real path, since the fixture's root is known only while the test
    // runs.
    const QString folderText = folder == "ok"        ? project.Folder()
                               : folder == "missing" ? project.Root() + "/missing"
                               : folder == "file"    ? plainFile
                                                     : QString();
    TProjectPropertiesDialog dialog;
    dialog.show();
    // An empty file name has to stay empty; joined with the root it would become a path and miss
    // the check.
    Fill(dialog, name, folderText, file.isEmpty() ? QString() : project.Root() + "/" + file);
    test::TBoxAnswers boxes;
    dialog.btnSave->click();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Warning);
    QCOMPARE(box.Caption, QString("Warning!"));
    QCOMPARE(box.Text, message);
    QVERIFY(dialog.isVisible());
    // A refused save must not leave an archive behind.
    QVERIFY(!QFile::exists(project.Root() + "/a.pbf"));
}

// A value of -1 means that the control isn't touched, so the first row checks the dialog's own
// defaults.
void TestProjectDialog::newProjectCreatesArchive_data() {
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("compare");
    QTest::newRow("defaults: zlib, name and hash") << -1 << -1;
    QTest::newRow("no compression, name size date") << 0 << 1;
}

void TestProjectDialog::newProjectCreatesArchive() {
    QFETCH(int, compression);
    QFETCH(int, compare);
    test::TProjectFixture project;
    TProjectPropertiesDialog dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Creating new progect"));
    QCOMPARE(dialog.cbCompression->currentIndex(), 1);
    QCOMPARE(dialog.CompareIndex(), 0);
    // The outer spaces are deliberate: the name is expected in the archive untrimmed.
    Fill(dialog, "  My App ", project.Folder(), project.ArchivePath());
    // Trailing blanks, the tab and the last line break must all survive. Each "\n" of the edit is
    // stored as "\r\n", so the text ends with "\r\n" in the archive.
    dialog.mProjectDesc->setPlainText("First line  \n\tsecond line\n");
    if (compression >= 0)
        dialog.cbCompression->setCurrentIndex(compression);
    if (compare >= 0)
        dialog.SetCompareIndex(compare);
    test::TBoxAnswers boxes;
    dialog.btnSave->click();
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Opening the archive anew checks what reached the disk and not what the dialog holds.
    auto pbf = project.Open();
    QCOMPARE(pbf->ProjectName(), std::string("  My App "));
    QCOMPARE(pbf->ProjectFolder(), project.StoredFolder());
    QCOMPARE(pbf->Properties().Description, std::string("First line  \r\n\tsecond line\r\n"));
    // Untouched, the combo box stays at index 1, so -1 expects 1 and the other row expects its own
    // 0.
    QCOMPARE(int(pbf->Compression()), compression < 0 ? 1 : compression);
    // Index 0 compares by hash and index 1 doesn't. Both -1 (default, index 0) and 0 therefore
    // expect the flag to be set, while 1 expects it to be clear.
    QCOMPARE(pbf->HasFlag(pfCompareByHash), compare <= 0);
    QVERIFY(pbf->Properties().ExcludeMasks.empty());
    QVERIFY(pbf->Properties().ExcludeFolders.empty());
    QCOMPARE(pbf->PointCount(), 0);
}

void TestProjectDialog::enterSavesExceptInDescription() {
    TProjectPropertiesDialog dialog;
    dialog.show();
    // Keyboard focus takes effect only in the active window, so the setFocus calls below depend on
    // this.
    QApplication::setActiveWindow(&dialog);
    test::TBoxAnswers boxes;
    dialog.mProjectDesc->setFocus();
    QTest::keyClick(dialog.mProjectDesc, Qt::Key_Return);
    // Had Return reached the Save button, the empty name would have raised a warning here.
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.mProjectDesc->toPlainText(), QString("\n"));
    dialog.leProjectName->setFocus();
    QTest::keyClick(dialog.leProjectName, Qt::Key_Return);
    // The warning about the name is the proof that Return started a save from this edit.
    QCOMPARE(boxes.Single().Text, QString("Project name is requires!"));
}

void TestProjectDialog::unwritableArchiveKeepsDialogOpen() {
    test::TProjectFixture project;
    TProjectPropertiesDialog dialog;
    dialog.show();
    // The parent folders don't exist, so all field checks pass and creating the file is what
    // fails. That is why an Error box is expected here and not a Warning.
    Fill(dialog, "App", project.Folder(), project.Root() + "/no/such/folder/a.pbf");
    test::TBoxAnswers boxes;
    dialog.btnSave->click();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.result() != QDialog::Accepted);
}

// The three "warning" rows queue a Yes and still expect no replacement: an archive in use is
// refused whatever the answer. The last row queues a No and expects a replacement without any box,
// because the picker has already asked.
void TestProjectDialog::existingFileIsReplacedOnlyWhenFree_data() {
    QTest::addColumn<QString>("holder"); // "tree", "writer" or "none"
    QTest::addColumn<bool>("picked");    // chosen in the save picker, which asked already
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("box"); // TBoxKind, -1 for none
    QTest::addColumn<bool>("replaced");
    const int warning = int(TBoxKind::Warning), question = int(TBoxKind::WarningQuestion);
    QTest::newRow("archive attached in the tree") << "tree" << false << true << warning << false;
    QTest::newRow("attached, picked in the picker") << "tree" << true << true << warning << false;
    QTest::newRow("archive open in another writer") << "writer" << false << true << warning << false;
    QTest::newRow("other file, answered No") << "none" << false << false << question << false;
    QTest::newRow("other file, answered Yes") << "none" << false << true << question << true;
    QTest::newRow("other file picked in the picker") << "none" << true << false << -1 << true;
}

void TestProjectDialog::existingFileIsReplacedOnlyWhenFree() {
    QFETCH(QString, holder);
    QFETCH(bool, picked);
    QFETCH(bool, answer);
    QFETCH(int, box);
    QFETCH(bool, replaced);
    test::TProjectFixture project;
    std::unique_ptr<TPBF> writer = project.Create();
    // Gives the archive a restore point, so its bytes differ from those of a freshly created one.
    writer->Backup({}, "old point", true);
    // Only the "writer" row keeps the archive open during the save; for the others it must be
    // closed first.
    if (holder != "writer")
        writer.reset();
    // Taken before the dialog runs, as the reference for whether the file was replaced.
    const QByteArray before = [&] {
        QFile file(project.ArchivePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    TProjectPropertiesDialog dialog;
    // The dialog learns about attached archives only through this callback, so no tree is needed
    // here.
    if (holder == "tree")
        dialog.FIsAttached = [&](const std::string& file) { return file == project.ArchivePath().toStdString(); };
    else
        dialog.FIsAttached = [](const std::string&) { return false; };
    dialog.show();
    Fill(dialog, "App", project.Folder(), project.ArchivePath());
    // Clicking the picker button puts the same path into the edit, but the dialog now knows that
    // it was picked.
    if (picked) {
        TFileDialog::SetNextFileName(project.ArchivePath());
        dialog.sbProjectFile->click();
    }
    test::TBoxAnswers boxes;
    boxes.Queue(answer);
    dialog.btnSave->click();
    // Here -1 stands for no box at all, neither a warning nor a question.
    if (box < 0) {
        QVERIFY(boxes.Calls().isEmpty());
    } else {
        QCOMPARE(int(boxes.Single().Kind), box);
        QVERIFY2(boxes.Single().Text.contains(project.ArchivePath()), qPrintable(boxes.Single().Text));
    }
    // A save that replaced the file closes the dialog; a refused one or a No keeps it open for
    // another name.
    QCOMPARE(dialog.isVisible(), !replaced);
    // Closes the writer, if the row kept one, before the file is read again.
    writer.reset();
    QFile file(project.ArchivePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares two truth values: changed bytes are required when a replacement is expected and
    // forbidden otherwise.
    QCOMPARE(file.readAll() != before, replaced);
    if (replaced)
        QCOMPARE(project.Open()->ProjectName(), std::string("App"));
}

void TestProjectDialog::propertiesShowStoredValuesReadOnly() {
    test::TProjectFixture project;
    // The false makes an archive that doesn't compare by hash, which the dialog shows as compare
    // index 1.
    auto pbf = project.Create(false, "*.obj\r\n", "bin\\\r\n");
    // The stored "\r\n" has to appear as a plain "\n" in the description edit.
    pbf->SetProperties({"Sample", "Line 1\r\nLine 2", pbf->ProjectFolder(), {"*.obj"}, {"bin\\"}});
    TProjectPropertiesDialog dialog(nullptr, pbf.get());
    dialog.show();
    QCOMPARE(dialog.leProjectName->text(), QString("Sample"));
    QCOMPARE(dialog.leProjectFolder->text(), QString::fromStdString(project.StoredFolder()));
    QCOMPARE(dialog.leProjectFile->text(), project.ArchivePath());
    QCOMPARE(dialog.mProjectDesc->toPlainText(), QString("Line 1\nLine 2"));
    // File, compression and compare method are fixed once the archive exists, so these controls
    // are disabled.
    QVERIFY(!dialog.leProjectFile->isEnabled());
    QVERIFY(!dialog.sbProjectFile->isEnabled());
    QVERIFY(!dialog.cbCompression->isEnabled());
    QCOMPARE(dialog.CompareIndex(), 1);
    QVERIFY(!dialog.rgCompare->isEnabled());
    QVERIFY(dialog.btnExclusions->isEnabled());
    // The lists are held as text with "\r\n" after every entry, the last one included.
    QCOMPARE(dialog.FMasksText, std::string("*.obj\r\n"));
    QCOMPARE(dialog.FFoldersText, std::string("bin\\\r\n"));
}

void TestProjectDialog::propertiesSaveFolderWithSeparator() {
    test::TProjectFixture project;
    auto pbf = project.Create();
    QDir().mkpath(project.Root() + "/moved");
    TProjectPropertiesDialog dialog(nullptr, pbf.get());
    dialog.show();
    dialog.leProjectName->setText("Renamed");
    // Typed without a trailing slash; the archive is expected to store the folder with one.
    dialog.leProjectFolder->setText(project.Root() + "/moved");
    dialog.mProjectDesc->setPlainText("New\ndescription");
    dialog.btnSave->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The archive is released first, so that the reopened one reads the values from disk.
    pbf.reset();
    auto reopened = project.Open();
    QCOMPARE(reopened->ProjectName(), std::string("Renamed"));
    QCOMPARE(reopened->ProjectFolder(), project.Root().toStdString() + "/moved/");
    // Only the inner break is converted. No break is added at the end, as the typed text had none
    // there.
    QCOMPARE(reopened->Properties().Description, std::string("New\r\ndescription"));
}

void TestProjectDialog::propertiesOfRemovedFolder() {
    test::TProjectFixture project;
    auto pbf = project.Create();
    // Removed after the archive was created, so the stored folder is already missing when the
    // dialog opens.
    QDir(project.Folder()).removeRecursively();
    TProjectPropertiesDialog dialog(nullptr, pbf.get());
    dialog.show();
    QVERIFY(!dialog.btnExclusions->isEnabled());
    test::TBoxAnswers boxes;
    dialog.btnSave->click();
    QCOMPARE(boxes.Single().Text, QString("Invalid project folder (it must exists)!"));
    QDir().mkpath(project.Root() + "/elsewhere");
    dialog.leProjectFolder->setText(project.Root() + "/elsewhere");
    // The button's state comes from the folder found at opening; entering a valid folder later
    // doesn't enable it, though saving then works.
    QVERIFY(!dialog.btnExclusions->isEnabled());
    dialog.btnSave->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Read from the object handed to the dialog, which shows that saving updates that same TPBF.
    QCOMPARE(pbf->ProjectFolder(), project.Root().toStdString() + "/elsewhere/");
}

// For a new project the button stays clickable, and it is the click that is answered with a
// warning. An empty folder and a missing one must give the same text.
void TestProjectDialog::exclusionsNeedAFolder() {
    test::TProjectFixture project;
    for (const QString& folder : {QString(), project.Root() + "/missing"}) {
        TProjectPropertiesDialog dialog;
        dialog.show();
        dialog.leProjectFolder->setText(folder);
        test::TBoxAnswers boxes;
        dialog.btnExclusions->click();
        const TBoxCall box = boxes.Single();
        QCOMPARE(box.Kind, TBoxKind::Warning);
        QCOMPARE(box.Caption, QString("Warning!"));
        QCOMPARE(box.Text, QString("You must enter project folder to edit exclusions!"));
    }
}

void TestProjectDialog::exclusionsCancelledOrConfirmed() {
    test::TProjectFixture project;
    auto pbf = project.Create(true, "*.obj\r\n", "");
    TProjectPropertiesDialog dialog(nullptr, pbf.get());
    dialog.show();
    dialog.leProjectFolder->setText(project.Folder()); // no trailing separator: the dialog adds it

    // Filled inside the callback and compared after the click, since the exclusions dialog is to
    // be inspected only while it is open.
    QString handedFolder;
    QStringList handedMasks;
    // First round: a mask is added and the dialog is then cancelled, so the project dialog must
    // keep its old text.
    test::WhenDialogShown<TExclusionsDialog>(
        [&](TExclusionsDialog* exclusions) {
            handedFolder = QString::fromStdString(exclusions->FProjectFolder);
            for (int i = 0; i < exclusions->lbMasks->count(); ++i)
                handedMasks << exclusions->lbMasks->item(i)->text();
            exclusions->edtMask->setText("*.tmp");
            exclusions->btnMaskAdd->click();
        },
        QDialog::Rejected);
    dialog.btnExclusions->click();
    // The folder was typed without a separator but arrives with one.
    QCOMPARE(handedFolder, QString::fromStdString(project.StoredFolder()));
    QCOMPARE(handedMasks, QStringList{"*.obj"});
    QCOMPARE(dialog.FMasksText, std::string("*.obj\r\n"));

    // Second round: the same mask is added and confirmed. It is appended after "*.obj", which also
    // shows that nothing was left over from the cancelled round.
    test::WhenDialogShown<TExclusionsDialog>(
        [](TExclusionsDialog* exclusions) {
            exclusions->edtMask->setText("*.tmp");
            exclusions->btnMaskAdd->click();
            exclusions->btnOk->click();
        },
        QDialog::Accepted);
    dialog.btnExclusions->click();
    QCOMPARE(dialog.FMasksText, std::string("*.obj\r\n*.tmp\r\n"));

    // Cancelling the project dialog leaves the archive's lists as they were.
    dialog.btnCancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Confirmed exclusions live only in the project dialog until Save. Both the open archive and,
    // below, the reopened file must still hold the single old mask.
    QCOMPARE(ListText(pbf->Properties().ExcludeMasks), std::string("*.obj\r\n"));
    pbf.reset();
    QCOMPARE(ListText(project.Open()->Properties().ExcludeMasks), std::string("*.obj\r\n"));
}

void TestProjectDialog::entryFunctionReturnsCreatedFile() {
    test::TProjectFixture project;
    // Save closes the dialog by itself. Should it fail, the Rejected given here ends the dialog
    // and the name comes back empty, so the comparison fails instead of the test hanging.
    test::WhenDialogShown<TProjectPropertiesDialog>(
        [&](TProjectPropertiesDialog* dialog) {
            dialog->leProjectName->setText("App");
            dialog->leProjectFolder->setText(project.Folder());
            TFileDialog::SetNextFileName(project.ArchivePath());
            dialog->sbProjectFile->click();
            dialog->btnSave->click();
        },
        QDialog::Rejected);
    QCOMPARE(ExecNewProjectDialog(nullptr), project.ArchivePath());
    // With no file name entered yet, the picker starts in the project folder.
    QCOMPARE(TFileDialog::LastProposedName(), project.Folder() + "/");
    QVERIFY(QFile::exists(project.ArchivePath()));

    // No callback: the dialog is simply cancelled, and an empty name tells the caller that nothing
    // was created.
    test::WhenDialogShown<TProjectPropertiesDialog>(nullptr, QDialog::Rejected);
    QCOMPARE(ExecNewProjectDialog(nullptr), QString());
}

VK_GUI_TEST_MAIN(TestProjectDialog)
#include "test_project_dialog.moc"
