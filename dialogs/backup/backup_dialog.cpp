#include "dialogs/backup/backup_dialog.h"

#include "archive/todo_list.h"
#include "dialogs/backup/backup_report_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"
#include "qtcommon/message_box.h"
#include "qtcommon/plain_text.h"
#include "support/paths.h"
#include "support/stored_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk {

namespace {

QSpinBox* NewSpin(const char* name, int maximum, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, maximum);
    spin->setMinimumWidth(64);
    return spin;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter stays with Backup, whichever button was pressed last.
    button->setAutoDefault(false);
    return button;
}

// Keeps the owner window from taking input while the hidden dialog's backup runs.
class TOwnerDisabled {
public:
    explicit TOwnerDisabled(QWidget* owner) : FOwner(owner) {
        if (FOwner)
            FOwner->setEnabled(false);
    }
    ~TOwnerDisabled() {
        if (FOwner)
            FOwner->setEnabled(true);
    }
    // A copy would enable the owner again when the first of the two is destroyed, while the backup
    // may still be running.
    TOwnerDisabled(const TOwnerDisabled&) = delete;
    TOwnerDisabled& operator=(const TOwnerDisabled&) = delete;

private:
    // QPointer turns null if the owner is destroyed in the meantime, so the destructor does not
    // touch a dead window.
    QPointer<QWidget> FOwner;
};

} // namespace

TBackupDialog::TBackupDialog(QWidget* parent, TPBF& pbf)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FPBF(pbf) {
    setObjectName("frmVKBackup");
    setWindowTitle("Backup");

    lblProjectName = new QLabel("Project name: ", this);
    lblProjectName->setObjectName("lblProjectName");
    MakePlain(lblProjectName);
    QFont nameFont("Tahoma", 12);
    nameFont.setBold(true);
    lblProjectName->setFont(nameFont);
    lblProjectName->setStyleSheet("color: navy;");

    gbVersion = new QGroupBox("New version:", this);
    gbVersion->setObjectName("gbVersion");
    // The maxima are the largest values that the 8-bit and 16-bit casts in Version() can hold.
    // Raising one here alone would make larger numbers wrap around.
    seVMajor = NewSpin("seVMajor", 255, gbVersion);
    seVMinor = NewSpin("seVMinor", 255, gbVersion);
    seVRelease = NewSpin("seVRelease", 255, gbVersion);
    seVBuild = NewSpin("seVBuild", 65535, gbVersion);
    auto* versionRow = new QGridLayout(gbVersion);
    const char* captions[] = {"Major:", "Minor:", "Release:", "Build:"};
    QSpinBox* spins[] = {seVMajor, seVMinor, seVRelease, seVBuild};
    for (int i = 0; i < 4; ++i) {
        versionRow->addWidget(new QLabel(captions[i], gbVersion), 0, i);
        versionRow->addWidget(spins[i], 1, i);
    }

    mDesc = new QPlainTextEdit(this);
    mDesc->setObjectName("mDesc");
    // Tab types a tab into the description instead of moving to the next field.
    mDesc->setTabChangesFocus(false);
    mDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnToDo = NewButton("ToDo list...", "btnToDo", this);
    btnClose = NewButton("Close", "btnClose", this);
    btnBackup = NewButton("Backup", "btnBackup", this);
    btnBackup->setDefault(true);
    connect(btnToDo, &QPushButton::clicked, this, &TBackupDialog::btnToDoClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBackup, &QPushButton::clicked, this, &TBackupDialog::btnBackupClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnToDo);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnBackup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProjectName);
    layout->addWidget(gbVersion);
    layout->addWidget(new QLabel("Description: ", this));
    layout->addWidget(mDesc, 1);
    layout->addLayout(buttons);
    setMinimumSize(438, 200);
    resize(438, 300);
}

TBackupDialog::~TBackupDialog() = default;

// The fields are filled at each show and not in the constructor, so a version typed earlier is
// replaced when the dialog is shown again.
void TBackupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TBackupDialog::FormShow() {
    const TVersion proposed = ProposedVersion(FPBF);
    // An archive without points has no last version to read, and index -1 must not be asked for,
    // so the title shows a default TVersion.
    const TVersion old = FPBF.PointCount() > 0 ? FPBF.PointVersion(FPBF.PointCount() - 1) : TVersion{};
    seVMajor->setValue(proposed.Major);
    seVMinor->setValue(proposed.Minor);
    seVRelease->setValue(proposed.Release);
    seVBuild->setValue(proposed.Build);
    gbVersion->setTitle(QString("Version (old %1):").arg(QString::fromStdString(VersionText(old))));
    lblProjectName->setText(QString::fromStdString(FPBF.ProjectName()));
}

TVersion TBackupDialog::Version() const {
    TVersion version;
    version.Major = static_cast<std::uint8_t>(seVMajor->value());
    version.Minor = static_cast<std::uint8_t>(seVMinor->value());
    version.Release = static_cast<std::uint8_t>(seVRelease->value());
    version.Build = static_cast<std::uint16_t>(seVBuild->value());
    return version;
}

void TBackupDialog::btnBackupClick() {
    // The dialog is out of sight from here on, so messages and the report take the owner as their
    // parent. The paths below end in done(), which sets the result that exec() returns.
    hide();
    TBackupReport report;
    try {
        // The guard lives only inside this try block. The owner is therefore enabled again before
        // the error box or the report opens, whether the backup returns or throws.
        TOwnerDisabled disabled(parentWidget());
        report = FPBF.Backup(Version(), MemoTextToStored(mDesc->toPlainText().toStdString()), false);
        // When nothing was written there is no point the items could belong to, so they stay open.
        if (report.Result == TBackupResult::Written) {
            std::vector<TToDoItem> items = FPBF.ToDoItems();
            // The point just written is the last one. With 4 points before the backup there are
            // now 5, and the items are closed with index 4.
            CloseToDoItems(items, FChosenToDo, FPBF.PointCount() - 1);
            FPBF.SaveToDo(std::move(items));
        }
    } catch (const std::exception& e) {
        ErrorBox(parentWidget(), "Error!", QString::fromStdString(e.what()));
        done(QDialog::Rejected);
        return;
    }
    Finish(report);
}

// Names as the user knows them, with '/'.
TStringList TBackupDialog::ShownNames(const TStringList& scanned) const {
    TStringList shown;
    for (const std::string& name : scanned)
        shown.push_back(ShownScanName(FPBF.ProjectFolder(), name));
    return shown;
}

// The report opens after a written point, or when files were unreadable or skipped. If there was
// nothing new and nothing left out, the message alone is shown.
void TBackupDialog::Finish(const TBackupReport& report) {
    const bool written = report.Result == TBackupResult::Written;
    if (!written)
        InfoBox(parentWidget(), "Backup info!!", "No new files.");
    // With nothing new, the report still lists what was left out, as the command line does.
    if (written || !report.Unreadable.empty() || !report.Skipped.empty()) {
        // The member keeps the report alive after exec() returns, which lets Report() hand it out.
        FReport = std::make_unique<TBackupReportDialog>(parentWidget());
        TStringList unreadable;
        for (const TLeftOutFile& file : report.Unreadable)
            unreadable.push_back(file.Name);
        FReport->AddRows(ShownNames(unreadable), "error");
        FReport->AddRows(ShownNames(report.StoredFiles), "ok");
        // FIFOs, sockets and devices, with their kind, as the command line lists them.
        TStringList skipped;
        for (const TSkippedFile& file : report.Skipped)
            skipped.push_back(file.Path + " (" + file.Kind + ")");
        // These rows are listed but count neither as copied nor as errors, since AddRows counts
        // only "ok" and "error".
        FReport->AddRows(skipped, "skipped");
        FReport->exec();
    }
    // Only a written point counts as accepted. A run without new files is rejected even if its
    // report was shown.
    done(written ? QDialog::Accepted : QDialog::Rejected);
}

void TBackupDialog::btnToDoClick() {
    TToDoListDialog list(this, FPBF);
    list.SetPickingMode();
    // Deletions made in the list are followed even when the pick is cancelled. They are applied
    // one by one in the order the list gives, each to the ids the one before it left.
    if (list.exec() != QDialog::Accepted) {
        // The earlier pick stays, naming the same items after any deletion.
        for (const int id : list.DeletedIds())
            FollowToDoDeletion(FChosenToDo, id);
        return;
    }
    // An accepted pick replaces the earlier one as a whole, so accepting with no row checked
    // leaves no item to close.
    FChosenToDo.clear();
    std::vector<std::string> lines;
    for (const TToDoListDialog::TPickedRow& row : list.CheckedRows()) {
        FChosenToDo.push_back(row.Id);
        lines.push_back(ToDoPickLine(row.Text, row.Category));
    }
    // The whole text is set anew, which also clears the editor's undo history.
    mDesc->setPlainText(QString::fromStdString(InsertPickLines(mDesc->toPlainText().toStdString(), lines)));
}

bool ExecBackupDialog(QWidget* owner, TPBF& pbf) {
    TBackupDialog dialog(owner, pbf);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vk
