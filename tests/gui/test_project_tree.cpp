// The project tree as the user sees it: sorting, grey projects, drag and drop rules, group and
// project commands, and which commands the selection enables.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/project/group_name_dialog.h"
#include "dialogs/project/project_properties_dialog.h"
#include "qtcommon/file_dialogs.h"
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

// Lists the first column in the order shown. A null parent means the top level; the tree is used
// only in that case.
QStringList ChildTexts(QTreeWidgetItem* parent, QTreeWidget* tree) {
    QStringList texts;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts.append((parent ? parent->child(i) : tree->topLevelItem(i))->text(0));
    return texts;
}

// Answers the next group name dialog with `name` (OK) or cancels it.
void AnswerGroupName(const QString& name, bool ok, QString* prompt = nullptr, QString* prefilled = nullptr) {
    // The lambda runs after this function has returned, hence the capture by value. The two
    // pointers are copied too, so the strings they point to must outlive the dialog.
    test::WhenDialogShown<TGroupNameDialog>(
        [=](TGroupNameDialog* dialog) {
            if (prompt)
                *prompt = dialog->windowTitle();
            // Read before setText below overwrites it.
            if (prefilled)
                *prefilled = dialog->edtGroupName->text();
            dialog->edtGroupName->setText(name);
        },
        ok ? QDialog::Accepted : QDialog::Rejected);
}

// Reads the file back from disk, so a check sees what was really saved and not what the window
// holds.
TConfigDocument SavedConfig(const QString& path) {
    TConfigDocument doc;
    LoadConfigFile(path.toStdString(), doc);
    return doc;
}

} // namespace

// Works on a real TMainWindow opened by TMainFixture over throwaway archives. A test builds nodes
// with AddGroupNode and AttachProjectBackupFile, selects one, triggers an action by its object
// name, then compares the tree and the saved configuration. Adding nodes directly doesn't save;
// commands such as attach, move and rename do, and several tests rely on that difference. Answers
// for dialogs and boxes must be prepared before the action is triggered, because it runs them to
// the end.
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

// Negative means that a comes first. Being a group outweighs the name, so group "zeta" precedes
// project "alpha". In the last row the capital letter is D0 AF in UTF-8 and the small one D1 8F,
// which gives -1.
void TestProjectTree::compareRule_data() {
    QTest::addColumn<bool>("groupA");
    QTest::addColumn<QString>("a");
    QTest::addColumn<bool>("groupB");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("group before project") << true << "zeta" << false << "alpha" << -1;
    QTest::newRow("project after group") << false << "alpha" << true << "zeta" << 1;
    QTest::newRow("letter case ignored") << true << "alpha" << true << "Beta" << -1;
    // Names that differ only in the case of Latin letters are equal, so the rule returns 0 and not
    // a tie-break.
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
    // Compared with exactly -1, 0 or 1, so returning any other positive or negative number would
    // fail.
    QCOMPARE(CompareNodes(groupA, a, groupB, b), expected);
}

void TestProjectTree::treeStaysSorted() {
    test::TMainFixture fixture;
    const QString alpha = fixture.Archive("alpha");
    TMainWindow& window = fixture.Open();
    window.AttachProjectBackupFile(nullptr, alpha);
    window.AddGroupNode(nullptr, "zeta");
    window.AddGroupNode(nullptr, "Beta");
    TProjectNode* first = window.AddGroupNode(nullptr, "alpha");
    // The first "alpha" is the group and the last one the project: groups sort first, each kind by
    // name without regard to case. The nodes were added in another order.
    QCOMPARE(ChildTexts(nullptr, test::ProjectTree(window)), QStringList({"alpha", "Beta", "zeta", "alpha"}));
    // A renamed node takes its place at once.
    test::ProjectTree(window)->SelectNode(first);
    AnswerGroupName("omega", true);
    test::Action(&window, "aGroupRename")->trigger();
    // Renamed from "alpha" to "omega", the group moves from first place to between "Beta" and
    // "zeta".
    QCOMPARE(ChildTexts(nullptr, test::ProjectTree(window)), QStringList({"Beta", "omega", "zeta", "alpha"}));
}

void TestProjectTree::enablingFollowsSelection_data() {
    QTest::addColumn<QString>("select");
    // aBackup/ToDo/Export/Detach/Properties, aGroupAdd/Rename/Delete, aGroupAddRoot, aMoveToRoot
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("top project") << "top" << QList<bool>{true, false, true, false};
    QTest::newRow("project in group") << "inner" << QList<bool>{true, false, true, true};
    QTest::newRow("top group") << "group" << QList<bool>{false, true, true, false};
    QTest::newRow("nested group") << "sub" << QList<bool>{false, true, true, true};
    // With nothing selected only adding a root group makes sense, so that is the one command left
    // enabled.
    QTest::newRow("nothing") << "" << QList<bool>{false, false, true, false};
}

void TestProjectTree::enablingFollowsSelection() {
    QFETCH(QString, select);
    QFETCH(QList<bool>, expected);
    test::TMainFixture fixture;
    const QString top = fixture.Archive("top");
    const QString inner = fixture.Archive("inner");
    TMainWindow& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "group");
    // Keyed by the words used in the rows. The empty key holds a null pointer, which clears the
    // selection when passed to SelectNode.
    QHash<QString, QTreeWidgetItem*> nodes{{"top", window.AttachProjectBackupFile(nullptr, top)},
                                           {"inner", window.AttachProjectBackupFile(group, inner)},
                                           {"group", group},
                                           {"sub", window.AddGroupNode(group, "sub")},
                                           {"", nullptr}};
    // Selects explicitly after all nodes exist, so the result doesn't depend on what adding them
    // selected.
    test::ProjectTree(window)->SelectNode(nodes.value(select));
    for (QAction* action :
         {test::Action(&window, "aBackup"), test::Action(&window, "aToDoList"), test::Action(&window, "aExportHistory"),
          test::Action(&window, "aProjectDetach"), test::Action(&window, "aProjectProperties")})
        QCOMPARE(action->isEnabled(), expected[0]);
    for (QAction* action : {test::Action(&window, "aGroupAdd"), test::Action(&window, "aGroupRename"),
                            test::Action(&window, "aGroupDelete")})
        QCOMPARE(action->isEnabled(), expected[1]);
    QCOMPARE(test::Action(&window, "aGroupAddRoot")->isEnabled(), expected[2]);
    QCOMPARE(test::Action(&window, "aMoveToRoot")->isEnabled(), expected[3]);
    // The restore point commands are checked only for the rows without a project. With one
    // selected they may depend on its points, which this test doesn't set up.
    if (!expected[0]) {
        for (QAction* action : {test::Action(&window, "aShrink"), test::Action(&window, "aRPOpen"),
                                test::Action(&window, "aRPDelete"), test::Action(&window, "aRPDeleteAll")})
            QVERIFY(!action->isEnabled());
        QCOMPARE(window.State().Current(), nullptr);
    } else {
        // The window's current archive must be the very object that the selected node owns, not
        // another one opened on the same file.
        QCOMPARE(window.State().Current(), TProjectTree::Node(nodes.value(select))->PBF());
    }
}

void TestProjectTree::dropRules_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("onto itself") << "A"
                                 << "A" << false;
    // A1 is already in A, so the drop would change nothing.
    QTest::newRow("onto its parent") << "A1"
                                     << "A" << false;
    QTest::newRow("onto a project") << "A"
                                    << "p" << false;
    // A group placed below its own descendant would cut the branch off from the tree.
    QTest::newRow("into its own subtree") << "A"
                                          << "A1a" << false;
    // The empty name isn't in the table, so the lookup yields a null target.
    QTest::newRow("onto nothing") << "A"
                                  << "" << false;
    QTest::newRow("onto another group") << "A"
                                        << "B" << true;
    QTest::newRow("project onto a group") << "p"
                                          << "A1" << true;
    // Only the direct parent is refused; moving up to a higher ancestor is a real change.
    QTest::newRow("onto its grandparent") << "A1a"
                                          << "A" << true;
}

void TestProjectTree::dropRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    test::TMainFixture fixture;
    const QString p = fixture.Archive("p");
    TMainWindow& window = fixture.Open();
    QHash<QString, QTreeWidgetItem*> nodes;
    // Builds A with A1 and the project p in it, A1a inside A1, and B beside A.
    nodes["A"] = window.AddGroupNode(nullptr, "A");
    nodes["B"] = window.AddGroupNode(nullptr, "B");
    nodes["A1"] = window.AddGroupNode(nodes["A"], "A1");
    nodes["A1a"] = window.AddGroupNode(nodes["A1"], "A1a");
    nodes["p"] = window.AttachProjectBackupFile(nodes["A"], p);
    // Asks the rule directly first; the signal below then shows that the window obeys it.
    QCOMPARE(TProjectTree::CanDrop(nodes.value(dragged), nodes.value(target)), accepted);

    // Dropping through the tree's own signal moves the node only when the rule allows it.
    test::ProjectTree(window)->SelectNode(nodes.value(dragged));
    // Null for the top group A, and then the refused rows expect null again.
    QTreeWidgetItem* parentBefore = nodes.value(dragged)->parent();
    // The signal carries only the target. What is being dragged is the selected node, which is why
    // it is selected first.
    emit test::ProjectTree(window)->nodeDropped(nodes.value(target));
    QCOMPARE(nodes.value(dragged)->parent(), accepted ? nodes.value(target) : parentBefore);
}

void TestProjectTree::dropMovesSubtreeAndKeepsArchivesOpen() {
    test::TMainFixture fixture;
    const QString p = fixture.Archive("p", 2);
    TMainWindow& window = fixture.Open();
    TProjectNode* a = window.AddGroupNode(nullptr, "A");
    TProjectNode* b = window.AddGroupNode(nullptr, "B");
    TProjectNode* inner = window.AddGroupNode(a, "inner");
    // Sits two levels below the node to be dragged, so it moves only as part of the subtree.
    TProjectNode* project = window.AttachProjectBackupFile(inner, p);
    TPBF* pbf = project->PBF();
    // Both are expanded beforehand; otherwise finding them collapsed after the move would prove
    // nothing.
    a->setExpanded(true);
    inner->setExpanded(true);
    test::ProjectTree(window)->SelectNode(a);
    emit test::ProjectTree(window)->nodeDropped(b);
    QCOMPARE(a->parent(), b);
    QCOMPARE(project->parent(), inner);
    // The same pointer as before the move: the node keeps its open archive and doesn't reopen it.
    QCOMPARE(project->PBF(), pbf);
    QVERIFY(pbf->IsOpen());
    QCOMPARE(pbf->PointCount(), 2);
    QVERIFY(!a->isExpanded()); // moved groups come collapsed
    QVERIFY(!inner->isExpanded());
    // The drop is a save point.
    const TConfigDocument saved = SavedConfig(fixture.ConfigFile());
    QCOMPARE(saved.Roots.size(), std::size_t(1));
    QCOMPARE(saved.Roots[0].Name, std::string("B"));
    // Follows the saved levels B, A, inner, p. B is the only root left, since A now lies inside
    // it.
    QCOMPARE(saved.Roots[0].Children[0].Children[0].Children[0].FileName, p.toStdString());
}

void TestProjectTree::groupCommands() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    QString prompt;
    // The ampersand and the quotes must come back unchanged from the configuration file.
    AnswerGroupName("Work & \"fun\"", true, &prompt);
    test::Action(&window, "aGroupAddRoot")->trigger();
    QCOMPARE(prompt, QString("Enter new root node name:"));
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    QTreeWidgetItem* work = test::ProjectTree(window)->topLevelItem(0);
    QCOMPARE(SavedConfig(fixture.ConfigFile()).Roots.at(0).Name, std::string("Work & \"fun\""));

    // The new group goes under the selected one, so the selection decides where "Sub" lands.
    test::ProjectTree(window)->SelectNode(work);
    AnswerGroupName("Sub", true, &prompt);
    test::Action(&window, "aGroupAdd")->trigger();
    QCOMPARE(prompt, QString("Enter new node name:"));
    QCOMPARE(ChildTexts(work, test::ProjectTree(window)), QStringList({"Sub"}));

    QString prefilled;
    test::ProjectTree(window)->SelectNode(work->child(0));
    // Renaming opens the same dialog class as adding. The caption tells the commands apart, and
    // the edit must start with the old name.
    AnswerGroupName("Renamed", true, &prompt, &prefilled);
    test::Action(&window, "aGroupRename")->trigger();
    QCOMPARE(prompt, QString("Adding new node name:"));
    QCOMPARE(prefilled, QString("Sub"));
    QCOMPARE(work->child(0)->text(0), QString("Renamed"));
    QCOMPARE(SavedConfig(fixture.ConfigFile()).Roots.at(0).Children.at(0).Name, std::string("Renamed"));

    test::ProjectTree(window)->SelectNode(work->child(0));
    test::Action(&window, "aGroupDelete")->trigger();
    QCOMPARE(work->childCount(), 0);
    // After the deletion no group is selected. If the selection had moved up to the parent, both
    // commands would still be enabled.
    QVERIFY(!test::Action(&window, "aGroupDelete")->isEnabled());
    QVERIFY(!test::Action(&window, "aGroupRename")->isEnabled());
    QVERIFY(SavedConfig(fixture.ConfigFile()).Roots.at(0).Children.empty());
}

void TestProjectTree::deletingNonEmptyGroupIsRefused() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "full");
    window.AddGroupNode(group, "child");
    test::ProjectTree(window)->SelectNode(group);
    test::TBoxAnswers boxes;
    test::Action(&window, "aGroupDelete")->trigger();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Warning);
    QCOMPARE(box.Caption, QString("Warning!"));
    QCOMPARE(box.Text, QString("You cann't delete non empty group!"));
    // Nothing may be gone: neither the group nor its child.
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    QCOMPARE(group->childCount(), 1);
}

void TestProjectTree::emptyOrCancelledNameChangesNothing() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "keep");
    test::ProjectTree(window)->SelectNode(group);
    // Three ways to give no usable name: OK with an empty text, a cancelled rename with a text,
    // and an empty name for a new root group.
    AnswerGroupName("", true);
    test::Action(&window, "aGroupRename")->trigger();
    AnswerGroupName("other", false);
    test::Action(&window, "aGroupRename")->trigger();
    AnswerGroupName("", true);
    test::Action(&window, "aGroupAddRoot")->trigger();
    QCOMPARE(group->text(0), QString("keep"));
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    // AddGroupNode doesn't save by itself, so the file would exist only if one of the three
    // commands had saved.
    QVERIFY(!QFile::exists(fixture.ConfigFile())); // nothing was saved
}

void TestProjectTree::attachRefusesDuplicatesAndBadFiles() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("Proj");
    // The same file reached under another letter case of its name.
    QVERIFY(QFile::link(archive, fixture.Path("PROJ.pbf")));
    TMainWindow& window = fixture.Open();
    test::TBoxAnswers boxes;
    QVERIFY(window.AttachProjectBackupFile(nullptr, archive));
    // Cleared so that a selection found after the refused attach can come only from that attach.
    test::ProjectTree(window)->SelectNode(nullptr);
    // A null result with no box: a duplicate isn't treated as an error.
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("PROJ.pbf")), nullptr);
    QVERIFY(window.SelectedNode()); // the existing node is selected instead
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    QVERIFY(boxes.Calls().isEmpty());

    // Missing and not-an-archive files are left out silently.
    QFile junk(fixture.Path("junk.pbf"));
    // The file must be opened and closed before the attach, so that its content is on disk when it
    // is read.
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(512, 'x')); // long enough to hold a header, without the signature
    junk.close();
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("missing.pbf")), nullptr);
    QCOMPARE(window.AttachProjectBackupFile(nullptr, fixture.Path("junk.pbf")), nullptr);
    QVERIFY(boxes.Calls().isEmpty());

    // A read-only archive is refused with a message.
    const QString readOnly = fixture.Archive("ro");
    // Takes away write access after the archive was created. Reading still works, so the refusal
    // is about writing.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup);
    QCOMPARE(window.AttachProjectBackupFile(nullptr, readOnly), nullptr);
    // No box had been recorded up to here, so the single one belongs to the read-only file.
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Caption, QString("Error!"));
    QCOMPARE(box.Text, QString("Cann't open read-only file!"));
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
}

void TestProjectTree::attachCommandSavesConfiguration() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a");
    const QString b = fixture.Archive("b");
    TMainWindow& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "G");
    test::ProjectTree(window)->SelectNode(group);
    // The picker can return several files, and each becomes a node under the selected group.
    TFileDialog::SetNextFileNames({a, b});
    test::Action(&window, "aProjectAttach")->trigger();
    QCOMPARE(ChildTexts(group, test::ProjectTree(window)), QStringList({"a", "b"}));
    // The command saves at once, with no other action needed.
    const TConfigDocument saved = SavedConfig(fixture.ConfigFile());
    QCOMPARE(saved.Roots.at(0).Children.size(), std::size_t(2));
    // Cancelling the picker changes nothing.
    TFileDialog::SetNextFileNames({});
    test::Action(&window, "aProjectAttach")->trigger();
    QCOMPARE(group->childCount(), 2);
}

void TestProjectTree::projectWithoutFolderIsGrey() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("gone");
    const QString folder = fixture.Path("gone-src");
    // The folder has to be gone before the archive is attached; the attach must still succeed.
    QVERIFY(QDir(folder).removeRecursively());
    TMainWindow& window = fixture.Open();
    TProjectNode* node = window.AttachProjectBackupFile(nullptr, archive); // opens with result 4
    QVERIFY(node);
    // The grey comes from the node's data() and not from a stored brush. Once the folder is
    // created below, the next query returns no colour, without any refresh of the tree.
    QCOMPARE(node->data(0, Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!node->data(0, Qt::ForegroundRole).isValid()); // default colour again
    TProjectNode* group = window.AddGroupNode(nullptr, "g");
    // A group has no folder that could be missing, so it keeps the default colour.
    QVERIFY(!group->data(0, Qt::ForegroundRole).isValid());
}

void TestProjectTree::moveToRoot() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    TProjectNode* outer = window.AddGroupNode(nullptr, "outer");
    TProjectNode* inner = window.AddGroupNode(outer, "inner");
    // The leaf shows whether children travel with the moved group.
    window.AddGroupNode(inner, "leaf");
    test::ProjectTree(window)->SelectNode(inner);
    QVERIFY(test::Action(&window, "aMoveToRoot")->isEnabled());
    test::Action(&window, "aMoveToRoot")->trigger();
    QCOMPARE(inner->parent(), nullptr);
    QCOMPARE(inner->childCount(), 1);
    // The moved group is sorted in like any other, so "inner" comes before "outer".
    QCOMPARE(ChildTexts(nullptr, test::ProjectTree(window)), QStringList({"inner", "outer"}));
    test::ProjectTree(window)->SelectNode(inner);
    // On the top level there is nowhere further up to go, so the command turns itself off.
    QVERIFY(!test::Action(&window, "aMoveToRoot")->isEnabled());
    // The move is saved at once, with both groups as roots.
    QCOMPARE(SavedConfig(fixture.ConfigFile()).Roots.size(), std::size_t(2));
}

void TestProjectTree::detachAsksFirst() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p");
    TMainWindow& window = fixture.Open();
    TProjectNode* node = window.AttachProjectBackupFile(nullptr, archive);
    test::ProjectTree(window)->SelectNode(node);
    test::TBoxAnswers boxes;
    // First round: the No must leave the node where it is.
    boxes.Queue(false);
    test::Action(&window, "aProjectDetach")->trigger();
    // Looked at before the second question is raised, while there is just one recorded call.
    QCOMPARE(boxes.Single().Text, QString("Remove this project from the list?"));
    QCOMPARE(boxes.Single().Caption, QString("Warning!"));
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    boxes.Queue(true);
    test::Action(&window, "aProjectDetach")->trigger();
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 0);
    // Detaching takes the project off the list only; the archive file stays on disk.
    QVERIFY(QFile::exists(archive));
    QVERIFY(SavedConfig(fixture.ConfigFile()).Roots.empty());
    // The archive is closed: another writer can open it now.
    TPBF again(archive.toStdString());
    QCOMPARE(int(again.Open()), int(TOpenResult::Ok));
}

void TestProjectTree::newProjectGoesIntoSelectedGroup() {
    test::TMainFixture fixture;
    const QString existing = fixture.Archive("existing");
    const QString created = fixture.Archive("created");
    TProjectDialogs dialogs;
    // Takes the place of the real dialog and returns an archive that already exists, so only the
    // handling of the returned name is tested.
    dialogs.NewProject = [&](QWidget*, const auto&) { return created; };
    TMainWindow& window = fixture.Open({}, dialogs);
    TProjectNode* group = window.AddGroupNode(nullptr, "G");
    TProjectNode* sibling = window.AttachProjectBackupFile(group, existing);
    // A project is selected here, not the group: the new one must land beside it, in the group
    // that contains it.
    test::ProjectTree(window)->SelectNode(sibling);
    test::Action(&window, "aProjectNew")->trigger();
    QCOMPARE(ChildTexts(group, test::ProjectTree(window)), QStringList({"created", "existing"}));
    // The new project becomes the selected one, so the user can go on with it at once.
    QCOMPARE(window.SelectedNode()->text(0), QString("created"));
    QVERIFY(!QFile::exists(fixture.ConfigFile())); // saved at the next save point only
}

// The attached archive typed under another path (a symbolic link to it) is refused, and stays
// whole; the dialog stays open for another name.
void TestProjectTree::newProjectNeverReplacesAttachedArchive() {
    test::TMainFixture fixture;
    const QString delta = fixture.Archive("delta", 2);
    QVERIFY(QFile::link(delta, fixture.Path("link.pbf")));
    // Compared at the end: a replaced archive would be a fresh one without the two points.
    const qint64 size = QFileInfo(delta).size();
    TProjectDialogs dialogs;
    // The real dialog is used, so that the window's own check for attached archives takes part.
    dialogs.NewProject = ExecNewProjectDialog;
    TMainWindow& window = fixture.Open({}, dialogs);
    window.AttachProjectBackupFile(nullptr, delta);
    test::TBoxAnswers boxes;
    // A Yes is waiting, so if the dialog merely asked about replacing, the archive would be lost
    // and the checks below would fail.
    boxes.Queue(true);
    bool stayedOpen = false;
    test::WhenDialogShown<TProjectPropertiesDialog>(
        [&](TProjectPropertiesDialog* dialog) {
            dialog->leProjectName->setText("New");
            dialog->leProjectFolder->setText(fixture.Path("delta-src"));
            dialog->leProjectFile->setText(fixture.Path("link.pbf"));
            dialog->btnSave->click();
            // Has to be noted inside the callback, because the dialog is closed right after it.
            stayedOpen = dialog->isVisible();
        },
        QDialog::Rejected);
    test::Action(&window, "aProjectNew")->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.Single().Kind, TBoxKind::Warning);
    QCOMPARE(QFileInfo(delta).size(), size);
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    // The tree's open archive still sees both points, so it was neither replaced nor emptied.
    QCOMPARE(TProjectTree::Node(test::ProjectTree(window)->topLevelItem(0))->PBF()->PointCount(), 2);
}

void TestProjectTree::enterFocusesNewestRestorePoint() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 3);
    TMainWindow& window = fixture.Open();
    window.show();
    // Focus and key presses need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    test::ProjectTree(window)->setFocus();
    QTest::keyClick(test::ProjectTree(window), Qt::Key_Return);
    QCOMPARE(test::PointList(window)->currentIndex().row(), 0);
    // Enabled only with a restore point selected, so Return has selected the row as well as moved
    // the focus.
    QVERIFY(test::Action(&window, "aRPDelete")->isEnabled());
    // Of three points, counted from 0, the list shows number 2 in its first row: the newest is on
    // top.
    QCOMPARE(test::PointList(window)->model()->index(0, 0).data().toString(), QString("2"));
}

void TestProjectTree::groupNameDialogSelectsPrefilledName() {
    TGroupNameDialog dialog;
    // Set before the dialog is shown, since it is on showing that the text gets selected.
    dialog.edtGroupName->setText("Old name");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.edtGroupName->hasFocus());
    // One typed letter replaces the whole selected name. Without the selection the old text would
    // still be there next to the "N".
    QTest::keyClicks(dialog.edtGroupName, "N");
    QCOMPARE(dialog.edtGroupName->text(), QString("N"));
    QTest::keyClick(dialog.edtGroupName, Qt::Key_Return); // Ok is the default button
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

VK_GUI_TEST_MAIN(TestProjectTree)
#include "test_project_tree.moc"
