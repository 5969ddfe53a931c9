/*
 * Keeps user text out of Qt's rich-text handling, and shows a path shortened to fit by re-eliding
 * the stored full path after each change of path or size.
 */
#include "qtcommon/plain_text.h"

namespace vk {

void MakePlain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty())
        return text;
    return "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
    MakePlain(this);
}

void TPathLabel::SetPath(const QString& path) {
    FPath = path;
    setToolTip(PlainToolTip(path));
    Elide();
}

void TPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TPathLabel::Elide() {
    // Works from FPath, not text(), so a widened label regains cut characters.
    setText(fontMetrics().elidedText(FPath, Qt::ElideMiddle, contentsRect().width()));
}

} // namespace vk
