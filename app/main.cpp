/*
 * Builds the main window and routes its events. The constructor creates the actions first, then
 * the menus, panels, popups and tray that use them, and connects signals once the widgets exist;
 * only then are the configuration and the command line read. Two horizontal splitters, one above
 * the other, share the width of their right-hand panels: showEvent sets it at the first show, and
 * each splitter passes on a change made in the other. Closing the window saves the configuration
 * and ends the program.
 */
#include "app/main.h"

#include "app/project_tree.h"
#include "app/restore_points.h"
#include "app/single_instance.h"
#include "archive/pbf.h"
#include "dialogs/program/settings_dialog.h"
#include "qtcommon/images.h"
#include "qtcommon/plain_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace vk {

namespace {

constexpr int kRightPanelWidth = 430;
constexpr int kInfoHeight = 85;

// The darker background appears only because autoFillBackground is on; a label otherwise leaves
// its background to the parent. Factor 108 divides the brightness by 1.08, so a value of 240
// becomes about 222.
QLabel* TitleLabel(const QString& text) {
    auto* title = new QLabel(text);
    title->setFrameStyle(QFrame::Panel | QFrame::Raised);
    title->setAutoFillBackground(true);
    QPalette palette = title->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(108));
    title->setPalette(palette);
    title->setContentsMargins(2, 2, 2, 2);
    return title;
}

// A panel with a title line above its content.
QWidget* TitledPanel(const char* name, const QString& title, QWidget* content) {
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(TitleLabel(title));
    // Stretch 1 gives the content all spare height, while the title line keeps its own.
    layout->addWidget(content, 1);
    return panel;
}

// Label must derive from QLabel. It is a parameter so that the path labels get the same setup as
// the plain ones.
template <typename Label = QLabel>
Label* ValueLabel(const char* name) {
    auto* label = new Label;
    label->setObjectName(name);
    MakePlain(label);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the Ignored policy a long text does not count towards the width, so a long path cannot
    // force the panel or the window wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

} // namespace

// The order of the Create calls matters: CreateMenus and CreatePopups place the actions, and
// ConnectEvents uses the tree, the list, its selection model, the splitters and aRPOpen.
TfrmVKMain::TfrmVKMain(const TMainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent), FConfigFile(setup.ConfigFile), FDialogs(setup.Dialogs) {
    setObjectName("frmVKMain");
    setWindowTitle("Vorkeep");
    setWindowIcon(ApplicationIcon());
    resize(700, 500);
    setMinimumSize(640, 400);
    // Half of 700 x 500 is taken off the screen's centre to get the top left corner: a free area
    // of 1920 x 1080 has its centre at (959, 539), so the window goes to (609, 289).
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(350, 250));

    CreateActions();
    CreateMenus();
    CreateLayout();
    CreatePopups();
    CreateTray();
    ConnectEvents();
    // Without a server the window works alone and takes parameters only from its own command line.
    if (setup.Server) {
        connect(setup.Server, &THandoffServer::handoffStart, this, &TfrmVKMain::WMHandoffStart);
        connect(setup.Server, &THandoffServer::handoffParam, this, &TfrmVKMain::WMHandoffParam);
    }

    // FormCreate.
    FParamsReceived = 0;
    FParamsAllowed = true;
    FBackgroundNode = nullptr;
    Settings.Minimize = false;
    // Runs after the start values above, so that they cannot overwrite what ConfigLoad or
    // TakeCommandLine sets.
    ConfigLoad();
    TakeCommandLine(setup.Arguments);
    DisableSelectionCommands();
}

// The tree is a child widget, so Qt deletes it only after this body has run; the pointer is
// cleared while the archives still exist.
TfrmVKMain::~TfrmVKMain() {
    // Nodes own their archives; the tree releases them with the nodes.
    FCurrentPBF = nullptr;
}

// Splitter2 holds the tree and the list side by side, and sInfo puts the info panel beneath both.
// Stretch factors 1 and 0 give extra window space to the tree and to the upper half, so the list
// and the info panel keep their size.
void TfrmVKMain::CreateLayout() {
    Splitter2 = new QSplitter(Qt::Horizontal);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(CreateProjectTreePanel());
    Splitter2->addWidget(CreateRestorePointPanel());
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    pnlProjectTree->setMinimumWidth(200);

    sInfo = new QSplitter(Qt::Vertical);
    sInfo->setObjectName("sInfo");
    sInfo->setChildrenCollapsible(false);
    sInfo->addWidget(Splitter2);
    sInfo->addWidget(CreateInfoPanel());
    sInfo->setStretchFactor(0, 1);
    sInfo->setStretchFactor(1, 0);
    Splitter2->setMinimumHeight(75);
    setCentralWidget(sInfo);

    auto* status = new QStatusBar;
    status->setObjectName("sbMain");
    setStatusBar(status);
}

QWidget* TfrmVKMain::CreateProjectTreePanel() {
    tvProjectTree = new TProjectTree;
    pnlProjectTree = TitledPanel("pnlProjectTree", "  Project tree", tvProjectTree);
    return pnlProjectTree;
}

QWidget* TfrmVKMain::CreateRestorePointPanel() {
    FRestorePoints = new TRestorePointModel(this);
    vstRestorePointList = new QTableView;
    vstRestorePointList->setObjectName("vstRestorePointList");
    vstRestorePointList->setModel(FRestorePoints);
    vstRestorePointList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstRestorePointList->setSelectionMode(QAbstractItemView::SingleSelection);
    vstRestorePointList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstRestorePointList->setShowGrid(true);
    vstRestorePointList->setWordWrap(false);
    vstRestorePointList->setContextMenuPolicy(Qt::CustomContextMenu);
    vstRestorePointList->verticalHeader()->hide();
    // Fixed rows keep a refill of tens of thousands of rows instant.
    vstRestorePointList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Text height plus 3, but at least 16: a 15 pixel font gives 18, a 12 pixel font gives 16.
    vstRestorePointList->verticalHeader()->setDefaultSectionSize(
        std::max(16, vstRestorePointList->fontMetrics().height() + 3));
    QHeaderView* header = vstRestorePointList->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least the designed widths, wider where this font needs it.
    const QFontMetrics metrics = vstRestorePointList->fontMetrics();
    const int pad = 10;
    // Each width is measured from a sample text plus 10 pixels of padding: a sample 35 pixels wide
    // gives 45 here, while one of 28 would give 38 and so stays at 40.
    header->resizeSection(0, std::max(40, metrics.horizontalAdvance("65535") + pad));
    header->resizeSection(1, std::max(105, metrics.horizontalAdvance("0000.00.00  00:00") + pad));
    header->resizeSection(2, std::max(80, metrics.horizontalAdvance("Size, kb") + pad));
    header->resizeSection(3, std::max(90, metrics.horizontalAdvance("12345 (123)") + pad));
    header->resizeSection(4, std::max(80, metrics.horizontalAdvance("1.10.10.100") + pad));
    header->setStretchLastSection(true);
    pnlRestorePointList = TitledPanel("pnlRestorePointList", "  Restore point list", vstRestorePointList);
    pnlRestorePointList->resize(kRightPanelWidth, pnlRestorePointList->height());
    return pnlRestorePointList;
}

QWidget* TfrmVKMain::CreateInfoPanel() {
    sbProjectInfo = new QWidget;
    sbProjectInfo->setObjectName("sbProjectInfo");
    auto* grid = new QGridLayout(sbProjectInfo);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    lblFile = ValueLabel<TPathLabel>("lblFile");
    lblFolder = ValueLabel<TPathLabel>("lblFolder");
    lblFileSize = ValueLabel("lblFileSize");
    lblDataSize = ValueLabel("lblDataSize");
    const std::pair<const char*, QLabel*> rows[] = {
        {"File:", lblFile}, {"Folder:", lblFolder}, {"File size:", lblFileSize}, {"Data size:", lblDataSize}};
    int r = 0;
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(caption), r, 0);
        grid->addWidget(value, r++, 1);
    }
    grid->setColumnStretch(1, 1);
    // After the loop r is 4, the first empty row. It takes the spare height, so the four lines
    // stay together at the top.
    grid->setRowStretch(r, 1);
    // The holder stays in the panel when sbProjectInfo is hidden, so the title line keeps its
    // place above an empty area.
    auto* projectInfoHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(projectInfoHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(sbProjectInfo);
    pnlProjectInfo = TitledPanel("pnlProjectInfo", "  Project info", projectInfoHolder);
    pnlProjectInfo->setMinimumWidth(200);

    mRestorePointInfo = new QPlainTextEdit;
    mRestorePointInfo->setObjectName("mRestorePointInfo");
    mRestorePointInfo->setReadOnly(true);
    mRestorePointInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = mRestorePointInfo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    mRestorePointInfo->setPalette(palette);
    pnlRestorePointInfo = TitledPanel("pnlRestorePointInfo", "  Restore point info", mRestorePointInfo);

    Splitter3 = new QSplitter(Qt::Horizontal);
    Splitter3->setObjectName("Splitter3");
    Splitter3->setChildrenCollapsible(false);
    Splitter3->addWidget(pnlProjectInfo);
    Splitter3->addWidget(pnlRestorePointInfo);
    Splitter3->setStretchFactor(0, 1);
    Splitter3->setStretchFactor(1, 0);

    pnlInfo = new QWidget;
    pnlInfo->setObjectName("pnlInfo");
    auto* layout = new QVBoxLayout(pnlInfo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter3);
    pnlInfo->setMinimumHeight(kInfoHeight);
    // An explicit hide lasts through the showing of the window; the values stay out of sight until
    // sbProjectInfo itself is shown.
    sbProjectInfo->hide();
    return pnlInfo;
}

void TfrmVKMain::ConnectEvents() {
    connect(tvProjectTree, &QTreeWidget::itemSelectionChanged, this, &TfrmVKMain::tvProjectTreeChange);
    connect(tvProjectTree, &TProjectTree::nodeDropped, this, &TfrmVKMain::tvProjectTreeDragDrop);
    // Double click and Enter share one handler; the lambda drops the item and column that the
    // signal carries.
    connect(tvProjectTree, &QTreeWidget::itemDoubleClicked, this, [this] { tvProjectTreeDblClick(); });
    connect(tvProjectTree, &TProjectTree::enterPressed, this, [this] { tvProjectTreeDblClick(); });
    connect(tvProjectTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pabProjectTree->popup(tvProjectTree->viewport()->mapToGlobal(pos)); });
    // setModel gives the view a new selection model, so this connection must follow it and would
    // have to be made again after another setModel.
    connect(vstRestorePointList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmVKMain::vstRestorePointListChange);
    // Going through the action means that a disabled aRPOpen ignores the double click, just as its
    // menu entry does.
    connect(vstRestorePointList, &QAbstractItemView::doubleClicked, aRPOpen, &QAction::trigger);
    connect(vstRestorePointList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = vstRestorePointList->indexAt(pos);
        // A click below the last row gives an invalid index; the current row then stays and the
        // menu still opens.
        if (index.isValid())
            vstRestorePointList->setCurrentIndex(index);
        pabRPList->popup(vstRestorePointList->viewport()->mapToGlobal(pos));
    });
    vstRestorePointList->installEventFilter(this);
    // The two right-hand panels keep one width.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] {
        // With a width of 700, a list of 430 and a handle of 5, the sizes become 265 and 430.
        // setSizes does not emit splitterMoved, so the two handlers cannot set each other off.
        Splitter3->setSizes({Splitter3->width() - pnlRestorePointList->width() - Splitter3->handleWidth(),
                             pnlRestorePointList->width()});
    });
    connect(Splitter3, &QSplitter::splitterMoved, this, [this] {
        Splitter2->setSizes({Splitter2->width() - pnlRestorePointInfo->width() - Splitter2->handleWidth(),
                             pnlRestorePointInfo->width()});
    });
}

void TfrmVKMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // coming back from the task bar changes nothing
    // FormShow: the right-hand panels take their width once, and the selection is applied again.
    if (!FLaidOut) {
        FLaidOut = true;
        // The right side gets up to 430 but leaves 200 for the tree, and never asks for less than
        // 200. With a handle of 5, a width of 700 gives 430, and 600 gives 395. This waits for the
        // first show because the splitters have no final width before it.
        const int right =
            std::min(kRightPanelWidth, std::max(200, Splitter2->width() - 200 - Splitter2->handleWidth()));
        Splitter2->setSizes({Splitter2->width() - right - Splitter2->handleWidth(), right});
        Splitter3->setSizes({Splitter3->width() - right - Splitter3->handleWidth(), right});
        sInfo->setSizes({sInfo->height() - kInfoHeight - sInfo->handleWidth(), kInfoHeight});
    }
    // Runs on each show the program itself causes, not just the first.
    tvProjectTreeChange();
}

void TfrmVKMain::closeEvent(QCloseEvent* event) {
    // FormClose: the configuration is written and the program ends.
    ConfigSave();
    event->accept();
    // The icon is hidden first so that it does not linger in the tray while the program ends.
    if (tiMain)
        tiMain->hide();
    // An explicit quit does not depend on this being the last visible window.
    QApplication::quit();
}

bool TfrmVKMain::eventFilter(QObject* watched, QEvent* event) {
    // The event type is checked before the cast, since only then is the event a QMouseEvent.
    // Returning true keeps the release from the tool bar.
    if (watched == ammbMainBar && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowToolBarPopup(mouse->position().toPoint());
            return true;
        }
    }
    if (watched == vstRestorePointList) {
        if (event->type() == QEvent::FocusIn) {
            // Entering the list from another control, not the window coming back to the front.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus also comes back when a popup such as the context menu closes, and that does
            // not count as entering. The event is not consumed, so the view still handles its
            // focus.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                vstRestorePointListEnter();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                aRPOpen->trigger();
                // Consumed, so the table does not act on the same key press as well.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vk
