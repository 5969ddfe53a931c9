#pragma once

#include "support/styled_export.h"

#include <QFont>
#include <QString>
#include <Qsci/qsciprinter.h>

class QsciScintilla;

namespace vk {

// The view's text with the style of every byte and the look of every style, for the exporters.
TStyledText StyledTextOf(QsciScintilla& view, const QFont& font, const QString& title);

// The printer object of the file history viewer: margins left 25, right 15, top and bottom 25 mm;
// header and footer 15 mm from the edges, their texts indented 2 mm, 0.5 mm from the text area,
// in Arial 10 pt black: the title on the left of the header, the page number on the right of the
// footer; white background.
class TViewPrinter : public QsciPrinter {
public:
    explicit TViewPrinter(PrinterMode mode = HighResolution);
    void SetTitle(const QString& title);
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override;

private:
    QString FTitle;
};

// Prints every line of the view: all pages, one copy.
void PrintView(QsciScintilla& view, TViewPrinter& printer, const QString& title);

} // namespace vk
