/*
 * Lets the user build a tool bar layout by moving commands from the left-hand list to an ordered
 * right-hand list. Each row carries the action's objectName, or "-", under kNameRole, and the
 * result is read from that, not from the visible text. Rows enter the right-hand list through
 * AddItem, whether from the starting layout, Reset or a button. Only the dialog's own list
 * changes, so Cancel has nothing to undo.
 */
#include "app/customize.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk {

namespace {

constexpr int kNameRole = Qt::UserRole;
constexpr const char* kSeparator = "-";

QString PlainCaption(const QAction* action) {
    QString caption = action->text();
    caption.remove('&');
    return caption;
}

} // namespace

// The actions are borrowed: AddItem searches them again on each insert, so they must outlive the
// dialog.
TCustomizeDialog::TCustomizeDialog(const QList<QAction*>& commands, const QStringList& layout,
                                   const QStringList& defaultLayout, QWidget* parent)
    : QDialog(parent), FCommands(commands), FDefaultLayout(defaultLayout) {
    setObjectName("frmVKCustomize");
    setWindowTitle("Customize");

    lbCommands = new QListWidget;
    lbCommands->setObjectName("lbCommands");
    for (QAction* action : FCommands) {
        auto* item = new QListWidgetItem(action->icon(), PlainCaption(action), lbCommands);
        item->setData(kNameRole, action->objectName());
    }
    lbToolBar = new QListWidget;
    lbToolBar->setObjectName("lbToolBar");

    btnAdd = new QPushButton("Add >>");
    btnRemove = new QPushButton("<< Remove");
    btnSeparator = new QPushButton("Separator");
    btnUp = new QPushButton("Up");
    btnDown = new QPushButton("Down");
    btnReset = new QPushButton("Reset");
    // New rows go below the current one: with row 2 current the item lands at row 3, and with none
    // current, where currentRow() is -1, at row 0.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = lbCommands->currentItem())
            AddItem(item->data(kNameRole).toString(), lbToolBar->currentRow() + 1);
    });
    connect(btnSeparator, &QPushButton::clicked, this, [this] { AddItem(kSeparator, lbToolBar->currentRow() + 1); });
    // Deleting an item also takes it out of its list; with no current row this deletes null, which
    // does nothing.
    connect(btnRemove, &QPushButton::clicked, this, [this] { delete lbToolBar->currentItem(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    connect(btnReset, &QPushButton::clicked, this, [this] { SetLayout(FDefaultLayout); });
    connect(lbCommands, &QListWidget::itemDoubleClicked, btnAdd, &QPushButton::click);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* button : {btnAdd, btnRemove, btnSeparator, btnUp, btnDown, btnReset})
        middle->addWidget(button);
    middle->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Commands:"), 0, 0);
    grid->addWidget(new QLabel("Tool bar:"), 0, 2);
    grid->addWidget(lbCommands, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(lbToolBar, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(grid);
    layoutBox->addWidget(buttons);
    resize(520, 380);
    SetLayout(layout);
}

// Appends in order, as count() grows with each row. The last row added ends up current, so the
// next Add goes to the end.
void TCustomizeDialog::SetLayout(const QStringList& layout) {
    lbToolBar->clear();
    for (const QString& name : layout)
        AddItem(name, lbToolBar->count());
}

void TCustomizeDialog::AddItem(const QString& name, int row) {
    auto* item = new QListWidgetItem;
    item->setData(kNameRole, name);
    if (name == kSeparator) {
        item->setText("----------------");
    } else {
        auto found = std::find_if(FCommands.begin(), FCommands.end(),
                                  [&name](const QAction* action) { return action->objectName() == name; });
        if (found == FCommands.end()) {
            // A name that matches no command is dropped silently and leaves no gap. The item is in
            // no list yet, so nothing else would free it.
            delete item;
            return;
        }
        item->setIcon((*found)->icon());
        item->setText(PlainCaption(*found));
    }
    lbToolBar->insertItem(row, item);
    lbToolBar->setCurrentItem(item);
}

void TCustomizeDialog::MoveCurrent(int delta) {
    const int row = lbToolBar->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= lbToolBar->count())
        return;
    // takeItem gives up the item without deleting it. The target counts rows of the finished list,
    // so moving row 1 of A, B, C down inserts B at 2 and gives A, C, B.
    QListWidgetItem* item = lbToolBar->takeItem(row);
    lbToolBar->insertItem(target, item);
    lbToolBar->setCurrentItem(item);
}

QStringList TCustomizeDialog::Layout() const {
    QStringList names;
    for (int i = 0; i < lbToolBar->count(); ++i)
        names.append(lbToolBar->item(i)->data(kNameRole).toString());
    return names;
}

} // namespace vk
