#pragma once

#include "archive/restore_run.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vk {

// "File already exists. What to do?": one question of a restore run. The choices are the
// indexes of TOverwriteChoice; the rule that acts on them is DecideOverwrite.
class TOverwriteDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOverwriteDialog(QWidget* parent = nullptr);

    // Shows the question about the two files with `preselected` selected.
    TOverwriteAnswer Ask(const TOverwriteQuestion& question, TOverwriteChoice preselected);
    TOverwriteChoice Choice() const;
    void SetChoice(TOverwriteChoice choice);

    QLabel* lblFile = nullptr;     // the existing file's path
    QLabel* lblExisting = nullptr; // its size and date
    QLabel* lblStored = nullptr;   // the stored file's name, size and date
    QGroupBox* rgChoice = nullptr;
    QButtonGroup* FChoices = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vk
