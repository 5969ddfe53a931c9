#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vk {

// Asks for the name of a group; the caller sets the caption (the prompt) and, for a rename, the
// current name, and reads edtGroupName after OK.
class TGroupNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGroupNameDialog(QWidget* parent = nullptr);

    QLineEdit* edtGroupName = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vk
