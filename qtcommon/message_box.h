#pragma once

// Shared by the main window (app/) and the dialogs (dialogs/), below both: every message box
// goes through here, so tests answer them all in one place.

#include <QString>
#include <functional>

class QWidget;

namespace vk {

// The program's message boxes: one function per kind, each a modal box owned by `owner`. The two
// question boxes answer true only for Yes. Texts may hold CR LF line breaks.
bool QuestionBox(QWidget* owner, const QString& caption, const QString& text);
void InfoBox(QWidget* owner, const QString& caption, const QString& text);
void ErrorBox(QWidget* owner, const QString& caption, const QString& text);
bool WarningQuestionBox(QWidget* owner, const QString& caption, const QString& text);
void WarningBox(QWidget* owner, const QString& caption, const QString& text);

// Opens a document, a web address or a "mailto:" address with the desktop's default handler.
// The outcome is not examined.
void ShellOpen(const QString& fileName, const QString& verb);

enum class TBoxKind { Question, Info, Error, WarningQuestion, Warning };

struct TBoxCall {
    TBoxKind Kind = TBoxKind::Info;
    QString Caption;
    QString Text;
};

// Replaces the boxes (tests answer them without showing anything): the handler gets each call
// and returns the answer of a question box (ignored for the others). An empty handler brings the
// real boxes back.
using TBoxHandler = std::function<bool(const TBoxCall&)>;
void SetBoxHandler(TBoxHandler handler);

// Replaces the desktop shell the same way.
using TShellOpenHandler = std::function<void(const QString& fileName, const QString& verb)>;
void SetShellOpenHandler(TShellOpenHandler handler);

} // namespace vk
