// The settings dialog with the user's XDG folders in a temporary folder: its boxes, what Save
// writes and reads back, what Cancel leaves alone, and the Options command around it.
#include "app/main_window.h"
#include "dialogs/program/settings_dialog.h"
#include "support/desktop_entry.h"
#include "support/desktop_integration.h"
#include "support/paths.h"
#include "tests/gui/gui_test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>

using namespace vk;

namespace {

// Runs the settings dialog against configuration and data folders inside a temporary folder and
// checks the files it leaves there. Run() drives one modal session; Shown() uses it to read the
// boxes and cancel, SaveWith() to change boxes and save, so each read-back comes from a new dialog
// and not from the one that wrote. Before each test init() supplies an empty folder and default
// global settings, so no test sees another's state. Two cases go through the main window's Options
// command instead, with the real dialog plugged in. Reading a file that cannot be opened gives
// empty contents.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder` with its contents.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files are included, but folders are not entries of their own, so comparing two
    // snapshots says nothing about empty folders.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(path, ReadAll(path));
    }
    return files;
}

// Shows `dialog` modally; `fill` changes its boxes, then `button` is clicked (nullptr: Escape).
int Run(TSettingsDialog& dialog, const std::function<void(TSettingsDialog*)>& fill,
        QPushButton* TSettingsDialog::*button) {
    // Must be set up before exec(), which does not return until the dialog is closed. The captures
    // by reference hold because the callback runs while exec() is still on the stack.
    test::WhenModalShown([&](QDialog*) {
        if (fill)
            fill(&dialog);
        // The button is a pointer to member, so a caller can name it without having the dialog at
        // hand.
        if (button)
            (dialog.*button)->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    return dialog.exec();
}

struct TBoxes {
    bool MinOnRun, Autorun, ShowInfo, RFile;
};

TBoxes Shown(const std::string& exeName = ExePath()) {
    TSettingsDialog dialog;
    // Set before the dialog is shown, because the file type box depends on which program path
    // asks: the same registration shows as ticked for one path and unticked for another.
    dialog.FExeName = exeName;
    TBoxes boxes{};
    Run(
        dialog,
        [&](TSettingsDialog* d) {
            // The boxes are read before Run clicks Cancel, so looking at the state does not change
            // any file.
            boxes = {d->cbMinOnRun->isChecked(), d->cbAutorun->isChecked(), d->cbShowInfo->isChecked(),
                     d->cbRFile->isChecked()};
        },
        &TSettingsDialog::btnCancel);
    return boxes;
}

// With an empty `fill` the boxes are saved just as they were loaded. The result is checked here,
// so each caller also proves that Save closes the dialog as accepted.
void SaveWith(const std::string& exeName, const std::function<void(TSettingsDialog*)>& fill) {
    TSettingsDialog dialog;
    dialog.FExeName = exeName;
    QCOMPARE(Run(dialog, fill, &TSettingsDialog::btnSave), int(QDialog::Accepted));
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void layoutAsDesigned();
    void firstStartBoxes();
    void autorunTickedSavedReadBackUntickedRemoved();
    void fileTypeRegisteredReadBackUntickedAfterMove();
    void anotherProgramsAssociationLeftInPlace();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void fileTypeErrorKeepsSettingsAndStillCloses();
    void saveAppliesInfoPanelAndWritesConfiguration();

private:
    QString Config() const { return FDir->filePath("config"); }
    QString Data() const { return FDir->filePath("data"); }
    // Held by pointer so that init() can replace it; destroying the old object deletes its folder
    // from disk.
    std::unique_ptr<QTemporaryDir> FDir;
};

// Qt Test calls this before each test function and each data row. The two folders are only named
// here, not created, so a test starts with neither of them present.
void TestSettingsDialog::init() {
    FDir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Data()));
    Settings = TSettings{};
}

void TestSettingsDialog::layoutAsDesigned() {
    TSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Vorkeep settings"));
    QCOMPARE(dialog.pcSettings->count(), 3);
    const QList<QPair<QWidget*, QString>> pages = {
        {dialog.tsStart, "Start"}, {dialog.tsView, "View"}, {dialog.tsOther, "Other"}};
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(dialog.pcSettings->widget(i), pages[i].first);
        QCOMPARE(dialog.pcSettings->tabText(i), pages[i].second);
    }
    QCOMPARE(dialog.pcSettings->currentWidget(), dialog.tsStart);
    QCOMPARE(dialog.cbMinOnRun->text(), QString("Minimize on run"));
    QCOMPARE(dialog.cbAutorun->text(), QString("Auto start when windows starts"));
    QCOMPARE(dialog.cbShowInfo->text(), QString("Show info panel"));
    QCOMPARE(dialog.cbRFile->text(), QString("Register file type"));
    QCOMPARE(dialog.cbMinOnRun->parentWidget(), dialog.tsStart);
    QCOMPARE(dialog.cbAutorun->parentWidget(), dialog.tsStart);
    QCOMPARE(dialog.cbShowInfo->parentWidget(), dialog.tsView);
    QCOMPARE(dialog.cbRFile->parentWidget(), dialog.tsOther);
    QVERIFY(dialog.btnSave->isDefault());
    QCOMPARE(dialog.btnCancel->text(), QString("Cancel"));
    // Without an assignment from outside the dialog works for the running program, which is why
    // only some tests set FExeName.
    QCOMPARE(QString::fromStdString(dialog.FExeName), QString::fromStdString(ExePath()));
}

// No configuration file yet: the window's defaults reach the dialog.
void TestSettingsDialog::firstStartBoxes() {
    test::TMainFixture fixture;
    TProjectDialogs dialogs;
    dialogs.Options = ExecSettingsDialog;
    TMainWindow& window = fixture.Open({}, dialogs);
    // Each value is the opposite of what is expected below, so the test fails if the callback
    // never runs.
    TBoxes boxes{true, true, false, true};
    test::WhenDialogShown<TSettingsDialog>(
        [&](TSettingsDialog* d) {
            boxes = {d->cbMinOnRun->isChecked(), d->cbAutorun->isChecked(), d->cbShowInfo->isChecked(),
                     d->cbRFile->isChecked()};
        },
        QDialog::Rejected);
    test::Action(&window, "aOptions")->trigger();
    QVERIFY(!boxes.MinOnRun);
    QVERIFY(boxes.ShowInfo);
    QVERIFY(!boxes.Autorun);
    QVERIFY(!boxes.RFile);
    // Opening the dialog and leaving it without Save must not create the configuration file.
    QVERIFY(!QFile::exists(fixture.ConfigFile()));
}

void TestSettingsDialog::autorunTickedSavedReadBackUntickedRemoved() {
    const QString entry = Config() + "/autostart/kVorkeep.desktop";
    SaveWith(ExePath(), [](TSettingsDialog* d) { d->cbAutorun->setChecked(true); });
    QVERIFY(QFile::exists(entry));
    const auto keys = ReadDesktopGroup(ReadAll(entry).toStdString());
    QCOMPARE(keys.at("Exec"), ExecValue(ExePath()));
    // Splitting the stored value must give back one argument equal to the program path, so the
    // quoting is checked in both directions.
    QCOMPARE(SplitExec(keys.at("Exec")), std::optional<std::vector<std::string>>({ExePath()}));
    QVERIFY(Shown().Autorun);

    SaveWith(ExePath(), [](TSettingsDialog* d) { d->cbAutorun->setChecked(false); });
    // Unticking removes the autostart file itself; an entry that is merely switched off would fail
    // here.
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!Shown().Autorun);
}

void TestSettingsDialog::fileTypeRegisteredReadBackUntickedAfterMove() {
    // The blank in each path forces quoting, so the expected command is the quoted path followed
    // by %f. The programs need not exist, as only the texts are compared.
    const std::string before = "/opt/old place/vorkeep", after = "/opt/new place/vorkeep";
    SaveWith(before, [](TSettingsDialog* d) { d->cbRFile->setChecked(true); });
    const QString entry = Data() + "/applications/vorkeep-pbffile.desktop";
    const auto keys = ReadDesktopGroup(ReadAll(entry).toStdString());
    QCOMPARE(keys.at("Exec"), std::string("\"/opt/old place/vorkeep\" %f"));
    QVERIFY(QFile::exists(Data() + "/mime/packages/vorkeep-pbffile.xml"));
    QVERIFY(ReadAll(Config() + "/mimeapps.list").contains("application/x-vorkeep-pbf=vorkeep-pbffile.desktop;"));
    QVERIFY(Shown(before).RFile);
    // The registration belongs to a path: the entry is still on disk, but for a program at another
    // place the box is unticked.
    QVERIFY(!Shown(after).RFile);

    // The moved program leaves the old registration alone when its box stays unticked ...
    SaveWith(after, {});
    QVERIFY(IsFileTypeRegistered("pbf", before));
    // ... and the program at the old place takes it away when unticked there.
    SaveWith(before, [](TSettingsDialog* d) { d->cbRFile->setChecked(false); });
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!Shown(before).RFile);
}

void TestSettingsDialog::anotherProgramsAssociationLeftInPlace() {
    QDir().mkpath(Data() + "/applications");
    QDir().mkpath(Config());
    // The entry has the same file name and file type as the program's own, but its Exec line
    // starts another program. Only that line shows whose it is.
    QFile other(Data() + "/applications/vorkeep-pbffile.desktop");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other %f\n"
                "MimeType=application/x-vorkeep-pbf;\n");
    other.close();
    QFile list(Config() + "/mimeapps.list");
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\napplication/x-vorkeep-pbf=vorkeep-pbffile.desktop;\n");
    list.close();
    const auto before = Snapshot(FDir->path());

    QVERIFY(!Shown().RFile);
    // The box is unticked here because the association is not ours, so saving must not be taken as
    // a wish to remove it. Equal snapshots also show that this Save adds no other file.
    SaveWith(ExePath(), {});
    QCOMPARE(Snapshot(FDir->path()), before);
}

void TestSettingsDialog::cancelWritesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestSettingsDialog::cancelWritesNothing() {
    QFETCH(bool, escape);
    // Every box is set below to the opposite of its starting state, so any value that slipped
    // through would show up in the settings or on disk.
    Settings.Minimize = false;
    Settings.ShowInfoPanel = true;
    TSettingsDialog dialog;
    const int result = Run(
        dialog,
        [](TSettingsDialog* d) {
            d->cbMinOnRun->setChecked(true);
            d->cbAutorun->setChecked(true);
            d->cbShowInfo->setChecked(false);
            d->cbRFile->setChecked(true);
        },
        escape ? nullptr : &TSettingsDialog::btnCancel);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(Snapshot(FDir->path()).isEmpty());
    QVERIFY(!Settings.Minimize);
    QVERIFY(Settings.ShowInfoPanel);
}

// The file type cannot be written: the error is shown, the settings keep their values and the
// dialog still ends with Save's result.
void TestSettingsDialog::fileTypeErrorKeepsSettingsAndStillCloses() {
    // A plain file now stands where the data folder should be, so no folder or file can be created
    // below it and the registration fails.
    QFile blocker(Data());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::TBoxAnswers boxes;
    SaveWith(ExePath(), [](TSettingsDialog* d) {
        d->cbRFile->setChecked(true);
        d->cbMinOnRun->setChecked(true);
    });
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    QCOMPARE(boxes.Single().Caption, QString("Error!"));
    // The minimize box was ticked in the same session, yet the setting stays false: a failed
    // registration keeps the other choices from being applied as well.
    QVERIFY(!Settings.Minimize);
}

void TestSettingsDialog::saveAppliesInfoPanelAndWritesConfiguration() {
    test::TMainFixture fixture;
    TProjectDialogs dialogs;
    dialogs.Options = ExecSettingsDialog;
    TMainWindow& window = fixture.Open({}, dialogs);
    // isVisible() is false for any child of a window that is not shown, so the checks before and
    // after need the window on screen.
    window.show();
    QVERIFY(test::Child<QWidget>(&window, "infoPanel")->isVisible());
    test::WhenDialogShown<TSettingsDialog>(
        [](TSettingsDialog* d) {
            d->cbShowInfo->setChecked(false);
            d->cbMinOnRun->setChecked(true);
            d->btnSave->click();
        },
        QDialog::Accepted);
    test::Action(&window, "aOptions")->trigger();
    // The panel disappears as soon as the command returns, without a restart. The checks below
    // then cover the settings in memory and the configuration file, where the values are written
    // as quoted words.
    QVERIFY(!test::Child<QWidget>(&window, "infoPanel")->isVisible());
    QVERIFY(Settings.Minimize);
    const QByteArray config = ReadAll(fixture.ConfigFile());
    QVERIFY(config.contains("Minimize=\"True\""));
    QVERIFY(config.contains("ShowInfoPanel=\"False\""));
}

VK_GUI_TEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
