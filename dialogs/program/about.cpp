/*
 * Builds the About box from a set of version texts and opens a mail to the author when the
 * author's name is clicked. The constructor first fills the labels with placeholder texts, then
 * replaces them if it was given version information, and keeps the texts in its fields. A click
 * reaches AuthorClick through an event filter on the label, and MailAddress builds the address
 * from the kept fields.
 */
#include "dialogs/program/about.h"

#include "qtcommon/images.h"
#include "qtcommon/message_box.h"
#include "support/program_info.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef VORKEEP_VERSION
// Stands in only when the build defines no version of its own.
#define VORKEEP_VERSION "0.0.0"
#endif

namespace vk {

namespace {

constexpr const char* kCopyrightPrefix = "Copyright (c) ";
constexpr const char* kPlaceAndYear = "Internet, 2026";

} // namespace

TVersionInfo ProgramVersionInfo() {
    // The values follow the field order of TVersionInfo, so a change there must be repeated here.
    return {kProgramName, VORKEEP_VERSION, "Vorkeep Project", AuthorEmail(), "The Vorkeep developers"};
}

TAboutBox::TAboutBox(QWidget* parent, const TVersionInfo* info) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");

    // The panel and the labels start without a parent; the layouts they are added to give them
    // one, and with it an owner.
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ProgramIcon = new QLabel;
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setPixmap(ApplicationIcon().pixmap(48, 48));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProductName = new QLabel("ProductName");
    ProductName->setObjectName("ProductName");
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ProductName->setFont(bold);
    ProductName->setStyleSheet("color: navy;");
    Version = new QLabel("Version: ");
    Version->setObjectName("Version");
    Company = new QLabel("Company");
    Company->setObjectName("Company");
    lblAuthor = new QLabel("Author:");
    Author = new QLabel("Author");
    Author->setObjectName("Author");
    Author->setStyleSheet("color: blue; text-decoration: underline;");
    Author->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the dialog watches the label's mouse events itself.
    Author->installEventFilter(this);
    Copyright = new QLabel("Copyright");
    Copyright->setObjectName("Copyright");
    Copyright->setAlignment(Qt::AlignCenter);
    Copyright->setWordWrap(true);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(ProgramIcon, 0, 0, 3, 1);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(Version, 1, 1, 1, 2);
    grid->addWidget(Company, 2, 1, 1, 2);
    grid->addWidget(lblAuthor, 3, 1);
    grid->addWidget(Author, 3, 2);
    grid->addWidget(Copyright, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(0, 64);

    OKButton = new QPushButton("OK");
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setMinimumWidth(330);
    // Keeps the dialog at its layout's size, so it adapts to the texts set below.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The text fields then stay empty too, not only the labels unchanged.
    if (!info)
        return;
    FProductName = info->ProductName;
    FFileVersion = info->FileVersion;
    FCompany = info->CompanyName;
    FAuthorEmail = info->AuthorEmail;
    FAuthor = info->Author;
    ProductName->setText(FProductName);
    Version->setText("Version: " + FFileVersion);
    Company->setText("Company: " + FCompany);
    Author->setText(FAuthor);
    Author->setToolTip(FAuthorEmail);
    Copyright->setText(kCopyrightPrefix + FAuthor + ", " + FCompany + ", " + kPlaceAndYear);
}

QString TAboutBox::MailAddress() const {
    // For a product P of version 1.2 the address ends in ?subject="P 1.2".
    return "mailto:" + FAuthorEmail + "?subject=\"" + FProductName + " " + FFileVersion + "\"";
}

void TAboutBox::AuthorClick() {
    // Called from an event filter, and Qt does not support exceptions that leave an event handler.
    try {
        ShellOpen(MailAddress(), "open");
    } catch (...) {
        // A failing mail handler shows nothing.
    }
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid only for mouse events. Other buttons and
    // other events go on to the base class.
    if (watched == Author && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        AuthorClick();
        // True ends the event here, so the label itself doesn't see the release.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vk
