/*
 * Builds a small modal form whose buttons only accept or reject: the typed name is not checked
 * here, so accepting proves nothing until the caller has compared the text.
 */
#include "dialogs/project/delete_protection_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk {

TDeleteProtectionDialog::TDeleteProtectionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("frmVKQuery");
    setWindowTitle("Delete protection");
    lblPrompt = new QLabel("Please enter project name to delete all the restore points:");
    edtProjectName = new QLineEdit;
    edtProjectName->setObjectName("edtProjectName");
    btnDelete = new QPushButton("Confirm deletion");
    btnDelete->setObjectName("btnDelete");
    // Without this, moving the focus to this button would make it the default, and Enter would
    // then confirm. With it off, Enter still goes to Cancel.
    btnDelete->setAutoDefault(false);
    btnCancel = new QPushButton("Cancel");
    btnCancel->setObjectName("btnCancel");
    btnCancel->setDefault(true);
    connect(btnDelete, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtProjectName);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeleteProtectionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The edit is emptied on every showing, so a name typed earlier cannot confirm a later
    // deletion.
    edtProjectName->clear();
    edtProjectName->setFocus();
}

} // namespace vk
