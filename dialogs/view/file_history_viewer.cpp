/*
 * Shows the stored versions of one file, the text of the selected one, and line-by-line
 * comparisons between two versions or with the project's current file. The constructor only builds
 * the widgets; the history is read on the first show, and from then on a change of selection
 * drives the view and the buttons. A row's number in the list is its index in FRows, so the list
 * must never be reordered. FShownRow names the row whose text is in the view, or is -1 for a
 * comparison or placeholder, and decides whether a scroll position is remembered. Line marks and
 * the note belong to the comparison and go away with it.
 */
#include "dialogs/view/file_history_viewer.h"

#include "archive/pbf.h"
#include "dialogs/common/grid_delegate.h"
#include "dialogs/view/lexers.h"
#include "dialogs/view/view_export.h"
#include "qtcommon/message_box.h"
#include "window_rules/compare_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <cstring>

namespace vk {

namespace {

// Markers that paint the background of lines only in the first or only in the second text.
constexpr int kFirstOnlyMarker = 1;
// Must differ from the first marker's number, as ShowMarks() picks between the two.
constexpr int kSecondOnlyMarker = 2;
// Light blue marks lines found only in the first text, light yellow those found only in the
// second.
const QColor kFirstOnlyColour(0xBB, 0xD0, 0xF2);
const QColor kSecondOnlyColour(0xFF, 0xFF, 0xB9);

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// With auto-raise the button draws its frame only while the mouse is over it.
QToolButton* NewToolButton(const QString& text, const QString& tip, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Keeps pbf by reference, so the archive must outlive the viewer. pointIndex is only stored here;
// FormShow() uses it to choose the row selected at the start.
TFileHistoryViewer::TFileHistoryViewer(QWidget* parent, TPBF& pbf, std::string relativeName, int pointIndex)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      FPBF(pbf), FRelativeName(std::move(relativeName)), FPointIndex(pointIndex), FFont("Courier New") {
    setObjectName("frmVKFileView");
    setWindowTitle("View file");
    // The font has to be complete before BuildView(), which applies it to the editor.
    FFont.setPointSizeF(8);
    FFont.setStyleHint(QFont::TypeWriter);

    auto* top = new QWidget;
    lvFileList = new QTreeWidget(top);
    lvFileList->setObjectName("lvFileList");
    lvFileList->setHeaderLabels({"File name", "File date", "FileSize, kb", "rpid"});
    lvFileList->setRootIsDecorated(false);
    lvFileList->setUniformRowHeights(true);
    lvFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFileList->setAllColumnsShowFocus(true);
    lvFileList->setItemDelegate(new TGridDelegate(lvFileList));
    // Header clicks stay off because sorting would break the match between row numbers and FRows.
    lvFileList->header()->setSectionsClickable(false);
    lvFileList->header()->setStretchLastSection(false);
    // The date column is widened where this system's font needs more than its 130 pixels.
    const int dateWidth = std::max(130, lvFileList->fontMetrics().horizontalAdvance("0000.00.00 00.00.00") + 12);
    for (auto [column, width] : {std::pair{0, 400}, {1, dateWidth}, {2, 75}, {3, 35}})
        lvFileList->setColumnWidth(column, width);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(new QLabel("File history:", top));
    topLayout->addWidget(lvFileList);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout of bottom to exist already. The calls are in screen order: buttons, note,
    // text.
    BuildToolRow(bottom);
    lblNote = new QLabel(bottom);
    lblNote->setObjectName("lblNote");
    lblNote->setWordWrap(true);
    lblNote->setStyleSheet("QLabel { background: #ffffe1; border: 1px solid #c0c0a0; padding: 3px; }");
    lblNote->hide();
    bottomLayout->addWidget(lblNote);
    BuildView();
    bottomLayout->addWidget(edtVersionText, 1);

    splListAndText = new QSplitter(Qt::Vertical, this);
    splListAndText->setObjectName("Splitter1");
    // The splitter becomes the parent of both halves, which were created without one.
    splListAndText->addWidget(top);
    splListAndText->addWidget(bottom);
    splListAndText->setChildrenCollapsible(false);
    top->setMinimumHeight(50);
    bottom->setMinimumHeight(50);
    splListAndText->setSizes({129, 300});
    // Extra height goes to the text when the window grows; the list keeps its size.
    splListAndText->setStretchFactor(1, 1);

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName("pnlSearch");
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setObjectName("edtSearch");
    // Enter in the search field is handled by eventFilter().
    edtSearch->installEventFilter(this);
    sbSearchB = NewToolButton("<", "Search backward (Ctrl+Enter)", "sbSearchB", pnlSearch);
    sbSearchF = NewToolButton(">", "Search forward (Enter)", "sbSearchF", pnlSearch);
    auto* searchLayout = new QHBoxLayout(pnlSearch);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(new QLabel("   Text search:", pnlSearch));
    searchLayout->addWidget(edtSearch);
    searchLayout->addWidget(sbSearchB);
    searchLayout->addWidget(sbSearchF);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setAutoDefault(false);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(pnlSearch);
    bottomRow->addStretch();
    bottomRow->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splListAndText, 1);
    layout->addLayout(bottomRow);

    connect(lvFileList, &QTreeWidget::itemSelectionChanged, this, &TFileHistoryViewer::lvFileListChange);
    // Both buttons share one slot, which tells the direction from the button it is given.
    connect(sbSearchB, &QToolButton::clicked, this, [this] { sbSearchBClick(sbSearchB); });
    connect(sbSearchF, &QToolButton::clicked, this, [this] { sbSearchBClick(sbSearchF); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumSize(400, 201);
    resize(700, 500);
}

TFileHistoryViewer::~TFileHistoryViewer() = default;

// Creates the command buttons and places them in one row. They are enabled and disabled by
// lvFileListChange(), according to the selection.
void TFileHistoryViewer::BuildToolRow(QWidget* parent) {
    sbCompare = NewToolButton("Compare", "Compare files from different restore points", "sbCompare", parent);
    sbCompareCurrent =
        NewToolButton("Compare with current", "Compare current project file with selected", "sbCompareCurrent", parent);
    sbFont = NewToolButton("Font", "Change font", "sbFont", parent);
    sbExportRTF = NewToolButton("RTF", "Export to RTF file", "sbExportRTF", parent);
    sbHTML = NewToolButton("HTML", "Export to HTML file", "sbHTML", parent);
    sbPrint = NewToolButton("Print", "Print file", "sbPrint", parent);
    sbSave = NewToolButton("Save as", "Save as", "sbSave", parent);
    connect(sbCompare, &QToolButton::clicked, this, &TFileHistoryViewer::sbCompareClick);
    connect(sbCompareCurrent, &QToolButton::clicked, this, &TFileHistoryViewer::sbCompareCurrentClick);
    connect(sbFont, &QToolButton::clicked, this, &TFileHistoryViewer::sbFontClick);
    connect(sbExportRTF, &QToolButton::clicked, this, &TFileHistoryViewer::sbExportRTFClick);
    connect(sbHTML, &QToolButton::clicked, this, &TFileHistoryViewer::sbHTMLClick);
    connect(sbPrint, &QToolButton::clicked, this, &TFileHistoryViewer::sbPrintClick);
    connect(sbSave, &QToolButton::clicked, this, &TFileHistoryViewer::sbSaveClick);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("File view:", parent));
    for (QToolButton* button : {sbCompare, sbCompareCurrent, sbFont, sbExportRTF, sbHTML, sbPrint, sbSave})
        row->addWidget(button);
    row->addStretch();
    // The cast gives null for any other kind of layout, so parent must already have a QVBoxLayout.
    qobject_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

// Creates the editor without a parent; the constructor's layout adopts it. The editor is read-only
// to the user, and ShowText() lifts that for as long as it replaces the text.
void TFileHistoryViewer::BuildView() {
    edtVersionText = new QsciScintilla;
    edtVersionText->setObjectName("sm");
    edtVersionText->setUtf8(true);
    // Undo is of no use in a viewer, and the history would otherwise hold on to the texts that
    // were replaced.
    edtVersionText->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    edtVersionText->setReadOnly(true);
    edtVersionText->setWrapMode(QsciScintilla::WrapWord);
    edtVersionText->setTabWidth(2);
    edtVersionText->setEdgeMode(QsciScintilla::EdgeNone);
    edtVersionText->setMarginType(0, QsciScintilla::NumberMargin);
    edtVersionText->setMarginLineNumbers(0, true);
    edtVersionText->setMarginsBackgroundColor(QColor(0xE8, 0xE8, 0xF0));
    // Hides the symbol margin; comparison marks colour the line's background instead.
    edtVersionText->setMarginWidth(1, 0);
    edtVersionText->markerDefine(QsciScintilla::Background, kFirstOnlyMarker);
    edtVersionText->setMarkerBackgroundColor(kFirstOnlyColour, kFirstOnlyMarker);
    edtVersionText->markerDefine(QsciScintilla::Background, kSecondOnlyMarker);
    edtVersionText->setMarkerBackgroundColor(kSecondOnlyColour, kSecondOnlyMarker);
    // Lets eventFilter() catch Escape before the editor uses it up.
    edtVersionText->installEventFilter(this);
    SetViewFont(FFont);

    pmView = new QMenu(this);
    pmView->setObjectName("pmView");
    miCopy = pmView->addAction("Копировать", this, &TFileHistoryViewer::miCopyClick);
    miCopy->setObjectName("N1");
    miCopy->setEnabled(false);
    miCopyAll = pmView->addAction("Копировать всё", this, &TFileHistoryViewer::miCopyAllClick);
    miCopyAll->setObjectName("N2");
    // Replaces the editor's built-in context menu with pmView.
    edtVersionText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edtVersionText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmView->exec(edtVersionText->mapToGlobal(at)); });
    connect(edtVersionText, &QsciScintilla::selectionChanged, this,
            [this] { miCopy->setEnabled(edtVersionText->hasSelectedText()); });
}

// The history is loaded on the first show only, since FormShow() appends rows and a second run
// would list them twice.
void TFileHistoryViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    activateWindow();
}

// Loads the history, picks the starting row and shows its text. If reading the history fails,
// FRows and the list stay empty and the view shows the placeholder.
void TFileHistoryViewer::FormShow() {
    // Determined once, and before lvFileListChange(), which needs it for the button that compares
    // with the current file.
    FCurrentExists = QFileInfo(Q(CurrentFilePath(FPBF, FRelativeName))).isFile();
    FHighlighter = HighlighterForName(FRelativeName);
    FLexer = NewLexer(FHighlighter, FFont, this);
    edtVersionText->setLexer(FLexer);
    try {
        FRows = FileHistory(FPBF, FRelativeName);
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
    std::vector<int> points;
    // Without the blocker setCurrentItem() would trigger lvFileListChange() as well, and the text
    // would be loaded twice. It is called once at the end.
    const QSignalBlocker blocker(lvFileList);
    for (const TFileHistoryRow& row : FRows) {
        points.push_back(row.PointIndex);
        // The new item appends itself to the list, so rows keep the order of FRows.
        new QTreeWidgetItem(lvFileList,
                            {Q(FRelativeName), Q(row.DateText), Q(row.SizeText), QString::number(row.PointIndex)});
    }
    // A negative result selects nothing.
    if (const int first = FirstSelectedRow(points, FPointIndex); first >= 0) {
        QTreeWidgetItem* item = lvFileList->topLevelItem(first);
        lvFileList->setCurrentItem(item);
        lvFileList->scrollToItem(item);
    }
    lvFileList->setFocus();
    lvFileListChange();
}

void TFileHistoryViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TFileHistoryViewer::FormResize() {
    // The other columns take at least 130 + 75 + 35 = 240, and 60 is left over. At a width of 700
    // the name gets 400; the lower bound of 20 keeps the value positive for a very narrow window.
    lvFileList->setColumnWidth(0, std::max(width() - 300, 20));
}

// Handles keys for the search field and the editor; whatever it does not use goes to the base
// class.
bool TFileHistoryViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == edtSearch && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        (key->modifiers() & Qt::ControlModifier ? sbSearchB : sbSearchF)->click();
        // Stops the key here, so Enter searches and does nothing else in the dialog.
        return true;
    }
    // The editor has its own use for Escape, so the dialog would not get it to close.
    if (watched == edtVersionText && key->key() == Qt::Key_Escape) {
        btnClose->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Goes through the list from the top, so the result is ascending whatever order the rows were
// clicked in. Compare relies on this: the upper row becomes the first text.
std::vector<int> TFileHistoryViewer::SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < lvFileList->topLevelItemCount(); ++row)
        if (lvFileList->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

// Runs on every change of selection. It saves the scroll position of the version being left, shows
// the new one, and updates marks and buttons. With no row or several rows selected the view holds
// a single space.
void TFileHistoryViewer::lvFileListChange() {
    const std::vector<int> rows = SelectedRows();
    // Emptied marks no longer match the number of lines, so ShowMarks() below removes the old
    // colours and adds none.
    FLineMarks.clear();
    if (FShownRow >= 0)
        FTopLineOf[FShownRow] = edtVersionText->firstVisibleLine();
    // Reset before reading: if ReadContent() throws, no later change will store a scroll position
    // under the wrong row.
    FShownRow = -1;
    try {
        ShowText(rows.size() == 1 ? FPBF.ReadContent(FRows[static_cast<std::size_t>(rows[0])].File) : " ");
        if (rows.size() == 1) {
            // Set only after the text is in the view. A version seen before then returns to the
            // line it was left at.
            FShownRow = rows[0];
            if (auto top = FTopLineOf.find(FShownRow); top != FTopLineOf.end())
                edtVersionText->setFirstVisibleLine(top->second);
        }
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
    ShowMarks();
    // The number of selected rows and the existence of the current file decide which commands are
    // available.
    const TFileViewButtons b = FileViewButtons(static_cast<int>(rows.size()), FCurrentExists);
    sbCompare->setEnabled(b.Compare);
    sbCompareCurrent->setEnabled(b.CompareCurrent);
    sbFont->setEnabled(b.Font);
    sbExportRTF->setEnabled(b.ExportRTF);
    sbHTML->setEnabled(b.HTML);
    sbPrint->setEnabled(b.Print);
    sbSave->setEnabled(b.Save);
}

// Replaces the text; the same text again keeps the scroll position and the caret.
void TFileHistoryViewer::ShowText(const std::string& text) {
    // Comes before the early return, so the note of an earlier comparison disappears even if the
    // text is the same. Compare() must therefore set its note after this call.
    lblNote->hide();
    const auto length = static_cast<std::size_t>(edtVersionText->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    // Points into the editor's own buffer, so it is valid only until the text changes. The lengths
    // are compared first, which keeps memcmp() within both texts.
    const auto* shown =
        static_cast<const char*>(edtVersionText->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (length == text.size() && std::memcmp(shown, text.data(), length) == 0)
        return;
    // Inserted with wrapping on, every line would be wrapped at once; switched on afterwards,
    // Scintilla wraps the lines shown and the rest when idle.
    edtVersionText->setWrapMode(QsciScintilla::WrapNone);
    // Scintilla refuses changes from code as well while the text is read-only.
    edtVersionText->setReadOnly(false);
    edtVersionText->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // The length is passed along, so a zero byte in the content does not cut the text short.
    edtVersionText->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    edtVersionText->setReadOnly(true);
    edtVersionText->setWrapMode(QsciScintilla::WrapWord);
    // Makes the line number margin one digit wider than the highest number: 1500 lines have four
    // digits, so the width is that of "00000".
    edtVersionText->setMarginWidth(0, QString(QString::number(edtVersionText->lines()).size() + 1, '0'));
}

void TFileHistoryViewer::ShowMarks() {
    edtVersionText->markerDeleteAll();
    if (edtVersionText->lines() < 1 || static_cast<std::size_t>(edtVersionText->lines()) != FLineMarks.size())
        return;
    for (std::size_t line = 0; line < FLineMarks.size(); ++line)
        if (FLineMarks[line] != TLineMark::Common)
            edtVersionText->markerAdd(static_cast<int>(line),
                                      FLineMarks[line] == TLineMark::FirstOnly ? kFirstOnlyMarker : kSecondOnlyMarker);
}

// Shows both texts merged into one, with marks and perhaps a note. The comparison is computed
// first, so if it throws, the view is unchanged.
void TFileHistoryViewer::Compare(const std::string& first, const std::string& second) {
    const TCompareView view = CompareTexts(first, second);
    FShownRow = -1; // the scroll position of a compared text is not a version's
    ShowText(view.Text);
    // The marks are numbered by the lines of the merged text, so they are applied once that text
    // is in place.
    FLineMarks = view.Marks;
    ShowMarks();
    lblNote->setText(Q(view.Note));
    lblNote->setVisible(!view.Note.empty());
}

// Asks whether the note would show along with the dialog, so the answer is right even while the
// dialog itself is hidden. The cast is there because isVisibleTo() takes a non-const pointer;
// nothing is changed.
QString TFileHistoryViewer::CompareNote() const {
    return lblNote->isVisibleTo(const_cast<TFileHistoryViewer*>(this)) ? lblNote->text() : QString();
}

// Needs exactly two rows. Both contents are read before Compare() starts, so a failed read leaves
// the view as it was.
void TFileHistoryViewer::sbCompareClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 2)
        return;
    try {
        Compare(FPBF.ReadContent(FRows[static_cast<std::size_t>(rows[0])].File),
                FPBF.ReadContent(FRows[static_cast<std::size_t>(rows[1])].File));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

// The stored version is the first text and the project's file the second, so lines added since
// that version get the second colour. The file is read on each click, not kept.
void TFileHistoryViewer::sbCompareCurrentClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    try {
        Compare(FPBF.ReadContent(FRows[static_cast<std::size_t>(rows[0])].File),
                ReadCurrentFile(CurrentFilePath(FPBF, FRelativeName)));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", Q(e.what()));
    }
}

// Both search buttons: from the caret, without wrapping; no hit changes nothing.
void TFileHistoryViewer::sbSearchBClick(QAbstractButton* sender) {
    if (edtSearch->text().isEmpty())
        return;
    // Anything but the backward button searches forward.
    const bool forward = sender != sbSearchB;
    int line = 0, index = 0;
    edtVersionText->getCursorPosition(&line, &index);
    // A hit is left selected, so a backward search must start at its beginning. With a hit at
    // index 10 to 13, starting from 13 would find the same one again.
    if (!forward && edtVersionText->hasSelectedText()) {
        int lineTo = 0, indexTo = 0;
        edtVersionText->getSelection(&line, &index, &lineTo, &indexTo);
    }
    int selLine = 0, selIndex = 0, selLineTo = 0, selIndexTo = 0;
    // Remembered so that it can be put back when there is no hit.
    edtVersionText->getSelection(&selLine, &selIndex, &selLineTo, &selIndexTo);
    // The four false values turn off regular expressions, case matching, whole words and wrapping
    // round; the last argument scrolls the hit into view.
    if (!edtVersionText->findFirst(edtSearch->text(), false, false, false, false, forward, line, index, true))
        edtVersionText->setSelection(selLine, selIndex, selLineTo, selIndexTo);
}

// Blocks until the viewer is closed. Scroll positions and a changed font live in the viewer object
// and end with it.
void ExecFileView(QWidget* owner, TPBF& pbf, const std::string& relativeName, int pointIndex) {
    TFileHistoryViewer viewer(owner, pbf, relativeName, pointIndex);
    viewer.exec();
}

} // namespace vk
