#pragma once

#include <QDialog>
#include <functional>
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

// Is the archive at this path attached in the project tree?
using TAttachedTest = std::function<bool(const std::string& fileName)>;

// "Creating new progect": creates a project's archive (no archive given) or changes the
// properties of an open one.
class TProjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TProjectPropertiesDialog(QWidget* parent = nullptr, TPBF* pbf = nullptr);

    void FormShow();
    void sbProjectFolderClick();
    void sbProjectFileClick();
    void btnExclusionsClick();
    void btnSaveClick();
    int CompareIndex() const;
    void SetCompareIndex(int index);

    TPBF* FPBF = nullptr;
    TAttachedTest FIsAttached;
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
    bool CreateArchive(const std::string& folder, const std::string& description);
    bool MayWriteArchive(const QString& file);
    bool FShown = false;
    QString FPickedFile; // the save picker already asked before replacing it
};

// New project: the path of the archive the dialog created, empty when cancelled.
// An archive for which `isAttached` answers true is never replaced.
QString ExecNewProjectDialog(QWidget* owner, const TAttachedTest& isAttached = {});
// Properties of an open archive: true when they were saved.
bool ExecProjectProperties(QWidget* owner, TPBF& pbf);

} // namespace vk
