/*
 * Turns a Scintilla view into two outputs: a record of text bytes, style numbers and style looks,
 * and printed pages. StyledTextOf has the whole document styled first, then copies text and styles
 * out through Scintilla messages. PrintView stores the title and the colour mode, then hands the
 * view to the printer. The printer calls back into formatPage, which gives the text area and, when
 * really drawing, adds the title and page number around it.
 */
#include "dialogs/view/view_export.h"

#include <QPainter>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>

namespace vk {

namespace {

// Scintilla keeps colours as 0x00BBGGRR.
std::uint32_t Rgb(long bgr) {
    // Swaps the outer bytes and leaves green in place: 0x00FF8000 (blue FF, green 80, red 00)
    // becomes 0x000080FF.
    const auto v = static_cast<std::uint32_t>(bgr);
    return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

double Millimetres(const QPrinter& printer, double mm) {
    return mm * printer.resolution() / 25.4;
}

} // namespace

TStyledText StyledTextOf(QsciScintilla& view, const QFont& font, const QString& title) {
    TStyledText out;
    const long length = view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Styling is normally done only as far as it is needed for display. Styling from 0 to -1 (the
    // end) must come before the styles are read, or text not yet shown could carry stale ones.
    view.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // Each byte of text comes with a style byte, and Scintilla ends the result with two zero
    // bytes: a text of 3 bytes needs 8.
    std::string styled(static_cast<std::size_t>(2 * length + 2), '\0');
    view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0L, length, styled.data());
    out.Text.resize(static_cast<std::size_t>(length));
    out.Styles.resize(static_cast<std::size_t>(length));
    // Byte i sits at 2 * i and its style at 2 * i + 1. Both arrays keep the same length, so one
    // index serves for both.
    for (std::size_t i = 0; i < out.Text.size(); ++i) {
        out.Text[i] = styled[2 * i];
        out.Styles[i] = styled[2 * i + 1];
    }
    for (unsigned long style = 0; style < out.StyleSet.size(); ++style) {
        TTextStyle& look = out.StyleSet[style];
        look.Fore = Rgb(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style));
        look.Back = Rgb(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style));
        // QScintilla keeps Qt's font weight, negated.
        look.Bold = std::abs(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETWEIGHT, style)) >= 600;
        look.Italic = view.SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0;
        look.Underline = view.SendScintilla(QsciScintillaBase::SCI_STYLEGETUNDERLINE, style) != 0;
    }
    out.FontName = font.family().toStdString();
    out.FontSize = font.pointSizeF();
    out.TabWidth = view.tabWidth();
    out.Background = Rgb(view.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 32UL)); // STYLE_DEFAULT
    out.Title = title.toStdString();
    return out;
}

TViewPrinter::TViewPrinter(PrinterMode mode) : QsciPrinter(mode) {
    // Puts the origin at the corner of the paper; formatPage measures its margins from there, not
    // from the printable area.
    setFullPage(true);
    setCopyCount(1);
    setPrintRange(AllPages);
}

void TViewPrinter::SetTitle(const QString& title) {
    FTitle = title;
    setDocName(title);
}

// Also called just to lay out a page, with `drawing` false; then it may set `area` but must not
// paint.
void TViewPrinter::formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) {
    const QRectF paper = paperRect(DevicePixel);
    const double left = Millimetres(*this, 25), right = Millimetres(*this, 15);
    const double top = Millimetres(*this, 25), bottom = Millimetres(*this, 25);
    const double header = Millimetres(*this, 15), footer = Millimetres(*this, 15);
    const double indent = Millimetres(*this, 2), inner = Millimetres(*this, 0.5);
    // At 10 dots per mm an A4 sheet is 2100 x 2970, so the text runs from (250, 250) to (1950,
    // 2720), the header from y = 150 to 245 and the footer from 2725 to 2820.
    area = QRectF(QPointF(left, top), QPointF(paper.width() - right, paper.height() - bottom)).toRect();
    if (!drawing)
        return;
    // The same painter draws the text of the page, so the header's font and pen must not stay set.
    painter.save();
    QFont font("Arial");
    font.setPointSizeF(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF headerBand(QPointF(left + indent, header), QPointF(paper.width() - right - indent, top - inner));
    painter.drawText(headerBand, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FTitle);
    const QRectF footerBand(QPointF(left + indent, paper.height() - bottom + inner),
                            QPointF(paper.width() - right - indent, paper.height() - footer));
    painter.drawText(footerBand, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                     QString("Page %1").arg(pageNumber));
    painter.restore();
}

void PrintView(QsciScintilla& view, TViewPrinter& printer, const QString& title) {
    // Comes before printing because formatPage draws the stored title on each page.
    printer.SetTitle(title);
    view.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    // With no line range given the whole document is printed; a zero result means failure and
    // becomes an exception.
    if (!printer.printRange(&view))
        throw std::runtime_error("Printing failed");
}

} // namespace vk
