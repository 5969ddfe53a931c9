#pragma once

// Shared by the main window (app/) and the dialogs (dialogs/), below both: every file and folder
// picker goes through here, so tests answer them all in one place.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vk {

// The program's file and folder pickers. Tests give the next answer beforehand
// (SetNext...; an empty answer means the user cancelled) and nothing is shown.
class TFileDialog {
public:
    // Several existing files; empty when cancelled.
    static QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter);
    // A file to write, proposed as `fileName`; asks before overwriting. Empty when cancelled.
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                   const QString& filter, const QString& defaultSuffix);
    // An existing folder (with a new-folder button); empty when cancelled.
    static QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& startFolder);

    static void SetNextFileNames(const QStringList& names) { NextFileNames() = names; }
    static void SetNextFileName(const QString& name) { NextFileName() = name; }
    static void SetNextDirectory(const QString& folder) { NextDirectory() = folder; }
    // The name the last save picker proposed (for tests).
    static QString LastProposedName() { return LastProposed(); }

private:
    static std::optional<QStringList>& NextFileNames();
    static std::optional<QString>& NextFileName();
    static std::optional<QString>& NextDirectory();
    static QString& LastProposed();
};

} // namespace vk
