#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace vk {

// The program's settings, kept in the configuration file and edited by the settings dialog.
struct TSettings {
    bool Minimize = false;         // start hidden with only the tray icon
    bool ShowInfoPanel = false;    // show the main window's info panel
    std::string ActionManagerInfo; // the tool bar layout, Base64 text
};

extern TSettings Settings;

// The settings dialog: start hidden, start with the session, info panel, .pbf file type. The
// session start and the file type are read from the desktop's files on every showing.
class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDialog(QWidget* parent = nullptr);

    // The program that the session start and the file type name: the running executable.
    std::string FExeName;

    QTabWidget* pcSettings = nullptr;
    QWidget *tsStart = nullptr, *tsView = nullptr, *tsOther = nullptr;
    QCheckBox *cbMinOnRun = nullptr, *cbAutorun = nullptr, *cbShowInfo = nullptr, *cbRFile = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;

    void FormShow();
    void btnSaveClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the settings dialog modally; true when it ended with Save.
bool ExecSettingsDialog(QWidget* owner);

} // namespace vk
