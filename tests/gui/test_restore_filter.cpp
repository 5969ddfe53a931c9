// The restore dialog's filter field: the tree narrows to the matching files and their folders as
// the user types, ticks apply to what is shown, and clearing the field brings the whole tree back
// with its ticks and the folders that were open.
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <functional>

using namespace vk;

class TestRestoreFilter : public QObject {
    Q_OBJECT
private slots:
    void narrowsAsTheUserTypes_data();
    void narrowsAsTheUserTypes();
    void ticksApplyToWhatIsShownAndSurviveClearing();
    void restoreTakesTheTickedFilesShown();
};

namespace {

// One restore point of five files in three folders.
struct TProject {
    TProject() {
        project.Put("src/a.pas", "unit a;");
        project.Put("src/b.c", "int b;");
        project.Put("src/deep/c.pas", "unit c;");
        project.Put("doc/readme.txt", "read me");
        project.Put("top.pas", "program top;");
        pbf = project.Create();
        pbf->Backup({}, "", true);
    }
    test::TProjectFixture project;
    std::unique_ptr<TPBF> pbf;
};

// The node of a relative name (in the whole tree, shown or not).
int NodeOf(TRestoreTreeModel& model, const QString& path) {
    const TRestoreTree& tree = model.Tree();
    for (int node = 0; node < tree.NodeCount(); ++node)
        if (QString::fromStdString(tree.NodePath(node)) == path)
            return node;
    return -1;
}

// The rows of the view below the root as relative names in tree order; each folder must be open.
QStringList ShownRows(const TRestoreDialog& dialog) {
    QStringList rows;
    const TRestoreTreeModel& model = *dialog.Model();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            rows << QString::fromStdString(dialog.Model()->Tree().NodePath(model.NodeOf(index)));
            if (model.rowCount(index) > 0 && !dialog.tvFiles->isExpanded(index))
                rows << "(closed)";
            walk(index);
        }
    };
    walk(model.index(0, 0));
    return rows;
}

TCheckState State(TRestoreTreeModel& model, const QString& path) {
    return model.Tree().Check(NodeOf(model, path));
}

// Ticks or clears a shown row through the view's model, as a click on its box does.
void SetTick(TRestoreTreeModel& model, const QString& path, bool ticked) {
    const QModelIndex index = model.IndexOf(NodeOf(model, path));
    QVERIFY(index.isValid());
    QVERIFY(model.setData(index, ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

} // namespace

void TestRestoreFilter::narrowsAsTheUserTypes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("plain text") << "pas"
                                << QStringList{"src", "src\\deep", "src\\deep\\c.pas", "src\\a.pas", "top.pas"};
    QTest::newRow("letter case") << "README" << QStringList{"doc", "doc\\readme.txt"};
    QTest::newRow("wildcard on the name") << "*.C" << QStringList{"src", "src\\b.c"};
    QTest::newRow("wildcard on the path")
        << "src/*" << QStringList{"src", "src\\deep", "src\\deep\\c.pas", "src\\a.pas", "src\\b.c"};
    QTest::newRow("one character") << "?.pas" << QStringList{"src", "src\\deep", "src\\deep\\c.pas", "src\\a.pas"};
    QTest::newRow("folder in the path") << "deep" << QStringList{"src", "src\\deep", "src\\deep\\c.pas"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestRestoreFilter::narrowsAsTheUserTypes() {
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    TProject data;
    TRestoreDialog dialog(nullptr, *data.pbf, 0);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(dialog.edtFilter->isVisible());
    dialog.edtFilter->setFocus();
    QTest::keyClicks(dialog.edtFilter, typed);
    // Every folder shown is open, so every match is in sight.
    QCOMPARE(ShownRows(dialog), rows);
    QCOMPARE(
        dialog.Model()->Tree().ShownFileCount(),
        static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const QString& r) { return r.contains('.'); })));
}

void TestRestoreFilter::ticksApplyToWhatIsShownAndSurviveClearing() {
    TProject data;
    TRestoreDialog dialog(nullptr, *data.pbf, 0);
    dialog.show();
    TRestoreTreeModel& model = *dialog.Model();
    // Before filtering: doc open by the user, readme ticked.
    dialog.tvFiles->expand(model.IndexOf(NodeOf(model, "doc")));
    SetTick(model, "doc\\readme.txt", true);

    QTest::keyClicks(dialog.edtFilter, "pas");
    QCOMPARE(State(model, ""), TCheckState::Unchecked); // readme is hidden: nothing shown is ticked
    SetTick(model, "", true);
    for (const char* path : {"", "src", "src\\deep", "src\\deep\\c.pas", "src\\a.pas", "top.pas"})
        QCOMPARE(State(model, path), TCheckState::Checked);
    SetTick(model, "src\\deep\\c.pas", false);
    QCOMPARE(State(model, "src\\deep"), TCheckState::Unchecked);
    QCOMPARE(State(model, "src"), TCheckState::Mixed);
    QCOMPARE(State(model, ""), TCheckState::Mixed);
    QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

    // Narrowed further, then emptied.
    QTest::keyClicks(dialog.edtFilter, "x");
    QCOMPARE(ShownRows(dialog), QStringList{});
    dialog.edtFilter->clear();
    QCOMPARE(ShownRows(dialog), (QStringList{"src", "(closed)", "src\\deep", "(closed)", "src\\deep\\c.pas",
                                             "src\\a.pas", "src\\b.c", "doc", "doc\\readme.txt", "top.pas"}));
    QCOMPARE(State(model, "doc\\readme.txt"), TCheckState::Checked);
    QCOMPARE(State(model, "src\\a.pas"), TCheckState::Checked);
    QCOMPARE(State(model, "top.pas"), TCheckState::Checked);
    QCOMPARE(State(model, "src\\deep\\c.pas"), TCheckState::Unchecked);
    QCOMPARE(State(model, "src\\b.c"), TCheckState::Unchecked);
    QCOMPARE(State(model, "src"), TCheckState::Mixed);
    QCOMPARE(State(model, "doc"), TCheckState::Checked);
    QCOMPARE(State(model, ""), TCheckState::Mixed);
}

void TestRestoreFilter::restoreTakesTheTickedFilesShown() {
    TProject data;
    TRestoreDialog dialog(nullptr, *data.pbf, 0);
    dialog.show();
    TRestoreTreeModel& model = *dialog.Model();
    SetTick(model, "doc\\readme.txt", true);
    QTest::keyClicks(dialog.edtFilter, "*.pas");
    test::TBoxAnswers boxes;
    dialog.btnRestore->click();
    QCOMPARE(boxes.Single().Text, QString("No files selected!"));

    SetTick(model, "", true);
    const QString target = data.project.Root() + "/out";
    dialog.edtRestoreFolder->setText(target);
    boxes.Clear();
    dialog.btnRestore->click();
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(dialog.FileCount(), 3);
    for (const char* written : {"src/a.pas", "src/deep/c.pas", "top.pas"})
        QVERIFY2(QFileInfo::exists(target + "/" + written), written);
    QVERIFY(!QFileInfo::exists(target + "/doc"));
    QVERIFY(!QFileInfo::exists(target + "/src/b.c"));
    QVERIFY(dialog.edtFilter->isEnabled());
    // The hidden file keeps its tick for a later run.
    dialog.edtFilter->clear();
    QCOMPARE(State(model, "doc\\readme.txt"), TCheckState::Checked);
    QCOMPARE(State(model, "src\\a.pas"), TCheckState::Unchecked);
}

QTEST_MAIN(TestRestoreFilter)
#include "test_restore_filter.moc"
