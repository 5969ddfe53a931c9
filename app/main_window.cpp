/*
 * Builds the main window from nested splitters, connects its signals and carries it from
 * construction to closing. The constructor first makes the actions, menus, widgets and tray icon
 * and connects them; only then does it load the configuration and take the command line, since
 * both fill the tree and rely on the slots. A selection in the tree leads to
 * ProjectSelectionChanged(), a new current row in the list to FocusedPointChanged(), and
 * eventFilter() handles keys, focus and the tool bar's right click. The first show sets the
 * splitter sizes from the real widths, and closing saves the configuration and quits.
 */
#include "app/main_window.h"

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

// Starting width of both right-hand panels, the point list and the point info below it.
constexpr int kRightPanelWidth = 430;
// Starting height of the info panel and also its minimum.
constexpr int kInfoHeight = 85;

QLabel* TitleLabel(const QString& text) {
    auto* title = new QLabel(text);
    title->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A label does not paint its background by default, so without this the darker colour would
    // not show.
    title->setAutoFillBackground(true);
    QPalette palette = title->palette();
    // A factor of 108 divides the brightness by 1.08, so 216 becomes 200. Starting from the
    // label's own palette keeps the title in step with the system colours.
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
    // The stretch factor gives all spare height to the content; the title keeps its own.
    layout->addWidget(content, 1);
    return panel;
}

// Makes the value labels of the project info; the template parameter allows a label class of its
// own for paths.
template <typename Label = QLabel>
Label* ValueLabel(const char* name) {
    auto* label = new Label;
    label->setObjectName(name);
    MakePlain(label);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The text's width is ignored, so a long path cannot force the panel wider or block the
    // splitter.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

} // namespace

TMainWindow::TMainWindow(const TMainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent), FConfigFile(setup.ConfigFile), FDialogs(setup.Dialogs) {
    setObjectName("frmVKMain");
    setWindowTitle("Vorkeep");
    setWindowIcon(ApplicationIcon());
    resize(700, 500);
    setMinimumSize(640, 400);
    // There may be no screen. The offset is half of the 700 by 500 set above: a free area of 1920
    // by 1040 at the origin has its centre at 959, 519, which puts the window at 609, 269.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(350, 250));

    // The order matters: ConnectEvents() uses the actions, the tree and the list, so these must
    // exist before it.
    CreateActions();
    CreateMenus();
    CreateLayout();
    CreatePopups();
    CreateTray();
    ConnectEvents();
    // The server is optional; without one no parameters arrive from a later start.
    if (setup.Server) {
        connect(setup.Server, &THandoffServer::handoffStart, this, &TMainWindow::HandoffStarted);
        connect(setup.Server, &THandoffServer::handoffParam, this, &TMainWindow::HandoffParameter);
    }

    // Set before ConfigLoad(), which leaves Settings as they are when the file cannot be read.
    Settings.Minimize = false;
    ConfigLoad();
    // After ConfigLoad(), which clears the tree and would remove projects attached earlier. Files
    // already listed in the configuration are then found and not opened twice.
    TakeCommandLine(setup.Arguments);
    // Loading may have selected a node and enabled commands. They stay off until showEvent()
    // applies the selection.
    DisableSelectionCommands();
}

// Nodes own their archives; the tree releases them with the nodes.
TMainWindow::~TMainWindow() = default;

void TMainWindow::CreateLayout() {
    FListsSplitter = new QSplitter(Qt::Horizontal);
    FListsSplitter->setObjectName("listsSplitter");
    FListsSplitter->setChildrenCollapsible(false);
    FListsSplitter->addWidget(CreateProjectTreePanel());
    FListsSplitter->addWidget(CreateRestorePointPanel());
    // Extra width goes to the tree, while the right panel keeps its size when the window is
    // resized.
    FListsSplitter->setStretchFactor(0, 1);
    FListsSplitter->setStretchFactor(1, 0);
    // The panel pointer is set by CreateProjectTreePanel(), so this has to follow that call.
    FProjectTreePanel->setMinimumWidth(200);

    FListsInfoSplitter = new QSplitter(Qt::Vertical);
    FListsInfoSplitter->setObjectName("listsInfoSplitter");
    FListsInfoSplitter->setChildrenCollapsible(false);
    FListsInfoSplitter->addWidget(FListsSplitter);
    FListsInfoSplitter->addWidget(CreateInfoPanel());
    FListsInfoSplitter->setStretchFactor(0, 1);
    FListsInfoSplitter->setStretchFactor(1, 0);
    FListsSplitter->setMinimumHeight(75);
    setCentralWidget(FListsInfoSplitter);

    auto* status = new QStatusBar;
    status->setObjectName("statusBar");
    setStatusBar(status);
}

QWidget* TMainWindow::CreateProjectTreePanel() {
    FProjectTree = new TProjectTree;
    FProjectTreePanel = TitledPanel("projectTreePanel", "  Project tree", FProjectTree);
    return FProjectTreePanel;
}

QWidget* TMainWindow::CreateRestorePointPanel() {
    // The window owns the model, since a view does not take ownership of the model it shows.
    FPointModel = new TRestorePointModel(this);
    FPointList = new QTableView;
    FPointList->setObjectName("restorePointList");
    FPointList->setModel(FPointModel);
    FPointList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FPointList->setSelectionMode(QAbstractItemView::SingleSelection);
    FPointList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPointList->setShowGrid(true);
    FPointList->setWordWrap(false);
    // The view then sends customContextMenuRequested, which ConnectEvents() answers with the popup
    // menu.
    FPointList->setContextMenuPolicy(Qt::CustomContextMenu);
    FPointList->verticalHeader()->hide();
    // Fixed rows keep a refill of tens of thousands of rows instant.
    FPointList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 3, but at least 16: a height of 15 gives 18, a height of 12 gives 16.
    FPointList->verticalHeader()->setDefaultSectionSize(std::max(16, FPointList->fontMetrics().height() + 3));
    QHeaderView* header = FPointList->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least the designed widths, wider where this font needs it.
    const QFontMetrics metrics = FPointList->fontMetrics();
    const int pad = 10;
    // The sample text stands for the widest expected content. If it measures 28, 28 + 10 = 38 and
    // the column gets 40; if it measures 35, it gets 45.
    header->resizeSection(0, std::max(40, metrics.horizontalAdvance("65535") + pad));
    header->resizeSection(1, std::max(105, metrics.horizontalAdvance("0000.00.00  00:00") + pad));
    header->resizeSection(2, std::max(80, metrics.horizontalAdvance("Size, kb") + pad));
    header->resizeSection(3, std::max(90, metrics.horizontalAdvance("12345 (123)") + pad));
    header->resizeSection(4, std::max(80, metrics.horizontalAdvance("1.10.10.100") + pad));
    header->setStretchLastSection(true);
    FPointListPanel = TitledPanel("restorePointListPanel", "  Restore point list", FPointList);
    FPointListPanel->resize(kRightPanelWidth, FPointListPanel->height());
    return FPointListPanel;
}

QWidget* TMainWindow::CreateInfoPanel() {
    // The lines sit in a widget of their own inside a holder, so they can be hidden without a
    // selected project while the titled panel stays in place.
    FProjectInfoLines = new QWidget;
    FProjectInfoLines->setObjectName("projectInfoLines");
    auto* grid = new QGridLayout(FProjectInfoLines);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    FArchiveFileLabel = ValueLabel<TPathLabel>("archiveFileLabel");
    FProjectFolderLabel = ValueLabel<TPathLabel>("projectFolderLabel");
    FFileSizeLabel = ValueLabel("fileSizeLabel");
    FDataSizeLabel = ValueLabel("dataSizeLabel");
    const std::pair<const char*, QLabel*> rows[] = {{"File:", FArchiveFileLabel},
                                                    {"Folder:", FProjectFolderLabel},
                                                    {"File size:", FFileSizeLabel},
                                                    {"Data size:", FDataSizeLabel}};
    int r = 0;
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(caption), r, 0);
        // The row number goes up here, after both cells of the row are placed.
        grid->addWidget(value, r++, 1);
    }
    grid->setColumnStretch(1, 1);
    // r is now 4, one past the last line. This empty row takes the spare height and keeps the
    // lines together at the top.
    grid->setRowStretch(r, 1);
    auto* projectInfoHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(projectInfoHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(FProjectInfoLines);
    FProjectInfoPanel = TitledPanel("projectInfoPanel", "  Project info", projectInfoHolder);
    FProjectInfoPanel->setMinimumWidth(200);

    FPointDescription = new QPlainTextEdit;
    FPointDescription->setObjectName("restorePointDescription");
    FPointDescription->setReadOnly(true);
    FPointDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = FPointDescription->palette();
    // The description borrows the tool tip colours, background and text together, so that the text
    // stays readable under any colour scheme.
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    FPointDescription->setPalette(palette);
    FPointInfoPanel = TitledPanel("restorePointInfoPanel", "  Restore point info", FPointDescription);

    FInfoSplitter = new QSplitter(Qt::Horizontal);
    FInfoSplitter->setObjectName("infoSplitter");
    FInfoSplitter->setChildrenCollapsible(false);
    FInfoSplitter->addWidget(FProjectInfoPanel);
    FInfoSplitter->addWidget(FPointInfoPanel);
    // Same stretch factors as the upper splitter, so both right-hand panels keep their width when
    // the window is resized.
    FInfoSplitter->setStretchFactor(0, 1);
    FInfoSplitter->setStretchFactor(1, 0);

    FInfoPanel = new QWidget;
    FInfoPanel->setObjectName("infoPanel");
    auto* layout = new QVBoxLayout(FInfoPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FInfoSplitter);
    FInfoPanel->setMinimumHeight(kInfoHeight);
    // Stays hidden until ShowProjectInfo() has a project to show.
    FProjectInfoLines->hide();
    return FInfoPanel;
}

void TMainWindow::ConnectEvents() {
    connect(FProjectTree, &QTreeWidget::itemSelectionChanged, this, &TMainWindow::ProjectSelectionChanged);
    connect(FProjectTree, &TProjectTree::nodeDropped, this, &TMainWindow::NodeDropped);
    connect(FProjectTree, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedProject(); });
    connect(FProjectTree, &TProjectTree::enterPressed, this, [this] { OpenSelectedProject(); });
    connect(FProjectTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FProjectTreeMenu->popup(FProjectTree->viewport()->mapToGlobal(pos)); });
    // The selection model exists only once setModel() has been called. Giving the view another
    // model later would create a new selection model and lose this connection.
    connect(FPointList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainWindow::FocusedPointChanged);
    connect(FPointList, &QAbstractItemView::doubleClicked, aRPOpen, &QAction::trigger);
    connect(FPointList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = FPointList->indexAt(pos);
        // The row under the pointer becomes current before the menu opens, so the menu's commands
        // act on it. A click on the empty area keeps the current row.
        if (index.isValid())
            FPointList->setCurrentIndex(index);
        FPointListMenu->popup(FPointList->viewport()->mapToGlobal(pos));
    });
    FPointList->installEventFilter(this);
    // The two right-hand panels keep one width.
    connect(FListsSplitter, &QSplitter::splitterMoved, this, [this] {
        // The left part gets what remains: at 700 wide with a list panel of 430 and a handle of 4,
        // the sizes are 266 and 430. setSizes() does not emit splitterMoved, so the two connected
        // splitters do not set each other off in a loop.
        FInfoSplitter->setSizes({FInfoSplitter->width() - FPointListPanel->width() - FInfoSplitter->handleWidth(),
                                 FPointListPanel->width()});
    });
    // The same in the other direction, when the lower splitter is dragged.
    connect(FInfoSplitter, &QSplitter::splitterMoved, this, [this] {
        FListsSplitter->setSizes({FListsSplitter->width() - FPointInfoPanel->width() - FListsSplitter->handleWidth(),
                                  FPointInfoPanel->width()});
    });
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // coming back from the task bar changes nothing
    // FormShow: the right-hand panels take their width once, and the selection is applied again.
    if (!FSplittersSized) {
        // Done on the first show only, so coming back from the tray keeps the sizes the user has
        // set.
        FSplittersSized = true;
        // The right panel gets 430 if the tree keeps at least 200 beside it. At 700 wide with a
        // handle of 4, 496 would be left, so 430 is used. Below 634 the panel shrinks instead, but
        // not under 200.
        const int right =
            std::min(kRightPanelWidth, std::max(200, FListsSplitter->width() - 200 - FListsSplitter->handleWidth()));
        FListsSplitter->setSizes({FListsSplitter->width() - right - FListsSplitter->handleWidth(), right});
        FInfoSplitter->setSizes({FInfoSplitter->width() - right - FInfoSplitter->handleWidth(), right});
        FListsInfoSplitter->setSizes(
            {FListsInfoSplitter->height() - kInfoHeight - FListsInfoSplitter->handleWidth(), kInfoHeight});
    }
    // Enables the commands that the constructor turned off, and runs again each time the window
    // returns from the tray.
    ProjectSelectionChanged();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // FormClose: the configuration is written and the program ends.
    ConfigSave();
    // Closing goes on even if saving failed, because ConfigSave() shows the error itself and does
    // not throw.
    event->accept();
    if (FTrayIcon)
        FTrayIcon->hide();
    QApplication::quit();
}

// Installed here on the point list; events of other objects are passed on. Returning true ends the
// handling of an event.
bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FToolBar && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowToolBarMenu(mouse->position().toPoint());
            return true;
        }
    }
    if (watched == FPointList) {
        if (event->type() == QEvent::FocusIn) {
            // Entering the list from another control, not the window coming back to the front.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Closing the context menu gives the focus back with the popup reason. Without this
            // test the row just clicked would be replaced by the newest one.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                FocusNewestPoint();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Goes through the action, as a double click does, so both ways open the point
                // alike.
                aRPOpen->trigger();
                // Keeps the list from handling the same key press as well.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vk
