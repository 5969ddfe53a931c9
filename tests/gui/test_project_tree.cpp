// The project tree as the user sees it: sorting, grey projects, drag and drop rules, group and
// project commands, and which commands the selection enables.
#include "app/main.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/setup/group_name.h"
#include "dialogs/setup/pcreate.h"
#include "qtcommon/filedlg.h"
#include "support/config_document.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace vk;
using vk::test::Action;

namespace {

QStringList ChildTexts(QTreeWidgetItem* parent, QTreeWidget* tree) {
    QStringList texts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts.append((parent ? parent->child(i) : tree->topLevelItem(i))->text(0));
    return texts;
}

// Answers the next group name dialog with `name` (OK) or cancels it.
void AnswerGroupName(const QString& name, bool ok, QString* prompt = nullptr, QString* prefilled = nullptr) {
    test::WhenDialogShown<TfrmVKGroupName>(
        [=](TfrmVKGroupName* dialog) {
            if (prompt)
                *prompt = dialog->windowTitle();
            if (prefilled)
                *prefilled = dialog->edtGroupName->text();
            dialog->edtGroupName->setText(name);
        },
        ok ? QDialog::Accepted : QDialog::Rejected);
}

TConfigDocument SavedConfig(const QString& path) {
    TConfigDocument doc;
    LoadConfigFile(path.toStdString(), doc);
    return doc;
}

} // namespace

class TestProjectTree : public QObject {
    Q_OBJECT
private slots:
    void compareRule_data();
    void compareRule();
    void treeStaysSorted();
    void enablingFollowsSelection_data();
    void enablingFollowsSelection();
    void dropRules_data();
    void dropRules();
    void dropMovesSubtreeAndKeepsArchivesOpen();
    void groupCommands();
    void deletingNonEmptyGroupIsRefused();
    void emptyOrCancelledNameChangesNothing();
    void attachRefusesDuplicatesAndBadFiles();
    void attachCommandSavesConfiguration();
    void projectWithoutFolderIsGrey();
    void moveToRoot();
    void detachAsksFirst();
    void newProjectGoesIntoSelectedGroup();
    void newProjectNeverReplacesAttachedArchive();
    void enterFocusesNewestRestorePoint();
    void groupNameDialogSelectsPrefilledName();
};

void TestProjectTree::compareRule_data() {
    QTest::addColumn<bool>("groupA");
    QTest::addColumn<QString>("a");
    QTest::addColumn<bool>("groupB");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("group before project") << true << "zeta" << false << "alpha" << -1;
    QTest::newRow("project after group") << false << "alpha" << true << "zeta" << 1;
    QTest::newRow("letter case ignored") << true << "alpha" << true << "Beta" << -1;
    QTest::newRow("equal but case") << false << "Alpha" << false << "alpha" << 0;
    QTest::newRow("prefix first") << true << "Work" << true << "work 2" << -1;
    // Outside A to Z the bytes count as they are, so case matters there.
    QTest::newRow("cyrillic bytes") << true << QString::fromUtf8("Яблоко") << true << QString::fromUtf8("яблоко") << -1;
}

void TestProjectTree::compareRule() {
    QFETCH(bool, groupA);
    QFETCH(QString, a);
    QFETCH(bool, groupB);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(CompareNodes(groupA, a, groupB, b), expected);
}

void TestProjectTree::treeStaysSorted() {
    test::TMainFixture fixture;
    const QString alpha = fixture.Archive("alpha");
    TfrmVKMain& window = fixture.Open();
    window.AttachProjectBackupFile(nullptr, alpha);
    window.AddGroupNode(nullptr, "zeta");
    window.AddGroupNode(nullptr, "Beta");
    TProjectNode* first = window.AddGroupNode(nullptr, "alpha");
    QCOMPARE(ChildTexts(nullptr, window.tvProjectTree), QStringList({"alpha", "Beta", "zeta", "alpha"}));
    // A renamed node takes its place at once.
    window.tvProjectTree->SelectNode(first);
    AnswerGroupName("omega", true);
    window.aGroupRename->trigger();
    QCOMPARE(ChildTexts(nullptr, window.tvProjectTree), QStringList({"Beta", "omega", "zeta", "alpha"}));
}

void TestProjectTree::enablingFollowsSelection_data() {
    QTest::addColumn<QString>("select");
    // aBackup/ToDo/Export/Detach/Properties, aGroupAdd/Rename/Delete, aGroupAddRoot, aMoveToRoot
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("top project") << "top" << QList<bool>{true, false, true, false};
    QTest::newRow("project in group") << "inner" << QList<bool>{true, false, true, true};
    QTest::newRow("top group") << "group" << QList<bool>{false, true, true, false};
    QTest::newRow("nested group") << "sub" << QList<bool>{false, true, true, true};
    QTest::newRow("nothing") << "" << QList<bool>{false, false, true, false};
}

void TestProjectTree::enablingFollowsSelection() {
    QFETCH(QString, select);
    QFETCH(QList<bool>, expected);
    test::TMainFixture fixture;
    const QString top = fixture.Archive("top");
    const QString inner = fixture.Archive("inner");
    TfrmVKMain& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "group");
    QHash<QString, QTreeWidgetItem*> nodes{{"top", window.AttachProjectBackupFile(nullptr, top)},
                                           {"inner", window.AttachProjectBackupFile(group, inner)},
                                           {"group", group},
                                           {"sub", window.AddGroupNode(group, "sub")},
                                           {"", nullptr}};
    window.tvProjectTree->SelectNode(nodes.value(select));
    for (QAction* action :
         {window.aBackup, window.aToDoList, window.aExportHistory, window.aProjectDetach, window.aProjectProperties})
        QCOMPARE(action->isEnabled(), expected[0]);
    for (QAction* action : {window.aGroupAdd, window.aGroupRename, window.aGroupDelete})
        QCOMPARE(action->isEnabled(), expected[1]);
    QCOMPARE(window.aGroupAddRoot->isEnabled(), expected[2]);
    QCOMPARE(window.aMoveToRoot->isEnabled(), expected[3]);
    if (!expected[0]) {
        for (QAction* action : {window.aShrink, window.aRPOpen, window.aRPDelete, window.aRPDeleteAll})
            QVERIFY(!action->isEnabled());
        QCOMPARE(window.FCurrentPBF, nullptr);
    } else {
        QCOMPARE(window.FCurrentPBF, TProjectTree::Node(nodes.value(select))->PBF());
    }
}

void TestProjectTree::dropRules_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("onto itself") << "A"
                                 << "A" << false;
    QTest::newRow("onto its parent") << "A1"
                                     << "A" << false;
    QTest::newRow("onto a project") << "A"
                                    << "p" << false;
    QTest::newRow("into its own subtree") << "A"
                                          << "A1a" << false;
    QTest::newRow("onto nothing") << "A"
                                  << "" << false;
    QTest::newRow("onto another group") << "A"
                                        << "B" << true;
    QTest::newRow("project onto a group") << "p"
                                          << "A1" << true;
    QTest::newRow("onto its grandparent") << "A1a"
                                          << "A" << true;
}

void TestProjectTree::dropRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    test::TMainFixture fixture;
    const QString p = fixture.Archive("p");
    TfrmVKMain& window = fixture.Open();
    QHash<QString, QTreeWidgetItem*> nodes;
    nodes["A"] = window.AddGroupNode(nullptr, "A");
    nodes["B"] = window.AddGroupNode(nullptr, "B");
    nodes["A1"] = window.AddGroupNode(nodes["A"], "A1");
    nodes["A1a"] = window.AddGroupNode(nodes["A1"], "A1a");
    nodes["p"] = window.AttachProjectBackupFile(nodes["A"], p);
    QCOMPARE(TProjectTree::CanDrop(nodes.value(dragged), nodes.value(target)), accepted);

    // Dropping through the tree's own signal moves the node only when the rule allows it.
    window.tvProjectTree->SelectNode(nodes.value(dragged));
    QTreeWidgetItem* parentBefore = nodes.value(dragged)->parent();
    emit window.tvProjectTree->nodeDropped(nodes.value(target));
    QCOMPARE(nodes.value(dragged)->parent(), accepted ? nodes.value(target) : parentBefore);
}

void TestProjectTree::dropMovesSubtreeAndKeepsArchivesOpen() {
    test::TMainFixture fixture;
    const QString p = fixture.Archive("p", 2);
    TfrmVKMain& window = fixture.Open();
    TProjectNode* a = window.AddGroupNode(nullptr, "A");
    TProjectNode* b = window.AddGroupNode(nullptr, "B");
    TProjectNode* inner = window.AddGroupNode(a, "inner");
    TProjectNode* project = window.AttachProjectBackupFile(inner, p);
    TPBF* pbf = project->PBF();
    a->setExpanded(true);
    inner->setExpanded(true);
    window.tvProjectTree->SelectNode(a);
    emit window.tvProjectTree->nodeDropped(b);
    QCOMPARE(a->parent(), b);
    QCOMPARE(project->parent(), inner);
    QCOMPARE(project->PBF(), pbf);
    QVERIFY(pbf->IsOpen());
    QCOMPARE(pbf->PointCount(), 2);
    QVERIFY(!a->isExpanded()); // moved groups come collapsed
    QVERIFY(!inner->isExpanded());
    // The drop is a save point.
    const TConfigDocument saved = SavedConfig(fixture.ConfigFile());
    QCOMPARE(saved.roots.size(), std::size_t(1));
    QCOMPARE(saved.roots[0].name, std::string("B"));
    QCOMPARE(saved.roots[0].children[0].children[0].children[0].fileName, p.toStdString());
}

void TestProjectTree::groupCommands() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    QString prompt;
    AnswerGroupName("Work & \"fun\"", true, &prompt);
    window.aGroupAddRoot->trigger();
    QCOMPARE(prompt, QString("Enter new root node name:"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QTreeWidgetItem* work = window.tvProjectTree->topLevelItem(0);
    QCOMPARE(SavedConfig(fixture.ConfigFile()).roots.at(0).name, std::string("Work & \"fun\""));

    window.tvProjectTree->SelectNode(work);
    AnswerGroupName("Sub", true, &prompt);
    window.aGroupAdd->trigger();
    QCOMPARE(prompt, QString("Enter new node name:"));
    QCOMPARE(ChildTexts(work, window.tvProjectTree), QStringList({"Sub"}));

    QString prefilled;
    window.tvProjectTree->SelectNode(work->child(0));
    AnswerGroupName("Renamed", true, &prompt, &prefilled);
    window.aGroupRename->trigger();
    QCOMPARE(prompt, QString("Adding new node name:"));
    QCOMPARE(prefilled, QString("Sub"));
    QCOMPARE(work->child(0)->text(0), QString("Renamed"));
    QCOMPARE(SavedConfig(fixture.ConfigFile()).roots.at(0).children.at(0).name, std::string("Renamed"));

    window.tvProjectTree->SelectNode(work->child(0));
    window.aGroupDelete->trigger();
    QCOMPARE(work->childCount(), 0);
    QVERIFY(!window.aGroupDelete->isEnabled());
    QVERIFY(!window.aGroupRename->isEnabled());
    QVERIFY(SavedConfig(fixture.ConfigFile()).roots.at(0).children.empty());
}

void TestProjectTree::deletingNonEmptyGroupIsRefused() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "full");
    window.AddGroupNode(group, "child");
    window.tvProjectTree->SelectNode(group);
    test::TBoxAnswers boxes;
    window.aGroupDelete->trigger();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Warning);
    QCOMPARE(box.Caption, QString("Warning!"));
    QCOMPARE(box.Text, QString("You cann't delete non empty group!"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QCOMPARE(group->childCount(), 1);
}

void TestProjectTree::emptyOrCancelledNameChangesNothing() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "keep");
    window.tvProjectTree->SelectNode(group);
    AnswerGroupName("", true);
    window.aGroupRename->trigger();
    AnswerGroupName("other", false);
    window.aGroupRename->trigger();
    AnswerGroupName("", true);
    window.aGroupAddRoot->trigger();
    QCOMPARE(group->text(0), QString("keep"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QVERIFY(!QFile::exists(fixture.ConfigFile())); // nothing was saved
}

void TestProjectTree::attachRefusesDuplicatesAndBadFiles() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("Proj");
    // The same file reached under another letter case of its name.
    QVERIFY(QFile::link(archive, fixture.Path("PROJ.pbf")));
    TfrmVKMain& window = fixture.Open();
    test::TBoxAnswers boxes;
    QVERIFY(window.AttachProjectBackupFile(nullptr, archive));
    window.tvProjectTree->SelectNode(nullptr);
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("PROJ.pbf")), nullptr);
    QVERIFY(window.SelectedNode()); // the existing node is selected instead
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QVERIFY(boxes.Calls().isEmpty());

    // Missing and not-an-archive files are left out silently.
    QFile junk(fixture.Path("junk.pbf"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(512, 'x')); // long enough to hold a header, without the signature
    junk.close();
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("missing.pbf")), nullptr);
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("junk.pbf")), nullptr);
    QVERIFY(boxes.Calls().isEmpty());

    // A read-only archive is refused with a message.
    const QString readOnly = fixture.Archive("ro");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup);
    QCOMPARE(window.AttachProjectBackupFile(nullptr, readOnly), nullptr);
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Caption, QString("Error!"));
    QCOMPARE(box.Text, QString("Cann't open read-only file!"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
}

void TestProjectTree::attachCommandSavesConfiguration() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a");
    const QString b = fixture.Archive("b");
    TfrmVKMain& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "G");
    window.tvProjectTree->SelectNode(group);
    TFileDialog::SetNextFileNames({a, b});
    window.aProjectAttach->trigger();
    QCOMPARE(ChildTexts(group, window.tvProjectTree), QStringList({"a", "b"}));
    const TConfigDocument saved = SavedConfig(fixture.ConfigFile());
    QCOMPARE(saved.roots.at(0).children.size(), std::size_t(2));
    // Cancelling the picker changes nothing.
    TFileDialog::SetNextFileNames({});
    window.aProjectAttach->trigger();
    QCOMPARE(group->childCount(), 2);
}

void TestProjectTree::projectWithoutFolderIsGrey() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("gone");
    const QString folder = fixture.Path("gone-src");
    QVERIFY(QDir(folder).removeRecursively());
    TfrmVKMain& window = fixture.Open();
    TProjectNode* node = window.AttachProjectBackupFile(nullptr, archive); // opens with result 4
    QVERIFY(node);
    QCOMPARE(node->data(0, Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!node->data(0, Qt::ForegroundRole).isValid()); // default colour again
    TProjectNode* group = window.AddGroupNode(nullptr, "g");
    QVERIFY(!group->data(0, Qt::ForegroundRole).isValid());
}

void TestProjectTree::moveToRoot() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    TProjectNode* outer = window.AddGroupNode(nullptr, "outer");
    TProjectNode* inner = window.AddGroupNode(outer, "inner");
    window.AddGroupNode(inner, "leaf");
    window.tvProjectTree->SelectNode(inner);
    QVERIFY(window.aMoveToRoot->isEnabled());
    window.aMoveToRoot->trigger();
    QCOMPARE(inner->parent(), nullptr);
    QCOMPARE(inner->childCount(), 1);
    QCOMPARE(ChildTexts(nullptr, window.tvProjectTree), QStringList({"inner", "outer"}));
    window.tvProjectTree->SelectNode(inner);
    QVERIFY(!window.aMoveToRoot->isEnabled());
    QCOMPARE(SavedConfig(fixture.ConfigFile()).roots.size(), std::size_t(2));
}

void TestProjectTree::detachAsksFirst() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p");
    TfrmVKMain& window = fixture.Open();
    TProjectNode* node = window.AttachProjectBackupFile(nullptr, archive);
    window.tvProjectTree->SelectNode(node);
    test::TBoxAnswers boxes;
    boxes.Queue(false);
    window.aProjectDetach->trigger();
    QCOMPARE(boxes.Single().Text, QString("Remove this project from the list?"));
    QCOMPARE(boxes.Single().Caption, QString("Warning!"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    boxes.Queue(true);
    window.aProjectDetach->trigger();
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 0);
    QVERIFY(QFile::exists(archive));
    QVERIFY(SavedConfig(fixture.ConfigFile()).roots.empty());
    // The archive is closed: another writer can open it now.
    TPBF again(archive.toStdString());
    QCOMPARE(int(again.Open()), int(TOpenResult::Ok));
}

void TestProjectTree::newProjectGoesIntoSelectedGroup() {
    test::TMainFixture fixture;
    const QString existing = fixture.Archive("existing");
    const QString created = fixture.Archive("created");
    TProjectDialogs dialogs;
    dialogs.NewProject = [&](QWidget*, const auto&) { return created; };
    TfrmVKMain& window = fixture.Open({}, dialogs);
    TProjectNode* group = window.AddGroupNode(nullptr, "G");
    TProjectNode* sibling = window.AttachProjectBackupFile(group, existing);
    window.tvProjectTree->SelectNode(sibling);
    window.aProjectNew->trigger();
    QCOMPARE(ChildTexts(group, window.tvProjectTree), QStringList({"created", "existing"}));
    QCOMPARE(window.SelectedNode()->text(0), QString("created"));
    QVERIFY(!QFile::exists(fixture.ConfigFile())); // saved at the next save point only
}

// The attached archive typed under another path (a symbolic link to it) is refused, and stays
// whole; the dialog stays open for another name.
void TestProjectTree::newProjectNeverReplacesAttachedArchive() {
    test::TMainFixture fixture;
    const QString delta = fixture.Archive("delta", 2);
    QVERIFY(QFile::link(delta, fixture.Path("link.pbf")));
    const qint64 size = QFileInfo(delta).size();
    TProjectDialogs dialogs;
    dialogs.NewProject = ExecNewProjectDialog;
    TfrmVKMain& window = fixture.Open({}, dialogs);
    window.AttachProjectBackupFile(nullptr, delta);
    test::TBoxAnswers boxes;
    boxes.Queue(true);
    bool stayedOpen = false;
    test::WhenDialogShown<TfrmVKCreate>(
        [&](TfrmVKCreate* dialog) {
            dialog->leProjectName->setText("New");
            dialog->leProjectFolder->setText(fixture.Path("delta-src"));
            dialog->leProjectFile->setText(fixture.Path("link.pbf"));
            dialog->btnSave->click();
            stayedOpen = dialog->isVisible();
        },
        QDialog::Rejected);
    window.aProjectNew->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.Single().Kind, TBoxKind::Warning);
    QCOMPARE(QFileInfo(delta).size(), size);
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QCOMPARE(TProjectTree::Node(window.tvProjectTree->topLevelItem(0))->PBF()->PointCount(), 2);
}

void TestProjectTree::enterFocusesNewestRestorePoint() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 3);
    TfrmVKMain& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tvProjectTree->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    window.tvProjectTree->setFocus();
    QTest::keyClick(window.tvProjectTree, Qt::Key_Return);
    QCOMPARE(window.vstRestorePointList->currentIndex().row(), 0);
    QVERIFY(window.aRPDelete->isEnabled());
    QCOMPARE(window.vstRestorePointList->model()->index(0, 0).data().toString(), QString("2"));
}

void TestProjectTree::groupNameDialogSelectsPrefilledName() {
    TfrmVKGroupName dialog;
    dialog.edtGroupName->setText("Old name");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.edtGroupName->hasFocus());
    QTest::keyClicks(dialog.edtGroupName, "N");
    QCOMPARE(dialog.edtGroupName->text(), QString("N"));
    QTest::keyClick(dialog.edtGroupName, Qt::Key_Return); // Ok is the default button
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

VK_GUI_TEST_MAIN(TestProjectTree)
#include "test_project_tree.moc"
