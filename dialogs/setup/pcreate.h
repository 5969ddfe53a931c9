#pragma once

#include <QDialog>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vk {

class TPBF;

// "Creating new progect": creates a project's archive (no archive given) or changes the
// properties of an open one.
class TfrmVKCreate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKCreate(QWidget* parent = nullptr, TPBF* pbf = nullptr);

    void FormShow();
    void sbProjectFolderClick();
    void sbProjectFileClick();
    void btnExclusionsClick();
    void btnSaveClick();
    int CompareIndex() const;
    void SetCompareIndex(int index);

    TPBF* FPBF = nullptr;
    std::string FMasksText;
    std::string FFoldersText;

    QLineEdit* leProjectName = nullptr;
    QLineEdit* leProjectFolder = nullptr;
    QToolButton* sbProjectFolder = nullptr;
    QLineEdit* leProjectFile = nullptr;
    QToolButton* sbProjectFile = nullptr;
    QPlainTextEdit* mProjectDesc = nullptr;
    QComboBox* cbCompression = nullptr;
    QGroupBox* rgCompare = nullptr;
    QButtonGroup* FCompareItems = nullptr;
    QPushButton* btnExclusions = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateArchive(const std::string& folder, const std::string& description);
    bool FShown = false;
};

// New project: the path of the archive the dialog created, empty when cancelled.
QString ExecNewProjectDialog(QWidget* owner);
// Properties of an open archive: true when they were saved.
bool ExecProjectProperties(QWidget* owner, TPBF& pbf);

} // namespace vk
