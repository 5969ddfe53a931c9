/*
 * Asks the user what to do about one file that a restore would write over. The constructor builds
 * the window once; Ask then fills it for one question, runs it modally and returns the choice
 * together with whether the dialog was accepted, so one window can serve many questions. The radio
 * buttons' ids link the window to TOverwriteChoice: Choice and SetChoice cast between the two, so
 * the order of the captions must match the enum's values.
 */
#include "dialogs/restore/overwrite_dialog.h"

#include "qtcommon/plain_text.h"
#include "support/daycount.h"
#include "support/paths.h"
#include "support/stored_text.h"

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

constexpr const char* kChoiceCaptions[] = {"Skip", "Skip all", "Overwrite", "Overwrite all", "Only newer"};

QLabel* NewLine(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    MakePlain(label);
    return label;
}

QString SizeAndDate(std::int64_t size, double date) {
    return QString("%1 bytes, %2").arg(QString::number(size), QString::fromStdString(FormatDayCount(date)));
}

} // namespace

TOverwriteDialog::TOverwriteDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("frmVKOverwitre");
    setWindowTitle("File already exists. What to do?");

    lblFile = NewLine("lblFile", this);
    lblFile->setFixedWidth(377);
    lblFile->setWordWrap(true);
    lblFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblExisting = NewLine("lblExisting", this);
    lblStored = NewLine("lblStored", this);
    lblStored->setFixedWidth(377);
    lblStored->setWordWrap(true);

    // Three columns filled top to bottom: Skip / Skip all, Overwrite / Overwrite all, Only newer.
    rgChoice = new QGroupBox(this);
    rgChoice->setObjectName("rgChoise");
    auto* grid = new QGridLayout(rgChoice);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    FChoices = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(kChoiceCaptions[i], rgChoice);
        button->setObjectName(QString("rbChoice%1").arg(i));
        // The id is given explicitly because Choice casts it straight to the enum; ids that Qt
        // hands out by itself are negative.
        FChoices->addButton(button, i);
        // Button 3 lands in row 1, column 1, and button 4 in row 0, column 2.
        grid->addWidget(button, i % 2, i / 2);
    }
    // Needs the buttons to be in the group already. From here on one button is checked, so Choice
    // does not meet the -1 that checkedId gives for an empty selection.
    SetChoice(TOverwriteChoice::Skip);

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
    layout->addWidget(lblExisting);
    layout->addWidget(lblStored);
    layout->addWidget(rgChoice);
    layout->addLayout(buttons);
    // The labels' 377 pixels and the two side margins of 11 make 399, which fits in this width.
    setFixedWidth(400);
}

// The choices' button ids are the answers' values.
TOverwriteChoice TOverwriteDialog::Choice() const {
    return static_cast<TOverwriteChoice>(FChoices->checkedId());
}

// A value that has no button leaves the selection as it was.
void TOverwriteDialog::SetChoice(TOverwriteChoice choice) {
    if (QAbstractButton* button = FChoices->button(static_cast<int>(choice)))
        button->setChecked(true);
}

// The choice comes back even when the user cancels, so a caller has to look at the accepted flag
// before acting on it.
TOverwriteAnswer TOverwriteDialog::Ask(const TOverwriteQuestion& question, TOverwriteChoice preselected) {
    const QString target = QString::fromStdString(question.TargetPath);
    lblFile->setText(target);
    lblFile->setToolTip(PlainToolTip(target));
    lblExisting->setText("Existing file: " + SizeAndDate(question.ExistingSize, question.ExistingDate));
    // Both values go in through one arg call, so a stored name that itself contains "%2" stays as
    // it is; chained calls would replace it.
    lblStored->setText(QString("Stored file %1: %2")
                           .arg(QString::fromStdString(ToNativeName(question.StoredName)),
                                SizeAndDate(question.StoredSize, question.StoredDate)));
    // Long paths wrap; the window grows to hold them.
    setFixedHeight(qMax(113, sizeHint().height()));
    // Must come before exec, because showEvent gives the focus to the button that is checked at
    // that time.
    SetChoice(preselected);
    const bool accepted = exec() == QDialog::Accepted;
    return {Choice(), accepted};
}

void TOverwriteDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QAbstractButton* checked = FChoices->checkedButton())
        checked->setFocus();
}

} // namespace vk
