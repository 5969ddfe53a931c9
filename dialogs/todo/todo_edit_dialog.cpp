#include "dialogs/todo/todo_edit_dialog.h"

#include "window_rules/todo_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk {

// Takes red from the lowest byte, then green, then blue, and ignores the top byte: 0x00FF8000
// becomes red 0, green 128, blue 255. The unsigned cast keeps the sign bit out of the shifts.
QColor ColorOfValue(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

TToDoEditDialog::TToDoEditDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmVKToDoEdit");
    setWindowTitle("Add/edit todo item");

    mToDo = new QPlainTextEdit(this);
    mToDo->setObjectName("mToDo");
    // Lets eventFilter() see Enter before the editor turns it into a line break.
    mToDo->installEventFilter(this);
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName("cbCategory");
    cbCategory->setEditable(true);
    // A typed category stays in the edit field only; Enter does not add it to the drop-down list.
    cbCategory->setInsertPolicy(QComboBox::NoInsert);

    rgColor = new QGroupBox("Priority (color):", this);
    rgColor->setObjectName("rgColor");
    FPriorities = new QButtonGroup(this);
    auto* priorities = new QVBoxLayout(rgColor);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(kToDoPriorityCaptions[i], rgColor);
        button->setObjectName(QString("rbPriority%1").arg(i));
        // The button's id is its index in the priority tables, which rgColorClick() and
        // showEvent() rely on.
        FPriorities->addButton(button, i);
        priorities->addWidget(button);
    }
    connect(FPriorities, &QButtonGroup::idClicked, this, &TToDoEditDialog::rgColorClick);

    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(mToDo, 1);
    left->addWidget(new QLabel("Category:", this));
    left->addWidget(cbCategory);
    auto* right = new QVBoxLayout;
    right->addWidget(rgColor);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Colour and button are set separately, because setChecked() does not emit idClicked and so
    // never reaches rgColorClick().
    SetColor(kToDoPriorityColors[kToDoDefaultPriority]);
    FPriorities->button(kToDoDefaultPriority)->setChecked(true);
    resize(460, 220);
    setFixedSize(size());
}

void TToDoEditDialog::SetCategories(const std::vector<std::string>& categories) {
    cbCategory->clear();
    for (const std::string& category : ToDoCategoryChoices(categories))
        cbCategory->addItem(QString::fromStdString(category));
    cbCategory->setCurrentIndex(-1);
    cbCategory->setEditText(QString());
}

// Colours the whole text through the palette. Any value is kept for Color(), even one that matches
// none of the priorities.
void TToDoEditDialog::SetColor(std::int32_t color) {
    FColor = color;
    QPalette palette = mToDo->palette();
    palette.setColor(QPalette::Text, ColorOfValue(color));
    mToDo->setPalette(palette);
}

void TToDoEditDialog::SetEditorText(const std::string& text) {
    mToDo->setPlainText(QString::fromStdString(text));
}

std::string TToDoEditDialog::EditorText() const {
    return mToDo->toPlainText().toStdString();
}

// Sets the text alone, so a category that isn't among the choices works too.
void TToDoEditDialog::SetCategory(const std::string& category) {
    cbCategory->setEditText(QString::fromStdString(category));
}

std::string TToDoEditDialog::Category() const {
    return cbCategory->currentText().toStdString();
}

int TToDoEditDialog::PriorityIndex() const {
    return FPriorities->checkedId();
}

void TToDoEditDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A negative index means that no priority has this colour. The buttons then stay as they are
    // and FColor keeps its value, so saving without a click on a priority preserves the item's
    // colour.
    const int index = ToDoPriorityOfColor(FColor);
    if (index >= 0)
        FPriorities->button(index)->setChecked(true);
    mToDo->setFocus();
}

void TToDoEditDialog::rgColorClick(int index) {
    SetColor(kToDoPriorityColors[index]);
}

// Enter saves; Ctrl+Enter starts a new line.
bool TToDoEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mToDo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                mToDo->insertPlainText("\n");
            else
                btnSave->click();
            // Swallows the key, otherwise the editor would handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk
