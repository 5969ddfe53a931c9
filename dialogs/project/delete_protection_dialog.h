#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vk {

// "Delete protection": the user types the project's name before all restore points go. Enter
// cancels; the caller compares edtProjectName after OK.
class TDeleteProtectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteProtectionDialog(QWidget* parent = nullptr);

    QLabel* lblPrompt = nullptr;
    QLineEdit* edtProjectName = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vk
