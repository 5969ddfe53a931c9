#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vk {

class TPBF;
struct TToDoItem;

// The ToDo list of one archive: adds, edits and deletes open items, each change written to the
// archive at once. In picking mode (from the backup dialog) the rows have check boxes.
class TToDoListDialog : public QDialog {
    Q_OBJECT
public:
    TToDoListDialog(QWidget* parent, TPBF& pbf);

    // Check boxes, "OK" instead of "Close", a visible "Cancel", no done items.
    void SetPickingMode();
    struct TPickedRow {
        int Id;
        std::string Text, Category;
    };
    // The ticked rows from the top down, as they show.
    std::vector<TPickedRow> CheckedRows() const;
    // The Ids deleted while the dialog was open, in order (each as it was when deleted).
    const std::vector<int>& DeletedIds() const { return FDeletedIds; }

    void FillList();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnDoneClick();
    void SortByColumn(int column);

    TPBF& FPBF;
    bool FShowDone = false;

    QTreeWidget* lvToDoList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnDone = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void lvToDoListSelectItem();
    QTreeWidgetItem* SelectedOpenRow() const;
    void FillRow(QTreeWidgetItem* row, const TToDoItem& item) const;
    std::vector<std::string> Categories() const;
    // Stores the changed list; a failure is shown, and the archive's list stays.
    void SaveToDo(std::vector<TToDoItem> items);

    bool FPicking = false;
    std::vector<int> FDeletedIds;
};

// Shows the ToDo list of the archive.
void ExecToDoList(QWidget* owner, TPBF& pbf);

// Row order of a column click: byte by byte, less (-1), equal (0) or greater (1).
int CompareRows(const std::string& a, const std::string& b);

} // namespace vk
