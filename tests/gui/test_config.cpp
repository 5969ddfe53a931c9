// The configuration file through the window: what a save writes and a later start restores.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "app/startup.h"
#include "archive/pbf.h"
#include "dialogs/program/settings_dialog.h"
#include "support/base64.h"
#include "support/config_document.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QFile>
#include <QToolBar>

using namespace vk;

namespace {

// Old content is dropped, so a shorter document leaves no tail of the longer one. The file is
// closed on return, before a window reads it.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A file that cannot be opened reads as empty, so a check for some text in it fails without a
// separate test.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tree as text: one line per node, indented by depth; "*" marks the selected node, "+" an
// expanded group, "[p]" a project.
QString TreeText(TMainWindow& window) {
    // A selected project "a" inside an expanded group "G" gives "G +" and then "  a [p] *": two
    // blanks for each level, marks in a fixed order.
    QString text;
    for (TProjectNode* node : test::ProjectTree(window)->AllNodes()) {
        int depth = 0;
        // The depth is the number of parents up to the top level, where parent() is null.
        for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
            ++depth;
        text += QString(depth * 2, ' ') + node->text(0) + (node->IsProject() ? " [p]" : "") +
                (node->isExpanded() ? " +" : "") + (node->isSelected() ? " *" : "") + "\n";
    }
    return text;
}

// The layout attribute is left empty, which on loading stands for the default tool bar.
// unreadableLayoutKeepsDefault() replaces exactly this empty attribute.
QByteArray Options(const char* minimize, const char* panel) {
    return QByteArray("\t<Options Minimize=\"") + minimize + "\" ShowInfoPanel=\"" + panel +
           "\" ActionManagerInfo=\"\" />\r\n";
}

// The list must bring its own indentation and line ends. With empty options the document has no
// Options element at all, a case with its own behaviour on loading.
QByteArray Document(const QByteArray& list, const QByteArray& options) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VorkeepConfig>\r\n\t<ProjectList>\r\n" + list +
           "\t</ProjectList>\r\n" + options + "</VorkeepConfig>\r\n";
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void roundTripOfNestedTree();
    void optionsRoundTrip();
    void deletedArchiveIsDroppedSilently();
    void noFileGivesDefaults();
    void booleanForms_data();
    void booleanForms();
    void badBooleanStopsTheLoad();
    void documentWithoutOptionsHidesInfoPanel();
    void emptyLayoutIsCapturedAtLoad();
    void unreadableLayoutKeepsDefault();
    void truncatedFileLoadsWhatItHas();
    void unwritableFileIsReported();
    void exitWithUnwritableFileShowsOneBox();
    void fallbackFolderIsTheManuals();
    void closingSaves();
};

void TestConfig::roundTripOfNestedTree() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("alpha");
    const QString b = fixture.Archive("beta");
    const QString c = fixture.Archive("gamma");
    TMainWindow& window = fixture.Open();
    // The ampersand and the quotes have to be escaped in the attribute and turned back on loading;
    // the check of the raw file and the tree comparison cover one direction each.
    TProjectNode* work = window.AddGroupNode(nullptr, "Work & \"more\"");
    TProjectNode* inner = window.AddGroupNode(work, "Inner");
    // A group without children must survive as well, although no project leads to it.
    window.AddGroupNode(inner, "Empty");
    window.AttachProjectBackupFile(inner, a);
    TProjectNode* selected = window.AttachProjectBackupFile(work, b);
    window.AttachProjectBackupFile(nullptr, c);
    window.AddGroupNode(nullptr, "Collapsed");
    work->setExpanded(true);
    inner->setExpanded(true);
    test::ProjectTree(window)->SelectNode(selected);
    // Taken before the save and compared with the second window's tree, so names, nesting, order,
    // expansion and selection are checked in one go.
    const QString before = TreeText(window);
    window.ConfigSave();
    QVERIFY(ReadFile(fixture.ConfigFile()).contains("Name=\"Work &amp; &quot;more&quot;\""));

    TMainWindow& again = fixture.Open();
    QCOMPARE(TreeText(again), before);
    // The restored selection must also make its project the current one, not merely mark the node.
    QCOMPARE(again.State().Current()->FileName(), b.toStdString());
    // The archives were attached again and are open.
    for (TProjectNode* node : test::ProjectTree(again)->AllNodes())
        if (node->IsProject())
            QVERIFY(node->PBF()->IsOpen());
}

void TestConfig::optionsRoundTrip() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    Settings.Minimize = true;
    Settings.ShowInfoPanel = false;
    window.SetToolBarLayout({"aBackup", "-", "aExit"});
    window.ConfigSave();
    const QByteArray file = ReadFile(fixture.ConfigFile());
    QVERIFY(file.contains("Minimize=\"True\" ShowInfoPanel=\"False\" ActionManagerInfo=\""));

    // Settings is global and would keep the values set above. After this reset, what the second
    // window shows can only come from the file.
    Settings = TSettings{};
    TMainWindow& again = fixture.Open();
    QVERIFY(Settings.Minimize);
    QVERIFY(!Settings.ShowInfoPanel);
    // isHidden() is asked instead of isVisible(), because the window is not shown and its children
    // would count as invisible in any case.
    QVERIFY(test::Child<QWidget>(&again, "infoPanel")->isHidden());
    QCOMPARE(again.ToolBarLayout(), QStringList({"aBackup", "-", "aExit"}));
    // The stored layout is Base64 text.
    const std::string decoded = Base64Decode(Settings.ActionManagerInfo);
    QVERIFY(QString::fromStdString(decoded).contains("aBackup"));
    QCOMPARE(Base64Encode(decoded), Settings.ActionManagerInfo);
}

void TestConfig::deletedArchiveIsDroppedSilently() {
    test::TMainFixture fixture;
    const QString kept = fixture.Archive("kept");
    const QString gone = fixture.Archive("gone");
    TMainWindow& window = fixture.Open();
    window.AttachProjectBackupFile(nullptr, kept);
    // The archive that will be missing is also the selected one, so the load has to cope with a
    // selection that leads nowhere.
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, gone));
    window.ConfigSave();
    // The first window is closed before the archive is removed, so its save is over and the file
    // is no longer in use by it.
    fixture.Close();
    QVERIFY(QFile::remove(gone));

    test::TBoxAnswers boxes;
    TMainWindow& again = fixture.Open();
    QVERIFY(boxes.Calls().isEmpty());
    // No "*" here: the selection is not passed on to the remaining project.
    QCOMPARE(TreeText(again), QString("kept [p]\n"));
    again.ConfigSave();
    QVERIFY(!ReadFile(fixture.ConfigFile()).contains("gone.pbf"));
}

void TestConfig::noFileGivesDefaults() {
    test::TMainFixture fixture;
    // Both values are set against the defaults, so the checks show that opening without a file
    // resets them.
    Settings.Minimize = true;
    Settings.ShowInfoPanel = false;
    TMainWindow& window = fixture.Open();
    QVERIFY(!Settings.Minimize);
    QVERIFY(Settings.ShowInfoPanel);
    QVERIFY(!test::Child<QWidget>(&window, "infoPanel")->isHidden());
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 0);
    // Loading alone does not create the file.
    QVERIFY(!QFile::exists(fixture.ConfigFile()));
}

// Words are accepted in any of the cases listed, and numbers by being zero or not, so "-1" is true
// like "1".
void TestConfig::booleanForms_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("value");
    QTest::newRow("True") << QByteArray("True") << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
}

void TestConfig::booleanForms() {
    QFETCH(QByteArray, text);
    QFETCH(bool, value);
    test::TMainFixture fixture;
    WriteFile(fixture.ConfigFile(), Document({}, Options(text.constData(), "True")));
    fixture.Open();
    QCOMPARE(Settings.Minimize, value);
}

void TestConfig::badBooleanStopsTheLoad() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a");
    const QString b = fixture.Archive("b");
    // The bad value "yes" stands in the middle: project a comes before it, project b and the
    // options after it. This shows how far the load gets. In the resulting tree the group stands
    // above project a, although the file lists a first.
    const QByteArray list = "\t\t<ProjectFile Selected=\"0\">" + a.toUtf8() +
                            "</ProjectFile>\r\n\t\t<ProjectGroup Selected=\"0\" Expanded=\"yes\" Name=\"G\">\r\n"
                            "\t\t\t<ProjectFile Selected=\"0\">" +
                            b.toUtf8() + "</ProjectFile>\r\n\t\t</ProjectGroup>\r\n";
    WriteFile(fixture.ConfigFile(), Document(list, Options("True", "True")));
    test::TBoxAnswers boxes;
    fixture.Open();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Error);
    QCOMPARE(box.Text, QString("'yes' is not a valid boolean value"));
    // What came before the bad value is in the tree (the group was added before its marks were
    // read); its projects and the options after it were not read.
    QCOMPARE(TreeText(fixture.Window()), QString("G\na [p]\n"));
    // The file says True, so false shows that the options were not reached.
    QVERIFY(!Settings.Minimize);
}

void TestConfig::documentWithoutOptionsHidesInfoPanel() {
    test::TMainFixture fixture;
    WriteFile(fixture.ConfigFile(), Document({}, {}));
    // The panel is on by default, so a hidden panel must come from the document without options.
    // This differs from a missing file, which leaves it shown.
    Settings = TSettings{};
    TMainWindow& window = fixture.Open();
    QVERIFY(!Settings.Minimize);
    QVERIFY(test::Child<QWidget>(&window, "infoPanel")->isHidden());
}

void TestConfig::emptyLayoutIsCapturedAtLoad() {
    test::TMainFixture fixture;
    WriteFile(fixture.ConfigFile(), Document({}, Options("False", "True")));
    TMainWindow& window = fixture.Open();
    // The empty attribute is replaced in the settings by the layout in use, so a later save has a
    // real one to write.
    QVERIFY(!Settings.ActionManagerInfo.empty());
    QCOMPARE(window.ToolBarLayout(), TMainWindow::DefaultToolBarLayout());
}

void TestConfig::unreadableLayoutKeepsDefault() {
    test::TMainFixture fixture;
    QByteArray options = Options("False", "True");
    // The text is valid Base64, so decoding succeeds and the failure comes from the content, which
    // names no known layout.
    options.replace("ActionManagerInfo=\"\"",
                    "ActionManagerInfo=\"" + QByteArray::fromStdString(Base64Encode("junk\naNothing\n")) + "\"");
    WriteFile(fixture.ConfigFile(), Document({}, options));
    test::TBoxAnswers boxes;
    TMainWindow& window = fixture.Open();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    QCOMPARE(window.ToolBarLayout(), TMainWindow::DefaultToolBarLayout());
}

void TestConfig::truncatedFileLoadsWhatItHas() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a");
    const QString b = fixture.Archive("b");
    TMainWindow& window = fixture.Open();
    window.AttachProjectBackupFile(nullptr, a);
    window.AttachProjectBackupFile(nullptr, b);
    window.ConfigSave();
    fixture.Close();
    const QByteArray whole = ReadFile(fixture.ConfigFile());
    // The cut falls inside the path of the second project: the first element is complete, the
    // second has neither its full path nor its end tag.
    WriteFile(fixture.ConfigFile(), whole.left(whole.indexOf("b.pbf")));
    TMainWindow& again = fixture.Open();
    QCOMPARE(TreeText(again), QString("a [p]\n"));
}

void TestConfig::unwritableFileIsReported() {
    test::TMainFixture fixture;
    // The window is built directly, since the fixture would give it a configuration file that can
    // be written. The missing folder makes the save fail.
    TMainWindowSetup setup;
    setup.ConfigFile = fixture.Path("no-such-folder/Vorkeep.config");
    TMainWindow window(setup);
    window.AddGroupNode(nullptr, "g");
    test::TBoxAnswers boxes;
    window.ConfigSave();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    // The failed save leaves the tree as it was, so the user can go on working.
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
}

void TestConfig::exitWithUnwritableFileShowsOneBox() {
    test::TMainFixture fixture;
    TMainWindowSetup setup;
    setup.ConfigFile = fixture.Path("no-such-folder/Vorkeep.config");
    TMainWindow window(setup);
    window.show();
    test::TBoxAnswers boxes;
    test::Action(&window, "aExit")->trigger();
    // Single() stands for exactly one box: leaving through the command and closing the window must
    // not report the same failed save twice.
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    // The failed save does not keep the window open.
    QVERIFY(!window.isVisible());
}

void TestConfig::fallbackFolderIsTheManuals() {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication::setApplicationName("Vorkeep");
    // Both names are the same, yet the expected folder holds the name once: "/Vorkeep" and not
    // "/Vorkeep/Vorkeep".
    QApplication::setOrganizationName("Vorkeep");
    const QString folder = UserConfigFolder();
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once.
    qputenv("XDG_CONFIG_HOME", old);
    QCOMPARE(folder, home.path() + "/Vorkeep");
}

void TestConfig::closingSaves() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    window.AddGroupNode(nullptr, "saved at close");
    window.show();
    // Closes the window itself and not through aExit, so this way out must save on its own.
    window.close();
    QVERIFY(ReadFile(fixture.ConfigFile()).contains("saved at close"));
}

VK_GUI_TEST_MAIN(TestConfig)
#include "test_config.moc"
