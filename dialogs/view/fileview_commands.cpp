// The viewer's commands on the shown text: save the version, export, print, font, copy.
#include "archive/pbf.h"
#include "dialogs/view/fileview.h"
#include "dialogs/view/lexers.h"
#include "dialogs/view/view_export.h"
#include "qtcommon/filedlg.h"
#include "qtcommon/kmsg.h"
#include "support/atomicfile.h"
#include "support/kfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QPrinterInfo>
#include <Qsci/qsciscintilla.h>

namespace vk {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Exactly one version must be selected: with none or two, the command ends silently. What is
// written comes from FPBF for that version, not from the text in the view.
void TfrmVKFileView::sbSaveClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    const TEffectiveFile& file = FRows[static_cast<std::size_t>(rows[0])].File;
    const QString name = TFileDialog::GetSaveFileName(
        this, "Save as", Q(FPBF.FProjectFolder + FileNamePart(FRelativeName)), "All files (*)", QString());
    if (name.isEmpty())
        return;
    try {
        // The content is read only once a name is chosen, and the version's own date and
        // attributes go along with it.
        SaveDataToFile(name.toStdString(), FPBF.ReadContent(file), file.FileDate, file.Attributes);
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

void TfrmVKFileView::Export(const QString& caption, const QString& filter, const QString& suffix, bool rtf) {
    const QString name =
        TFileDialog::GetSaveFileName(this, caption, Q(FileNamePart(FRelativeName)) + "." + suffix, filter, suffix);
    if (name.isEmpty())
        return;
    try {
        // The rtf flag picks both the third argument here and the writer below, so the two choices
        // must stay in step.
        const TStyledText text = StyledTextOf(*sm, FFont, rtf ? "Untitled" : "Export into HTML");
        WriteFileAtomically(name.toStdString(), rtf ? ExportRtf(text) : ExportHtml(text));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
        // Leaving here means ShellOpen runs only for a file that was written without an exception.
        return;
    }
    ShellOpen(name, "Open");
}

void TfrmVKFileView::sbHTMLClick() {
    Export("Export to HTML", "HTML Documents (*.htm *.html)", "html", false);
}

void TfrmVKFileView::sbExportRTFClick() {
    Export("Export to RTF", "Rich text format files (*.rtf)", "rtf", true);
}

void TfrmVKFileView::sbPrintClick() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        ErrorBox(this, "Error!", "There is no default printer currently selected");
        return;
    }
    TViewPrinter printer;
    printer.setPrinterName(info.printerName());
    PrintTo(printer);
}

// Exceptions end here in a message box, so a caller gets no sign that printing failed.
void TfrmVKFileView::PrintTo(TViewPrinter& printer) {
    try {
        PrintView(*sm, printer, Q(FRelativeName));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

void TfrmVKFileView::sbFontClick() {
    bool ok = false;
    // On cancel ok stays false, and the font in use is kept.
    const QFont font = QFontDialog::getFont(&ok, FFont, this);
    if (ok)
        SetViewFont(font);
}

// FFont is kept as well because Export and the next font dialog start from it. A lexer holds a
// font for each style, so it has to be changed separately; without one that step is skipped.
void TfrmVKFileView::SetViewFont(const QFont& font) {
    FFont = font;
    sm->setFont(font);
    sm->setMarginsFont(font);
    if (FLexer)
        SetLexerFont(*FLexer, font);
}

void TfrmVKFileView::N1Click() {
    sm->copy();
}

void TfrmVKFileView::N2Click() {
    QApplication::clipboard()->setText(sm->text());
}

} // namespace vk
