#pragma once

#include <QLabel>
#include <QString>

namespace vk {

// User data (names, folders, files, descriptions) shows exactly as typed: a label made plain
// never reads it as rich text.
void MakePlain(QLabel* label);
// A tool tip that shows `text` as typed, also when it looks like markup.
QString PlainToolTip(const QString& text);

// A path in one line: plain text, elided in the middle when the label is too narrow, so both
// the start and the file name stay visible; the tool tip holds the whole path.
class TPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPathLabel(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    const QString& Path() const { return FPath; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString FPath;
};

} // namespace vk
