/*
 * Lets the user change the start, view and file type settings. On show, FormShow fills the boxes:
 * two from the shared Settings object, and two from what the desktop reports about autostart and
 * the file type. Save writes each box back to where it came from, while Cancel leaves everything
 * as it was.
 */
#include "dialogs/program/settings_dialog.h"

#include "qtcommon/message_box.h"
#include "support/desktop_entry.h"
#include "support/desktop_integration.h"
#include "support/paths.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vk {

// Shared by the whole program; the dialog changes it in memory only.
TSettings Settings;

namespace {

constexpr const char* kFileTypeExtension = "pbf";

QCheckBox* AddBox(QWidget* page, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    // Inserts above the stretch that AddPage put last: the first box goes to index 0, the second
    // to index 1. The cast relies on the page coming from AddPage, which gives it a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(page->layout()->count() - 1, box);
    return box;
}

QWidget* AddPage(QTabWidget* pages, const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    pages->addTab(page, caption);
    return page;
}

} // namespace

// The program's path is read once, so checking and registering use the same one.
TSettingsDialog::TSettingsDialog(QWidget* parent) : QDialog(parent), FExeName(ExePath()) {
    setObjectName("frmVKSettings");
    setWindowTitle("Vorkeep settings");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    pcSettings = new QTabWidget;
    pcSettings->setObjectName("pcSettings");
    tsStart = AddPage(pcSettings, "tsStart", "Start");
    tsView = AddPage(pcSettings, "tsView", "View");
    tsOther = AddPage(pcSettings, "tsOther", "Other");
    cbMinOnRun = AddBox(tsStart, "cbMinOnRun", "Minimize on run");
    cbAutorun = AddBox(tsStart, "cbAutorun", "Auto start when windows starts");
    cbShowInfo = AddBox(tsView, "cbShowInfo", "Show info panel");
    cbRFile = AddBox(tsOther, "cbRFile", "Register file type");
    pcSettings->setCurrentWidget(tsStart);
    pcSettings->setMinimumSize(260, 110);

    btnSave = new QPushButton("Save");
    btnSave->setObjectName("btnSave");
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel");
    btnCancel->setObjectName("btnCancel");
    connect(btnSave, &QPushButton::clicked, this, &TSettingsDialog::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcSettings);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSettingsDialog::showEvent(QShowEvent* event) {
    // Runs before the base class on every show, so ticks that were not saved are replaced by the
    // current state.
    FormShow();
    QDialog::showEvent(event);
}

void TSettingsDialog::FormShow() {
    // Asked afresh rather than remembered, since the entry can change outside the program.
    cbAutorun->setChecked(AutostartExists(TAutostartScope::User, kAutostartName));
    cbMinOnRun->setChecked(Settings.Minimize);
    cbRFile->setChecked(IsFileTypeRegistered(kFileTypeExtension, FExeName));
    cbShowInfo->setChecked(Settings.ShowInfoPanel);
}

void TSettingsDialog::btnSaveClick() {
    try {
        // A failed session-start change shows as the box's state the next time.
        if (cbAutorun->isChecked())
            SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(FExeName));
        else
            RemoveAutostart(TAutostartScope::User, kAutostartName);
        // A set box registers again even if the type is registered already. A cleared one
        // unregisters only when the registration is found for this program's path.
        if (cbRFile->isChecked())
            RegisterFileType(kFileTypeExtension, FExeName);
        else if (IsFileTypeRegistered(kFileTypeExtension, FExeName))
            UnregisterFileType(kFileTypeExtension, FExeName);
        // Reached only if nothing above threw; otherwise both values keep their old state.
        Settings.Minimize = cbMinOnRun->isChecked();
        Settings.ShowInfoPanel = cbShowInfo->isChecked();
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
    // The dialog closes as accepted also after an error message.
    accept();
}

bool ExecSettingsDialog(QWidget* owner) {
    TSettingsDialog dialog(owner);
    // True means that Save was pressed, not that each change succeeded.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vk
