#pragma once

#include "archive/overwrite.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vk {

// "File already exists. What to do?": one question of a restore run. The choices are the
// indexes of TOverwriteChoice; the rule that acts on them is DecideOverwrite.
class TfrmVKOverwitre : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVKOverwitre(QWidget* parent = nullptr);

    // Shows the question for the stored name with `preselected` selected.
    TOverwriteAnswer Ask(const QString& relativeName, int preselected);
    int ChoiceIndex() const;
    void SetChoiceIndex(int index);

    QLabel* lblFile = nullptr;
    QGroupBox* rgChoise = nullptr;
    QButtonGroup* FChoices = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vk
