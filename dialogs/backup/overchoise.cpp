/*
 * Asks what to do with a file that already exists and returns the index of the chosen radio button
 * together with whether the dialog was accepted. The constructor builds the widgets once; Ask then
 * sets the file name and the choice anew on each call, so one dialog can serve many questions.
 */
#include "dialogs/backup/overchoise.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk {

namespace {

// The position of a caption becomes its button's id, so the order must stay that of
// TOverwriteChoice.
constexpr const char* kChoiceCaptions[] = {"Skip", "Skip all", "Overwrite", "Overwrite all", "Only newer"};

} // namespace

TfrmVKOverwitre::TfrmVKOverwitre(QWidget* parent) : QDialog(parent) {
    setObjectName("frmVKOverwitre");
    setWindowTitle("File already exists. What to do?");

    lblFile = new QLabel(this);
    lblFile->setObjectName("lblFile");
    lblFile->setFixedSize(377, 26);
    lblFile->setWordWrap(true);
    lblFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Three columns filled top to bottom: Skip / Skip all, Overwrite / Overwrite all, Only newer.
    rgChoise = new QGroupBox(this);
    rgChoise->setObjectName("rgChoise");
    auto* grid = new QGridLayout(rgChoise);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    FChoices = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(kChoiceCaptions[i], rgChoise);
        button->setObjectName(QString("rbChoice%1").arg(i));
        FChoices->addButton(button, i);
        // Row i % 2, column i / 2: button 3 lands in row 1, column 1, and button 4 in row 0,
        // column 2.
        grid->addWidget(button, i % 2, i / 2);
    }
    SetChoiceIndex(ocSkip);

    btnOk = new QPushButton("Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 6, 11, 6);
    layout->setSpacing(4);
    layout->addWidget(lblFile);
    layout->addWidget(rgChoise);
    layout->addLayout(buttons);
    // The size hint counts only once the layout is filled, so this comes last.
    setFixedSize(400, qMax(113, sizeHint().height()));
}

int TfrmVKOverwitre::ChoiceIndex() const {
    return FChoices->checkedId();
}

void TfrmVKOverwitre::SetChoiceIndex(int index) {
    // An index without a button leaves the current choice as it is.
    if (QAbstractButton* button = FChoices->button(index))
        button->setChecked(true);
}

TOverwriteAnswer TfrmVKOverwitre::Ask(const QString& relativeName, int preselected) {
    lblFile->setText(relativeName);
    lblFile->setToolTip(relativeName);
    SetChoiceIndex(preselected);
    const bool accepted = exec() == QDialog::Accepted;
    // Cancel also returns the selected index, so the caller has to look at the flag first.
    return {ChoiceIndex(), accepted};
}

void TfrmVKOverwitre::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With the focus on the selected button, the arrow keys start from the preselected choice.
    if (QAbstractButton* checked = FChoices->checkedButton())
        checked->setFocus();
}

} // namespace vk
