#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vk {

// What the program calls its version information.
struct TVersionInfo {
    QString ProductName;
    QString FileVersion;
    QString CompanyName;
    QString AuthorEmail;
    QString Author;
};

// This build's version information.
TVersionInfo ProgramVersionInfo();

// The About box: name, version, company and author; clicking the author writes a mail.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Without version information the labels keep their design texts.
    explicit TAboutBox(QWidget* parent = nullptr, const TVersionInfo* info = nullptr);

    QString FProductName, FFileVersion, FCompany, FAuthorEmail, FAuthor;

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Company = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* Author = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;

    // The address the author link opens.
    QString MailAddress() const;
    void AuthorClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vk
