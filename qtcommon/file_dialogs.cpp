// File and folder pickers, behind the answers tests give beforehand.

#include "qtcommon/file_dialogs.h"

#include <QFileDialog>

namespace vk {

// The static lives inside the function, so it is built on first use and the setter and the picker
// share one object. No value means "show the dialog"; a value holding an empty list means
// "cancelled".
std::optional<QStringList>& TFileDialog::NextFileNames() {
    static std::optional<QStringList> value;
    return value;
}

std::optional<QString>& TFileDialog::NextFileName() {
    static std::optional<QString> value;
    return value;
}

std::optional<QString>& TFileDialog::NextDirectory() {
    static std::optional<QString> value;
    return value;
}

QString& TFileDialog::LastProposed() {
    static QString value;
    return value;
}

namespace {

// Each prepared answer serves one picker. Moving out of an optional leaves it holding a moved-from
// value, so without the reset the next picker would take that as its answer instead of showing a
// dialog.
template <typename T>
std::optional<T> TakeAnswer(std::optional<T>& next) {
    std::optional<T> answer = std::move(next);
    next.reset();
    return answer;
}

} // namespace

QStringList TFileDialog::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& filter) {
    if (auto answer = TakeAnswer(NextFileNames()))
        return *answer;
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TFileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                     const QString& filter, const QString& defaultSuffix) {
    // Recorded before the prepared answer is looked at, so the proposed name can be read back even
    // when no dialog is shown.
    LastProposed() = fileName;
    if (auto answer = TakeAnswer(NextFileName()))
        return *answer;
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds this suffix only to a name typed without one.
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(fileName);
    // Cancelling and an empty selection both give an empty string, which also keeps first() from
    // being called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString TFileDialog::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& startFolder) {
    if (auto answer = TakeAnswer(NextDirectory()))
        return *answer;
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

} // namespace vk
