// The viewer's commands on the shown text: save the version, export, print, font, copy.
#include "archive/pbf.h"
#include "dialogs/view/file_history_viewer.h"
#include "dialogs/view/lexers.h"
#include "dialogs/view/view_export.h"
#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"
#include "support/atomicfile.h"
#include "support/paths.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QPrinterInfo>
#include <Qsci/qsciscintilla.h>

namespace vk {

namespace {

// Reads the bytes as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Writes the stored content of the selected version, not the text in the view, and passes on that
// version's date and attributes. It needs exactly one selected row, whose number is also its index
// in FRows.
void TFileHistoryViewer::sbSaveClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    const TEffectiveFile& file = FRows[static_cast<std::size_t>(rows[0])].File;
    // The folder and the file name are joined without adding a separator, so ProjectFolder() has
    // to bring its own.
    const QString name = TFileDialog::GetSaveFileName(
        this, "Save as", Q(FPBF.ProjectFolder() + FileNamePart(FRelativeName)), "All files (*)", QString());
    if (name.isEmpty())
        return;
    try {
        SaveDataToFile(name.toStdString(), FPBF.ReadContent(file), file.FileDate, file.Attributes);
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

// Exports what the view shows at the moment, which after a comparison is the combined text. The
// suffix is added to the full file name: "main.cpp" is offered as "main.cpp.html".
void TFileHistoryViewer::Export(const QString& caption, const QString& filter, const QString& suffix, bool rtf) {
    const QString name =
        TFileDialog::GetSaveFileName(this, caption, Q(FileNamePart(FRelativeName)) + "." + suffix, filter, suffix);
    if (name.isEmpty())
        return;
    try {
        const TStyledText text = StyledTextOf(*edtVersionText, FFont, rtf ? "Untitled" : "Export into HTML");
        WriteFileAtomically(name.toStdString(), rtf ? ExportRtf(text) : ExportHtml(text));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
        // Leaves before ShellOpen(), so a file that could not be written is not opened.
        return;
    }
    ShellOpen(name, "Open");
}

void TFileHistoryViewer::sbHTMLClick() {
    Export("Export to HTML", "HTML Documents (*.htm *.html)", "html", false);
}

void TFileHistoryViewer::sbExportRTFClick() {
    Export("Export to RTF", "Rich text format files (*.rtf)", "rtf", true);
}

// Prints to the system's default printer without a print dialog, so a missing default has to be
// reported here.
void TFileHistoryViewer::sbPrintClick() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ErrorBox(this, "Error!", "There is no default printer currently selected");
        return;
    }
    TViewPrinter printer;
    printer.setPrinterName(info.printerName());
    PrintTo(printer);
}

// Takes the printer from the caller, which keeps the choice of target apart from the printing and
// its error message.
void TFileHistoryViewer::PrintTo(TViewPrinter& printer) {
    try {
        PrintView(*edtVersionText, printer, Q(FRelativeName));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

void TFileHistoryViewer::sbFontClick() {
    bool ok = false;
    // On Cancel getFont() returns the initial font and sets ok to false.
    const QFont font = QFontDialog::getFont(&ok, FFont, this);
    if (ok)
        SetViewFont(font);
}

// BuildView() calls this before FormShow() has made a lexer, hence the test. Once a lexer is set,
// the editor takes its text font from the lexer, so setting the widget's font alone would not
// change the text.
void TFileHistoryViewer::SetViewFont(const QFont& font) {
    FFont = font;
    edtVersionText->setFont(font);
    edtVersionText->setMarginsFont(font);
    if (FLexer)
        SetLexerFont(*FLexer, font);
}

void TFileHistoryViewer::miCopyClick() {
    edtVersionText->copy();
}

void TFileHistoryViewer::miCopyAllClick() {
    // Takes the text directly instead of selecting it first, so the user's selection and caret
    // stay put.
    QApplication::clipboard()->setText(edtVersionText->text());
}

} // namespace vk
