// Message boxes and the desktop shell, behind the handlers tests install.

#include "qtcommon/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace vk {

namespace {

// Holds the installed handler for the whole run. It starts empty, and an empty handler tests
// false, which selects the real boxes.
TBoxHandler& BoxHandler() {
    static TBoxHandler handler;
    return handler;
}

TShellOpenHandler& ShellHandler() {
    static TShellOpenHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(TBoxKind kind) {
    switch (kind) {
    case TBoxKind::Question:
        return QMessageBox::Question;
    case TBoxKind::Info:
        return QMessageBox::Information;
    case TBoxKind::Error:
        return QMessageBox::Critical;
    case TBoxKind::WarningQuestion:
    case TBoxKind::Warning:
        return QMessageBox::Warning;
    }
    // Reached only for a value outside the listed kinds.
    return QMessageBox::NoIcon;
}

bool AsksYesNo(TBoxKind kind) {
    return kind == TBoxKind::Question || kind == TBoxKind::WarningQuestion;
}

bool ShowBox(TBoxKind kind, QWidget* owner, const QString& caption, const QString& text) {
    // The handler gets the text untouched, CR LF included, and its answer goes straight back; the
    // owner is not passed on.
    if (BoxHandler())
        return BoxHandler()(TBoxCall{kind, caption, text});
    // The line breaks are changed in a copy, for the real box only.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(IconOf(kind), caption, shown,
                    AsksYesNo(kind) ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // By default Qt guesses the format, and a text that looks like HTML would be shown as markup
    // instead of literally.
    box.setTextFormat(Qt::PlainText);
    // A box with only OK never ends in Yes, so it gives false, which its callers ignore.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool QuestionBox(QWidget* owner, const QString& caption, const QString& text) {
    return ShowBox(TBoxKind::Question, owner, caption, text);
}

void InfoBox(QWidget* owner, const QString& caption, const QString& text) {
    ShowBox(TBoxKind::Info, owner, caption, text);
}

void ErrorBox(QWidget* owner, const QString& caption, const QString& text) {
    ShowBox(TBoxKind::Error, owner, caption, text);
}

bool WarningQuestionBox(QWidget* owner, const QString& caption, const QString& text) {
    return ShowBox(TBoxKind::WarningQuestion, owner, caption, text);
}

void WarningBox(QWidget* owner, const QString& caption, const QString& text) {
    ShowBox(TBoxKind::Warning, owner, caption, text);
}

// The verb reaches only an installed handler; the desktop call takes just an address.
void ShellOpen(const QString& fileName, const QString& verb) {
    if (ShellHandler()) {
        ShellHandler()(fileName, verb);
        return;
    }
    // Addresses go as they are; anything else is a file, taken from the current folder when relative.
    const QUrl url(fileName);
    // A drive letter parses as a scheme of one letter: "C:/a.txt" gives "c" and is opened as a
    // file, while "mailto:" and "https:" are longer and pass as addresses.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        QDesktopServices::openUrl(url);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

// Replaces any earlier handler; an empty one switches back to real boxes.
void SetBoxHandler(TBoxHandler handler) {
    BoxHandler() = std::move(handler);
}

void SetShellOpenHandler(TShellOpenHandler handler) {
    ShellHandler() = std::move(handler);
}

} // namespace vk
