#pragma once

#include "support/listtext.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vk {

// "Exclusions": the file masks and the folders a project's backups skip, and exclusion
// templates (etl files) to reuse them.
class TExclusionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExclusionsDialog(QWidget* parent = nullptr);

    // Lists as list text (split at line breaks); read back with every entry followed by CR LF.
    void SetMasksText(const std::string& text);
    void SetFoldersText(const std::string& text);
    std::string MasksText() const;
    std::string FoldersText() const;

    void btnMaskAddClick();
    void btnMaskRemoveClick();
    void btnMaskClearClick();
    void btnFolderAddClick();
    void btnFolderRemoveClick();
    void btnFolderClearClick();
    void btnTemplateSaveClick();
    void btnTemplateLoadClick();

    std::string FProjectFolder; // with a trailing '/'

    QListWidget* lbMasks = nullptr;
    QLineEdit* edtMask = nullptr;
    QPushButton* btnMaskAdd = nullptr;
    QPushButton* btnMaskRemove = nullptr;
    QPushButton* btnMaskClear = nullptr;
    QListWidget* lbFolders = nullptr;
    QPushButton* btnFolderAdd = nullptr;
    QPushButton* btnFolderRemove = nullptr;
    QPushButton* btnFolderClear = nullptr;
    QPushButton* btnTemplateSave = nullptr;
    QPushButton* btnTemplateLoad = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateClearButtons();
    static void SetEntries(QListWidget* list, const TStringList& entries);
    static TStringList Entries(const QListWidget* list);
    void SetFolderEntries(const TStringList& entries);
    TStringList FolderEntries() const;
};

} // namespace vk
