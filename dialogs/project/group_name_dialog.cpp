/*
 * Lays out one line edit with an OK and a Cancel button that just end the dialog; the name is not
 * checked here, so an empty one is accepted too.
 */
#include "dialogs/project/group_name_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk {

TGroupNameDialog::TGroupNameDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("frmVKGroupName");
    setWindowTitle("Group name edit");
    edtGroupName = new QLineEdit;
    edtGroupName->setObjectName("edtGroupName");
    edtGroupName->setMinimumWidth(300);
    btnOk = new QPushButton("Ok");
    btnOk->setObjectName("Ok");
    // As the default button, OK is pressed by Enter in the edit.
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel");
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtGroupName);
    layout->addLayout(buttons);
    // The window takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TGroupNameDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Typing replaces a prefilled name.
    edtGroupName->setFocus();
    // Selecting comes after the base call and the focus, on every showing, so a reused dialog
    // behaves like a new one.
    edtGroupName->selectAll();
}

} // namespace vk
