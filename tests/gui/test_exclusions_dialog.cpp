// The exclusions dialog: which masks it takes, which folders it adds and how, the questions
// before removing, and exclusion templates written and read back.
#include "dialogs/project/exclusions_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace vk;

// Works the exclusions dialog through its edits, lists and buttons and checks both what it shows
// and the text it hands back. TBoxAnswers records the message boxes and supplies queued answers,
// while TFileDialog is given its next path before the click that asks for one. The lists show
// folders with '/', whereas the stored text uses '\' and ends each entry with CR LF. The template
// tests go down to the bytes of the file: a 12-byte header followed by the two texts.
class TestExclusionsDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot named with _data first and then runs the matching test once for each
    // row it added.
    void maskCharacters_data();
    void maskCharacters();
    void masksAddRemoveClear();
    void enterInMaskEditAdds();
    void folderAdding_data();
    void folderAdding();
    void foldersRemoveAndClearAsk();
    void templateRoundTrip();
    void emptyTemplate();
    void damagedTemplates_data();
    void damagedTemplates();
    void clearButtonsFollowListsOnShow();
};

namespace {

// Texts from top to bottom with duplicates kept, so comparisons also check the order and repeated
// entries.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate drops older content. The file closes when the function returns, so the bytes are on
// disk before a dialog reads them.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data);
}

} // namespace

void TestExclusionsDialog::maskCharacters_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("name") << "Thumbs.db" << true;
    QTest::newRow("tilde dollar question") << "old~$?.tmp" << true;
    QTest::newRow("star") << "*.obj" << true;
    QTest::newRow("other allowed") << "a!%()+-=_|b" << true;
    QTest::newRow("blank") << "my file" << false;
    QTest::newRow("slash") << "bin/x" << false;
    QTest::newRow("backslash") << "bin\\x" << false;
    QTest::newRow("colon") << "c:x" << false;
    QTest::newRow("square bracket") << "[ab].c" << false;
    QTest::newRow("semicolon") << "a;b" << false;
    // The accented letters are written as UTF-8 bytes in escapes, so the row doesn't depend on how
    // the source is encoded.
    QTest::newRow("non-ASCII") << QString::fromUtf8("d\xC3\xA9j\xC3\xA0.txt") << false;
}

void TestExclusionsDialog::maskCharacters() {
    QFETCH(QString, mask);
    QFETCH(bool, accepted);
    TExclusionsDialog dialog;
    dialog.show();
    // Made before the click, so that a message box raised by it is recorded.
    test::TBoxAnswers boxes;
    dialog.edtMask->setText(mask);
    dialog.btnMaskAdd->click();
    if (accepted) {
        QVERIFY(boxes.Calls().isEmpty());
        QCOMPARE(Items(dialog.lbMasks), QStringList{mask});
        // An accepted mask moves into the list and leaves the edit empty for the next one.
        QVERIFY(dialog.edtMask->text().isEmpty());
        QVERIFY(dialog.btnMaskClear->isEnabled());
    } else {
        const TBoxCall box = boxes.Single();
        QCOMPARE(box.Kind, TBoxKind::Error);
        QCOMPARE(box.Caption, QString("Error!"));
        QCOMPARE(box.Text, QString("Invalid file mask"));
        QVERIFY(Items(dialog.lbMasks).isEmpty());
        // A refused mask stays in the edit, where it can be corrected instead of typed again.
        QCOMPARE(dialog.edtMask->text(), mask);
    }
}

void TestExclusionsDialog::masksAddRemoveClear() {
    TExclusionsDialog dialog;
    dialog.show();
    test::TBoxAnswers boxes;
    dialog.btnMaskAdd->click(); // empty: nothing, no message
    QVERIFY(boxes.Calls().isEmpty());
    QVERIFY(!dialog.btnMaskRemove->isEnabled());
    QVERIFY(!dialog.btnMaskClear->isEnabled());
    // The same mask twice is taken as two entries; the list doesn't merge duplicates.
    for (const char* mask : {"*.obj", "*.obj", "*.tmp"}) {
        dialog.edtMask->setText(mask);
        dialog.btnMaskAdd->click();
    }
    QCOMPARE(Items(dialog.lbMasks), (QStringList{"*.obj", "*.obj", "*.tmp"}));
    // Adding doesn't select the new row, so there is nothing to remove yet.
    QVERIFY(!dialog.btnMaskRemove->isEnabled());
    dialog.btnMaskRemove->click(); // nothing selected: nothing asked
    QVERIFY(boxes.Calls().isEmpty());

    // Row 1 is the second of the two equal masks. Removing it must leave the other, so removal
    // can't go by text.
    dialog.lbMasks->setCurrentRow(1);
    QVERIFY(dialog.btnMaskRemove->isEnabled());
    // The answer is queued before the click. With "no" the three masks stay, and the row stays
    // selected for the second try.
    boxes.Queue(false);
    dialog.btnMaskRemove->click();
    QCOMPARE(boxes.Single().Text, QString("Delete selected masks?"));
    QCOMPARE(dialog.lbMasks->count(), 3);
    // Single() looks at one recorded box, so the refused question is cleared before the next is
    // asked.
    boxes.Clear();
    boxes.Queue(true);
    dialog.btnMaskRemove->click();
    QCOMPARE(boxes.Single().Caption, QString("Warning!"));
    QCOMPARE(Items(dialog.lbMasks), (QStringList{"*.obj", "*.tmp"}));
    QVERIFY(!dialog.btnMaskRemove->isEnabled());

    boxes.Clear();
    boxes.Queue(true);
    dialog.btnMaskClear->click();
    QCOMPARE(boxes.Single().Text, QString("Delete all file masks?"));
    QVERIFY(Items(dialog.lbMasks).isEmpty());
    QVERIFY(!dialog.btnMaskClear->isEnabled());
    QCOMPARE(dialog.MasksText(), std::string());
}

void TestExclusionsDialog::enterInMaskEditAdds() {
    TExclusionsDialog dialog;
    dialog.show();
    // The dialog treats Enter by where the focus is, so the window is made active and the edit
    // focused before keys are sent.
    QApplication::setActiveWindow(&dialog);
    dialog.edtMask->setFocus();
    test::TBoxAnswers boxes;
    QTest::keyClicks(dialog.edtMask, "*.tmp");
    QTest::keyClick(dialog.edtMask, Qt::Key_Return);
    QCOMPARE(Items(dialog.lbMasks), QStringList{"*.tmp"});
    QVERIFY(dialog.edtMask->text().isEmpty());
    // Enter added the mask without also pressing OK, which would have closed the dialog.
    QVERIFY(dialog.isVisible());
    // A refused mask says so and stays in the edit; an empty edit does nothing.
    QTest::keyClicks(dialog.edtMask, "a b");
    // The keypad's Enter has a key code of its own, apart from Return, and must act the same in
    // the edit.
    QTest::keyClick(dialog.edtMask, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(boxes.Single().Text, QString("Invalid file mask"));
    QCOMPARE(dialog.edtMask->text(), QString("a b"));
    dialog.edtMask->clear();
    QTest::keyClick(dialog.edtMask, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // One entry with its CR LF: neither the refused "a b" nor the empty edit left anything behind.
    QCOMPARE(dialog.MasksText(), std::string("*.tmp\r\n"));
    // Elsewhere Enter is OK.
    dialog.lbMasks->setFocus();
    QTest::keyClick(dialog.lbMasks, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestExclusionsDialog::folderAdding_data() {
    QTest::addColumn<QString>("picked"); // relative to the folder holding the project
    QTest::addColumn<QString>("entry");  // as shown with '/', stored with '\'; empty: refused
    // The entry is relative to the project folder, in lower case and with a closing slash:
    // "project/Bin" becomes "bin/".
    QTest::newRow("child with capitals") << "project/Bin"
                                         << "bin/";
    QTest::newRow("nested") << "project/src/Old"
                            << "src/old/";
    QTest::newRow("the project folder itself") << "project"
                                               << "";
    QTest::newRow("a folder beside it") << "other"
                                        << "";
    QTest::newRow("a folder that vanished") << "project/gone"
                                            << "";
}

void TestExclusionsDialog::folderAdding() {
    QFETCH(QString, picked);
    QFETCH(QString, entry);
    test::TProjectFixture project;
    // "project/gone" is left out on purpose, so that its row picks a folder that doesn't exist.
    for (const char* folder : {"project/Bin", "project/src/Old", "other"})
        QDir().mkpath(project.Root() + "/" + folder);
    TExclusionsDialog dialog;
    // Picked folders are measured against this path, so it is set before the first click on
    // btnFolderAdd.
    dialog.FProjectFolder = project.StoredFolder();
    dialog.show();
    test::TBoxAnswers boxes;
    TFileDialog::SetNextDirectory(project.Root() + "/" + picked);
    dialog.btnFolderAdd->click();
    if (entry.isEmpty()) {
        const TBoxCall box = boxes.Single();
        QCOMPARE(box.Kind, TBoxKind::Error);
        QCOMPARE(box.Caption, QString("Error!"));
        QCOMPARE(box.Text, QString("Cann't add such folder!"));
        QVERIFY(Items(dialog.lbFolders).isEmpty());
        QVERIFY(!dialog.btnFolderClear->isEnabled());
    } else {
        QVERIFY(boxes.Calls().isEmpty());
        QCOMPARE(Items(dialog.lbFolders), QStringList{entry});
        // The shown entry turned into its stored form, for example "src/old/" into "src\old\" with
        // CR LF after it.
        QCOMPARE(dialog.FoldersText(), QString(entry).replace('/', '\\').toStdString() + "\r\n");
        QVERIFY(dialog.btnFolderClear->isEnabled());
        // Twice gives two equal entries.
        TFileDialog::SetNextDirectory(project.Root() + "/" + picked);
        dialog.btnFolderAdd->click();
        QCOMPARE(Items(dialog.lbFolders), (QStringList{entry, entry}));
    }
    // A cancelled picker changes nothing.
    TFileDialog::SetNextDirectory(QString());
    // A refused row has left its error box in the record; it goes first so that the cancelled
    // picker can be seen to raise none.
    boxes.Clear();
    // 0 for a refused row and 2 for an accepted one, which was added twice.
    const int count = dialog.lbFolders->count();
    dialog.btnFolderAdd->click();
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.lbFolders->count(), count);
}

void TestExclusionsDialog::foldersRemoveAndClearAsk() {
    TExclusionsDialog dialog;
    dialog.SetFoldersText("bin\\\r\nobj\\\r\n");
    dialog.show();
    test::TBoxAnswers boxes;
    dialog.lbFolders->setCurrentRow(0);
    boxes.Queue(true);
    dialog.btnFolderRemove->click();
    QCOMPARE(boxes.Single().Text, QString("Delete exclude folders?"));
    // The first folder went and the second stayed, shown with '/' although it was set with '\'.
    QCOMPARE(Items(dialog.lbFolders), QStringList{"obj/"});
    boxes.Clear();
    boxes.Queue(false);
    dialog.btnFolderClear->click();
    QCOMPARE(boxes.Single().Text, QString("Delete all excluded folders?"));
    QCOMPARE(dialog.lbFolders->count(), 1);
    // The first answer was "no" and kept the list; now the same button gets a "yes".
    boxes.Queue(true);
    dialog.btnFolderClear->click();
    QCOMPARE(dialog.lbFolders->count(), 0);
    QVERIFY(!dialog.btnFolderClear->isEnabled());
    QVERIFY(!dialog.btnFolderRemove->isEnabled());
}

void TestExclusionsDialog::templateRoundTrip() {
    test::TProjectFixture project;
    const QString path = project.Root() + "/rules.etl";
    {
        TExclusionsDialog dialog;
        dialog.SetMasksText("*.obj\r\n");
        dialog.SetFoldersText("bin\\\r\n");
        dialog.show();
        TFileDialog::SetNextFileName(path);
        dialog.btnTemplateSave->click();
    }
    const QByteArray bytes = ReadAll(path);
    // 12 header bytes, 7 for "*.obj" with CR LF and 6 for "bin\" with CR LF.
    QCOMPARE(bytes.size(), 25);
    // The first two fields are the lengths of the masks and folders texts, 7 and 6, with the low
    // byte first. Changing this layout would make saved templates unreadable.
    QCOMPARE(bytes.left(12).toHex(' '), QByteArray("07 00 00 00 06 00 00 00 7b ef 69 ad"));
    QCOMPARE(bytes.mid(12), QByteArray("*.obj\r\nbin\\\r\n"));

    TExclusionsDialog other;
    // The second dialog starts with other entries, one mask and two folders, so a load that
    // appended instead of replacing would show.
    other.SetMasksText("old\r\n");
    other.SetFoldersText("old\\\r\nolder\\\r\n");
    other.show();
    TFileDialog::SetNextFileNames({path});
    other.btnTemplateLoad->click();
    QCOMPARE(Items(other.lbMasks), QStringList{"*.obj"});
    QCOMPARE(Items(other.lbFolders), QStringList{"bin/"});
    QCOMPARE(other.MasksText(), std::string("*.obj\r\n"));
    QCOMPARE(other.FoldersText(), std::string("bin\\\r\n"));
}

void TestExclusionsDialog::emptyTemplate() {
    test::TProjectFixture project;
    const QString path = project.Root() + "/empty.etl";
    TExclusionsDialog dialog;
    dialog.show();
    TFileDialog::SetNextFileName(path);
    dialog.btnTemplateSave->click();
    // Empty lists still give the full header, with both lengths zero and no text after it.
    QCOMPARE(ReadAll(path), QByteArray(12, '\0'));
    // Both lists are filled again, so the load has to empty them and switch off the Clear buttons
    // of a dialog already on screen.
    dialog.SetMasksText("*.obj\r\n");
    dialog.SetFoldersText("bin\\\r\n");
    TFileDialog::SetNextFileNames({path});
    dialog.btnTemplateLoad->click();
    QCOMPARE(dialog.lbMasks->count(), 0);
    QCOMPARE(dialog.lbFolders->count(), 0);
    QVERIFY(!dialog.btnMaskClear->isEnabled());
    QVERIFY(!dialog.btnFolderClear->isEnabled());
}

void TestExclusionsDialog::damagedTemplates_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The same bytes that templateRoundTrip expects from a save, so the rows below differ from a
    // valid file by just the damage they name.
    const QByteArray good = QByteArray::fromHex("07000000060000007bef69ad") + "*.obj\r\nbin\\\r\n";
    QTest::newRow("empty file") << QByteArray() << "Wrong file format!";
    // One byte short of the 12-byte header, so the format is refused before any text is looked at.
    QTest::newRow("11 bytes") << good.left(11) << "Wrong file format!";
    QByteArray flipped = good;
    // Offset 14 is the third byte after the header, the "o" of "*.obj". Both lengths still fit, so
    // it takes the checksum to notice.
    flipped[14] = 'X';
    QTest::newRow("payload byte changed") << flipped << "Wrong file CRC!";
}

void TestExclusionsDialog::damagedTemplates() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    test::TProjectFixture project;
    const QString path = project.Root() + "/bad.etl";
    WriteAll(path, bytes);
    TExclusionsDialog dialog;
    dialog.SetMasksText("keep\r\n");
    dialog.show();
    test::TBoxAnswers boxes;
    TFileDialog::SetNextFileNames({path});
    dialog.btnTemplateLoad->click();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Caption, QString("Error!"));
    QCOMPARE(box.Text, message);
    // A refused template leaves the masks as they were, so the file has to be checked before the
    // list is touched.
    QCOMPARE(Items(dialog.lbMasks), QStringList{"keep"});
}

void TestExclusionsDialog::clearButtonsFollowListsOnShow() {
    TExclusionsDialog dialog;
    // Set before show() and without a closing CR LF: the last entry counts all the same, and the
    // buttons must be right from the start.
    dialog.SetMasksText("*.obj");
    dialog.show();
    QVERIFY(dialog.btnMaskClear->isEnabled());
    QVERIFY(!dialog.btnFolderClear->isEnabled());
    QVERIFY(!dialog.btnMaskRemove->isEnabled());
    // The Remove buttons follow the selection, not the contents, and nothing is selected yet.
    QVERIFY(!dialog.btnFolderRemove->isEnabled());
    QCOMPARE(dialog.windowTitle(), QString("Exclusions"));
}

VK_GUI_TEST_MAIN(TestExclusionsDialog)
#include "test_exclusions_dialog.moc"
