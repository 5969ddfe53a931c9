#pragma once

#include "archive/file_history.h"
#include "support/fileview_rules.h"
#include "support/linecompare.h"

#include <QDialog>
#include <QFont>
#include <map>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QsciLexer;
class QsciScintilla;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vk {

class TPBF;
class TViewPrinter;

// "View file": every stored version of one project file, highlighted by its extension; two
// versions, or one and the file as it is now, compared line by line; search, copy, save, export
// to HTML and RTF, print.
class TfrmVKFileView : public QDialog {
    Q_OBJECT
public:
    TfrmVKFileView(QWidget* parent, TPBF& pbf, std::string relativeName, int pointIndex);
    ~TfrmVKFileView() override;

    void lvFileListChange();
    void sbCompareClick();
    void sbCompareCurrentClick();
    void sbSearchBClick(QAbstractButton* sender);
    void sbSaveClick();
    void sbHTMLClick();
    void sbExportRTFClick();
    void sbPrintClick();
    void sbFontClick();
    void CopyClick();
    void CopyAllClick();
    // Prints the view on a printer set up by the caller (the default printer, or a PDF file).
    void PrintTo(TViewPrinter& printer);

    const std::vector<TFileHistoryRow>& Rows() const { return FRows; }
    THighlighter Highlighter() const { return FHighlighter; }
    QsciLexer* Lexer() const { return FLexer; }
    // The explanation shown above the view when the compared texts differ only where the
    // comparison cannot show it.
    QString CompareNote() const;

    TPBF& FPBF;
    const std::string FRelativeName;
    const int FPointIndex;
    std::vector<TLineMark> FLineMarks;

    QTreeWidget* lvFileList = nullptr;
    QSplitter* splVersionsAndView = nullptr;
    QToolButton* sbCompare = nullptr;
    QToolButton* sbCompareCurrent = nullptr;
    QToolButton* sbFont = nullptr;
    QToolButton* sbExportRTF = nullptr;
    QToolButton* sbHTML = nullptr;
    QToolButton* sbPrint = nullptr;
    QToolButton* sbSave = nullptr;
    QLabel* lblNote = nullptr;
    QsciScintilla* sciView = nullptr;
    QWidget* pnlSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QToolButton* sbSearchB = nullptr;
    QToolButton* sbSearchF = nullptr;
    QPushButton* btnClose = nullptr;
    QMenu* pmView = nullptr;
    QAction* aCopy = nullptr;
    QAction* aCopyAll = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolRow(QWidget* parent);
    void BuildView();
    void FormShow();
    void FormResize();
    std::vector<int> SelectedRows() const;
    void ShowText(const std::string& text);
    void ShowMarks();
    void Compare(const std::string& first, const std::string& second);
    void Export(const QString& caption, const QString& filter, const QString& suffix, bool rtf);
    void SetViewFont(const QFont& font);

    std::vector<TFileHistoryRow> FRows;
    // Each version shown again comes back scrolled as the user left it.
    int FShownRow = -1;
    std::map<int, int> FTopLineOf;
    bool FCurrentExists = false;
    bool FShown = false;
    QFont FFont;
    THighlighter FHighlighter = THighlighter::None;
    QsciLexer* FLexer = nullptr;
};

// Shows the viewer modally for one stored file.
void ExecFileView(QWidget* owner, TPBF& pbf, const std::string& relativeName, int pointIndex);

} // namespace vk
