// The screenshot tool of the documentation, not a test: every dialog of the project, backup and
// restore jobs drawn with sample data and saved in VORKEEP_SCREENSHOT_DIR.
// `cmake --build build --target screenshots-dialogs` runs it under Xvfb (tools/screenshots-dialogs.sh).
#include "archive/todo_list.h"
#include "dialogs/backup/backup_dialog.h"
#include "dialogs/backup/backup_report_dialog.h"
#include "dialogs/project/exclusions_dialog.h"
#include "dialogs/project/project_properties_dialog.h"
#include "dialogs/restore/overwrite_dialog.h"
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "dialogs/todo/todo_edit_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"
#include "window_rules/todo_text.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>

using namespace vk;

class TestDialogScreenshots : public QObject {
    Q_OBJECT
private slots:
    void newProject();
    void exclusions();
    void backup();
    void backupReport();
    void todoList();
    void todoPicking();
    void todoEdit();
    void restore();
    void restoreFiltered();
    void overwriteQuestion();
};

namespace {

// Paints the shown widget and keeps the picture when asked to.
void Shoot(QWidget& widget, const QString& name) {
    widget.show();
    // Handling one event can post another, such as a layout request after the show, so the queue
    // is run three times before the picture is taken.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPixmap picture = widget.grab();
    // A failed check returns from Shoot alone: the failure is recorded, but the calling slot goes
    // on.
    QVERIFY(!picture.isNull());
    // The picture is measured in device pixels and the widget in logical ones, so this holds at a
    // scale factor of 1; a scaled screen would fail here.
    QCOMPARE(picture.size(), widget.size());
    // With the variable unset the dialog is still drawn and checked, and nothing is written. The
    // folder must exist already, since saving a pixmap does not create it.
    const QString folder = qEnvironmentVariable("VORKEEP_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(folder + "/" + name + ".png"));
}

// A small project with three restore points and a ToDo list.
struct TSample {
    TSample() {
        project.Put("src/main.pas", "program Accounting;\nbegin\nend.\n", 1700000000);
        project.Put("src/ledger.pas", QByteArray(5400, 'l'), 1700000100);
        project.Put("src/forms/about.pas", QByteArray(2100, 'a'), 1700000200);
        project.Put("src/forms/main.dfm", QByteArray(8800, 'm'), 1700000300);
        project.Put("doc/readme.md", "# Accounting\n", 1700000400);
        project.Put("doc/changes.txt", QByteArray(1300, 'c'), 1700000500);
        project.Put("accounting.dpr", QByteArray(700, 'p'), 1700000600);
        // This temporary object just creates the archive and is gone at the end of the statement,
        // before Open makes the one kept in pbf.
        TPBF(project.ArchivePath().toStdString())
            .CreateNew("Accounting", "Book keeping for small firms", project.StoredFolder(), "*.dcu\r\n", "", true,
                       kCompressionZlib);
        pbf = project.Open();
        pbf->Backup(test::TProjectFixture::Version(1, 2, 0, 5), "Release 1.2.0.5", true);
        // Size (5400 to 5600 bytes), contents and last argument differ from the first Put, so the
        // second backup has a changed file to store.
        project.Put("src/ledger.pas", QByteArray(5600, 'L'), 1700100000);
        pbf->Backup(test::TProjectFixture::Version(1, 2, 0, 6), "Ledger totals fixed", true);
        project.Put("src/forms/main.dfm", QByteArray(9100, 'M'), 1700200000);
        project.Put("doc/changes.txt", QByteArray(1500, 'C'), 1700200100);
        pbf->Backup(test::TProjectFixture::Version(1, 2, 0, 7), "Main form reworked", true);
        // priority is an index into kToDoPriorityColors, not a colour: the about box item takes
        // entry 3. The items use 0 to 4, so the table needs at least five entries.
        const struct {
            const char *text, *category;
            int priority;
        } items[] = {{"Totals of the ledger are off by one cent", "Bugs", 0},
                     {"Export the year's journal to CSV", "Features", 2},
                     {"Check the VAT rates for 2024", "Accounting", 1},
                     {"Tidy up the about box", "", 3},
                     {"Rename the old units", "Cleanup", 4}};
        std::vector<TToDoItem> list;
        for (const auto& item : items)
            AddToDoItem(list, item.text, item.category, kToDoPriorityColors[item.priority]);
        pbf->SaveToDo(std::move(list));
    }
    // Declared before pbf, so it is destroyed after it: the archive object goes first, then the
    // fixture it was opened from.
    test::TProjectFixture project;
    std::unique_ptr<TPBF> pbf;
};

} // namespace

void TestDialogScreenshots::newProject() {
    TProjectPropertiesDialog dialog;
    dialog.leProjectName->setText("Accounting");
    dialog.leProjectFolder->setText("/home/anna/projects/accounting");
    dialog.leProjectFile->setText("/home/anna/backups/accounting.pbf");
    dialog.mProjectDesc->setPlainText("Book keeping for small firms.\nDelphi sources, forms and the manual.");
    Shoot(dialog, "dialog-project");
}

void TestDialogScreenshots::exclusions() {
    TExclusionsDialog dialog;
    // Masks and folders are passed as one text with CR LF after every entry, the last one
    // included.
    dialog.SetMasksText("*.dcu\r\n*.~*\r\n*.obj\r\nThumbs.db\r\n");
    dialog.SetFoldersText("bin\\\r\n__history\\\r\ndoc\\old\\\r\n");
    dialog.edtMask->setText("*.bak");
    Shoot(dialog, "dialog-exclusions");
}

void TestDialogScreenshots::backup() {
    TSample sample;
    TBackupDialog dialog(nullptr, *sample.pbf);
    dialog.FormShow();
    dialog.mDesc->setPlainText("+(Bugs)Totals of the ledger are off by one cent\nLedger and journal agree again.");
    Shoot(dialog, "dialog-backup");
}

void TestDialogScreenshots::backupReport() {
    TBackupReportDialog report;
    // The report sorts by file name across both calls, so the two errors stand among the eight ok
    // rows although they are added first.
    report.AddRows({"src\\locked.tmp", "doc\\open in editor.docx"}, "error");
    report.AddRows({"src\\main.pas", "src\\ledger.pas", "src\\forms\\about.pas", "src\\forms\\main.dfm",
                    "doc\\readme.md", "doc\\changes.txt", "accounting.dpr", "accounting.res"},
                   "ok");
    Shoot(report, "dialog-backup-report");
}

void TestDialogScreenshots::todoList() {
    TSample sample;
    std::vector<TToDoItem> items = sample.pbf->ToDoItems();
    // Closes the journal item with point 2, the last of the three sample points counted from 0. It
    // is saved before the list dialog is built on the same archive.
    items[1].DonePoint = 2;
    sample.pbf->SaveToDo(std::move(items));
    TToDoListDialog list(nullptr, *sample.pbf);
    list.show();
    list.btnDoneClick();
    list.lvToDoList->topLevelItem(0)->setSelected(true);
    Shoot(list, "dialog-todo-list");
}

void TestDialogScreenshots::todoPicking() {
    TSample sample;
    TToDoListDialog list(nullptr, *sample.pbf);
    list.SetPickingMode();
    list.show();
    list.lvToDoList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Row 1 is left unticked between two ticked ones, so the picture shows both states.
    list.lvToDoList->topLevelItem(2)->setCheckState(0, Qt::Checked);
    Shoot(list, "dialog-todo-picking");
}

void TestDialogScreenshots::todoEdit() {
    TToDoEditDialog edit;
    // The choices are filled in before one of them is set as the category.
    edit.SetCategories({"Bugs", "Features", "Accounting", "Cleanup"});
    edit.SetColor(0x00FF00FF);
    edit.SetCategory("Accounting");
    edit.SetEditorText("Check the VAT rates for 2024\nand the reduced rate for books");
    Shoot(edit, "dialog-todo-edit");
}

void TestDialogScreenshots::restore() {
    TSample sample;
    TRestoreDialog dialog(nullptr, *sample.pbf, 2);
    dialog.show();
    dialog.edtRestoreFolder->setText("/home/anna/restore/accounting-1.2.0.7/");
    TRestoreTreeModel& model = *dialog.Model();
    // The project's files hang below the first top-level row, so src is a child of it and forms
    // lies one level deeper.
    const QModelIndex root = model.index(0, 0);
    for (int r = 0; r < model.rowCount(root); ++r) {
        const QModelIndex child = model.index(r, 0, root);
        dialog.tvFiles->expand(child);
        // src and forms are found by their shown text, so their place in the sort order does not
        // matter here.
        if (child.data().toString() == "src") {
            for (int k = 0; k < model.rowCount(child); ++k)
                if (model.index(k, 0, child).data().toString() == "forms") {
                    dialog.tvFiles->expand(model.index(k, 0, child));
                    model.setData(model.index(k, 0, child), Qt::Checked, Qt::CheckStateRole);
                }
        }
    }
    dialog.tvFiles->setCurrentIndex(model.index(1, 0, root));
    Shoot(dialog, "dialog-restore");
}

void TestDialogScreenshots::restoreFiltered() {
    TSample sample;
    TRestoreDialog dialog(nullptr, *sample.pbf, 2);
    dialog.show();
    dialog.edtRestoreFolder->setText("/home/anna/restore/accounting-1.2.0.7/");
    // Typed key by key, since setText would not send textEdited and so would differ from a user's
    // typing.
    QTest::keyClicks(dialog.edtFilter, "*.pas");
    TRestoreTreeModel& model = *dialog.Model();
    // Fetched after the typing, because a model index must not be kept while the filter changes
    // the rows.
    const QModelIndex root = model.index(0, 0);
    // The three .pas files lie under src; doc and accounting.dpr have no match and drop out.
    QCOMPARE(model.rowCount(root), 1); // src alone
    model.setData(model.index(0, 0, root), Qt::Checked, Qt::CheckStateRole);
    Shoot(dialog, "dialog-restore-filter");
}

void TestDialogScreenshots::overwriteQuestion() {
    TOverwriteDialog question;
    // Arranged before Ask, which does not return while the question is open. After the picture the
    // helper closes the dialog as rejected, and Ask can return.
    test::WhenDialogShown<TOverwriteDialog>([&](TOverwriteDialog* shown) { Shoot(*shown, "dialog-overwrite"); },
                                            QDialog::Rejected);
    question.Ask({"src\\forms\\main.dfm", 48213, 45992.5, "/home/me/project/src/forms/main.dfm", 51007, 46001.75},
                 TOverwriteChoice::OnlyNewer);
}

// The main made here keeps a QT_QPA_PLATFORM that is already set and falls back to offscreen
// otherwise, so the tool can draw with or without a display.
VK_GUI_TEST_MAIN(TestDialogScreenshots)
#include "dialog_screenshots.moc"
