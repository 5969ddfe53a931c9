// Parameters: the own command line and handoffs from later starts, the unattended backup, the
// guard on the project it works on, and the local-socket protocol between two instances.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "app/single_instance.h"
#include "archive/pbf.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace vk;

namespace {

// Default values stand for an archive that could not be opened as well as for one without points,
// so a Count of 0 does not tell the two apart.
struct TPoints {
    int Count = 0;
    std::string LastDescription;
    std::string LastVersion;
};

// Opens the file through a TPBF of its own instead of asking the window's project object, so the
// tests compare what has reached the disk.
TPoints ReadPoints(const QString& archive) {
    TPBF pbf(archive.toStdString());
    // A result other than Ok is tolerated as long as the archive ended up open; only when it is
    // not open does the caller get the empty TPoints.
    if (pbf.Open(true) != TOpenResult::Ok && !pbf.IsOpen())
        return {};
    // Points are numbered from 0 with the newest last, so with two points the texts come from
    // index 1. An empty archive has no such index, hence the check below.
    TPoints points{pbf.PointCount(), {}, {}};
    if (points.Count > 0) {
        points.LastDescription = pbf.PointDescription(points.Count - 1);
        points.LastVersion = pbf.PointVersionText(points.Count - 1);
    }
    return points;
}

// Changes a project's source folder after its archive was made. The folder must exist, because
// QFile creates the file but no directories.
void Touch(const QString& folder) {
    QFile file(folder + "/changed.txt");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("more\n");
}

// Group nodes are in the tree too and are left out, so a project inside a group still counts as
// one.
int ProjectCount(TMainWindow& window) {
    int count = 0;
    for (TProjectNode* node : test::ProjectTree(window)->AllNodes())
        count += node->IsProject() ? 1 : 0;
    return count;
}

// Makes the same two kinds of call that the server's signals stand for, the count first and then
// the parameters in order, but without a socket. Unless a dialog holds the parameters back, the
// backup is finished on return, which is why tests read the archive right afterwards.
void Handoff(TMainWindow& window, const QStringList& parameters) {
    window.HandoffStarted(static_cast<int>(parameters.size()));
    for (const QString& parameter : parameters)
        window.HandoffParameter(parameter);
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. As the class is declared in a .cpp file, the .moc include at the end is needed.
class TestHandoff : public QObject {
    Q_OBJECT
private slots:
    void switchAppliesToFollowingFilesOnly();
    void parameterForms_data();
    void parameterForms();
    void existingProjectIsBackedUpNotAddedAgain();
    void archiveIsNamedExactly_data();
    void archiveIsNamedExactly();
    void firstAutoBackupIsVersionZero();
    void missingFolderStopsAutoBackup();
    void emptyHandoffRestoresHiddenWindow();
    void newHandoffReplacesPendingOne();
    void parametersWaitForGuardedDialog();
    void backgroundGuard();
    void unattendedBackupKeepsWindowResponsive();
    void socketDeliversInOrderOneAtATime();
    void noRunningInstance();
};

// Both source folders have changed, so a lack of changes cannot explain why a keeps its single
// point: it stands before the switch and is only attached, while b stands after it and gains a
// point.
void TestHandoff::switchAppliesToFollowingFilesOnly() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    const QString b = fixture.Archive("b", 1);
    Touch(fixture.Path("a-src"));
    Touch(fixture.Path("b-src"));
    TMainWindow& window = fixture.Open({a, "/backup", b});
    QCOMPARE(ProjectCount(window), 2);
    QCOMPARE(ReadPoints(a).Count, 1);
    const TPoints points = ReadPoints(b);
    QCOMPARE(points.Count, 2);
    QCOMPARE(points.LastDescription, std::string("Auto backup!"));
    QCOMPARE(points.LastVersion, std::string("1.0.0.0")); // the newest version again
    QCOMPARE(window.State().Current()->FileName(), b.toStdString());
    // The backup has already ended when Open returns, so no project is left marked as running.
    QCOMPARE(window.State().Background(), nullptr);
    QVERIFY(window.State().Parameters().isEmpty());
    QCOMPARE(test::PointList(window)->model()->rowCount(), 2); // the list was refreshed
}

void TestHandoff::parameterForms_data() {
    QTest::addColumn<QStringList>("parameters"); // "@" stands for the temporary folder
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("points"); // of the archive named in the parameters
    // The archive is still attached although the switch is not recognised: one project, and its
    // point count stays at 1.
    QTest::newRow("switch in capitals is no switch") << QStringList{"/BACKUP", "@/a.pbf"} << 1 << 1;
    // No project comes of this row, so the expected point is that of the untouched a.pbf.
    QTest::newRow("missing file, no backup") << QStringList{"/backup", "@/missing.pbf"} << 0 << 1;
    QTest::newRow("dot in a folder is no extension") << QStringList{"/backup", "@/d.pbf/readme"} << 0 << 1;
    QTest::newRow("extension in capitals") << QStringList{"/backup", "@/A.PBF"} << 1 << 2;
    // Unknown words between the switch and the archive do not cancel the switch, so a.pbf goes
    // from one point to two.
    QTest::newRow("other parameters skipped") << QStringList{"-x", "/backup", "notes.txt", "@/a.pbf"} << 1 << 2;
}

void TestHandoff::parameterForms() {
    QFETCH(QStringList, parameters);
    QFETCH(int, projects);
    QFETCH(int, points);
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    Touch(fixture.Path("a-src"));
    // Needs a file system that tells letter case apart: QFile::copy does not overwrite, so it
    // would fail if A.PBF and a.pbf were the same file.
    QVERIFY(QFile::copy(a, fixture.Path("A.PBF")));
    QDir().mkpath(fixture.Path("d.pbf"));
    // The content is a real archive, so only its name can be the reason for it not being attached.
    QFile::copy(a, fixture.Path("d.pbf/readme"));
    // The rows are built before the fixture exists, so its folder can only be filled in here.
    for (QString& parameter : parameters)
        parameter.replace("@", fixture.Path(""));
    TMainWindow& window = fixture.Open(parameters);
    QCOMPARE(ProjectCount(window), projects);
    // A.PBF is a separate copy, so its row must count the points there and not in a.pbf.
    const QString named = parameters.last().endsWith("A.PBF") ? fixture.Path("A.PBF") : a;
    QCOMPARE(ReadPoints(named).Count, points);
}

void TestHandoff::existingProjectIsBackedUpNotAddedAgain() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    Touch(fixture.Path("a-src"));
    TMainWindow& window = fixture.Open();
    window.AttachProjectBackupFile(window.AddGroupNode(nullptr, "G"), a);
    Handoff(window, {"/backup", a});
    QCOMPARE(ProjectCount(window), 1);
    QCOMPARE(ReadPoints(a).Count, 2);
    // The node selected afterwards is the one already inside the group, so the handoff found it in
    // place and did not move it.
    QCOMPARE(window.SelectedNode()->parent()->text(0), QString("G"));
}

void TestHandoff::archiveIsNamedExactly_data() {
    QTest::addColumn<QString>("named"); // below the temporary folder
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("deltaPoints");
    QTest::addColumn<int>("upperPoints"); // of DELTA.pbf, another archive
    // DELTA.pbf is attached as a second project and gets the new point (1 to 2), while delta.pbf
    // keeps its one.
    QTest::newRow("other letter case is another file") << "DELTA.pbf" << 2 << 1 << 2;
    // The link leads to the project already attached, so the count stays at 1 and delta.pbf itself
    // goes from one point to two.
    QTest::newRow("symbolic link to the attached one") << "link.pbf" << 1 << 2 << 1;
    QTest::newRow("path with dot-dot") << "sub/../delta.pbf" << 1 << 2 << 1;
}

void TestHandoff::archiveIsNamedExactly() {
    QFETCH(QString, named);
    QFETCH(int, projects);
    QFETCH(int, deltaPoints);
    QFETCH(int, upperPoints);
    test::TMainFixture fixture;
    const QString delta = fixture.Archive("delta", 1);
    Touch(fixture.Path("delta-src"));
    QVERIFY(QFile::copy(delta, fixture.Path("DELTA.pbf")));
    QVERIFY(QFile::link(delta, fixture.Path("link.pbf")));
    // The folder has to exist, or the file system could not resolve sub/../delta.pbf.
    QVERIFY(QDir().mkpath(fixture.Path("sub")));
    TMainWindow& window = fixture.Open();
    window.AttachProjectBackupFile(nullptr, delta);
    test::TBoxAnswers boxes;
    Handoff(window, {"/backup", fixture.Path(named)});
    QCOMPARE(ProjectCount(window), projects);
    QCOMPARE(ReadPoints(delta).Count, deltaPoints);
    QCOMPARE(ReadPoints(fixture.Path("DELTA.pbf")).Count, upperPoints);
    QVERIFY(boxes.Calls().isEmpty());
}

void TestHandoff::firstAutoBackupIsVersionZero() {
    test::TMainFixture fixture;
    const QString empty = fixture.Archive("empty", 0);
    fixture.Open({"/backup", empty});
    const TPoints points = ReadPoints(empty);
    QCOMPARE(points.Count, 1);
    QCOMPARE(points.LastVersion, std::string("0.0.0.0"));
    QCOMPARE(points.LastDescription, std::string("Auto backup!"));
}

void TestHandoff::missingFolderStopsAutoBackup() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    QVERIFY(QDir(fixture.Path("a-src")).removeRecursively());
    // Must exist before Open, which already works through the parameters and raises the box.
    test::TBoxAnswers boxes;
    TMainWindow& window = fixture.Open({"/backup", a});
    // The project is attached all the same; only the backup is dropped, so the archive keeps its
    // one point.
    QCOMPARE(ProjectCount(window), 1);
    QCOMPARE(boxes.Single().Caption, QString("Error!"));
    QCOMPARE(boxes.Single().Text, QString("The project folder not exists. Please choose the project folder in the "
                                          "project properties window."));
    QCOMPARE(ReadPoints(a).Count, 1);
}

void TestHandoff::emptyHandoffRestoresHiddenWindow() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    QVERIFY(!window.isVisible());
    // With a count of 0 no parameter will follow, so this call alone has to bring the window back.
    window.HandoffStarted(0);
    QVERIFY(window.isVisible());
    QVERIFY(!test::Child<QSystemTrayIcon>(&window, "trayIcon")->isVisible());
    // Minimised to the task bar, it comes back as well.
    window.showMinimized();
    QVERIFY(window.isMinimized());
    window.HandoffStarted(0);
    QVERIFY(!window.isMinimized());
}

void TestHandoff::newHandoffReplacesPendingOne() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    const QString b = fixture.Archive("b", 1);
    TMainWindow& window = fixture.Open();
    // Two parameters are announced but only one arrives, so the list stays incomplete and nothing
    // is carried out yet. The next HandoffStarted drops it, which is why a never becomes a
    // project.
    window.HandoffStarted(2);
    window.HandoffParameter(a);
    Handoff(window, {b});
    window.HandoffParameter("ignored: the list is full");
    QCOMPARE(ProjectCount(window), 1);
    QCOMPARE(window.State().Current()->FileName(), b.toStdString());
}

void TestHandoff::parametersWaitForGuardedDialog() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    const QString b = fixture.Archive("b", 1);
    Touch(fixture.Path("b-src"));
    // Stays at -1 if the dialog callback never runs, so the comparison below also proves that it
    // did.
    int projectsDuringDialog = -1;
    TProjectDialogs dialogs;
    dialogs.Backup = [&](QWidget*, TPBF&) {
        // A later start hands over while the dialog is open.
        Handoff(fixture.Window(), {"/backup", b});
        // Still 1, because b was handed over completely but is held until the dialog closes. Once
        // trigger() returns, b is attached and backed up, giving two projects.
        projectsDuringDialog = ProjectCount(fixture.Window());
    };
    TMainWindow& window = fixture.Open({a}, dialogs);
    window.show(); // showing applies the selection to the commands
    test::Action(&window, "aBackup")->trigger();
    QCOMPARE(projectsDuringDialog, 1);
    QCOMPARE(ProjectCount(window), 2);
    QCOMPARE(ReadPoints(b).Count, 2);
    QVERIFY(!window.State().ParametersHeld());
}

// While the unattended backup runs, its project refuses the guarded commands; others work.
void TestHandoff::backgroundGuard() {
    // The checks run inside the backup: a timer callback is queued first and fires when the
    // backup, started by Handoff, lets events through. The replaced dialogs only write down their
    // names, so otherDialogs shows which commands got past the guard.
    test::TMainFixture fixture;
    const QString busy = fixture.Archive("busy", 2);
    const QString other = fixture.Archive("other", 2);
    Touch(fixture.Path("busy-src"));
    QStringList otherDialogs;
    TProjectDialogs dialogs;
    dialogs.Backup = [&](QWidget*, TPBF& pbf) {
        otherDialogs << "Backup " + QString::fromStdString(pbf.ProjectName());
    };
    dialogs.ToDoList = [&](QWidget*, TPBF&) { otherDialogs << "ToDo"; };
    dialogs.Properties = [&](QWidget*, TPBF&) {
        otherDialogs << "Properties";
        return false;
    };
    dialogs.Restore = [&](QWidget*, TPBF&, int, std::shared_ptr<const TEffectiveList>&) { otherDialogs << "Restore"; };
    TMainWindow& window = fixture.Open({}, dialogs);
    TProjectNode* otherNode = window.AttachProjectBackupFile(nullptr, other);
    window.AttachProjectBackupFile(nullptr, busy);

    test::TBoxAnswers boxes;
    bool ran = false;
    int warnings = 0;
    QTimer::singleShot(0, &window, [&] {
        ran = true;
        QVERIFY(window.State().Background());
        QCOMPARE(window.SelectedNode()->PBF(), window.State().Background());
        // The point commands need a selected point; without one they might do nothing and the
        // guard would not be tested.
        test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(0, 0));
        for (const char* name : {"aBackup", "aToDoList", "aShrink", "aProjectProperties", "aRPOpen", "aProjectDetach",
                                 "aRPDelete", "aRPDeleteAll", "aExportHistory"}) {
            QAction* command = test::Action(&window, name);
            command->setEnabled(true); // Shrink is offered only with slack; the guard must hold anyway
            command->trigger();
        }
        // Taken before the commands on the other project, so that it counts only the boxes of the
        // nine refused ones.
        warnings = static_cast<int>(boxes.Calls().size());
        for (const TBoxCall& call : boxes.Calls()) {
            QCOMPARE(call.Kind, TBoxKind::Warning);
            QCOMPARE(call.Text, QString("This project is currently running background. \r\nYou cann't do anithing "
                                        "with it until job ends!"));
        }
        // The same commands on another project work.
        test::ProjectTree(window)->SelectNode(otherNode);
        for (const char* name : {"aBackup", "aToDoList", "aProjectProperties"})
            test::Action(&window, name)->trigger();
        // The list now shows the other project's points, so a row has to be chosen again before
        // aRPOpen.
        test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(0, 0));
        test::Action(&window, "aRPOpen")->trigger();
    });
    Handoff(window, {"/backup", busy});
    // A failed check inside the callback only leaves the callback, and if it never fired nothing
    // was checked at all; this makes sure that it ran.
    QVERIFY(ran);
    QCOMPARE(warnings, 9);
    // The name in "Backup other" shows that the dialog opened for the free project; a command let
    // through for busy would have added an entry before it.
    QCOMPARE(otherDialogs, QStringList({"Backup other", "ToDo", "Properties", "Restore"}));
    // The two points from the start plus the unattended one: the refused delete commands removed
    // nothing.
    QCOMPARE(ReadPoints(busy).Count, 3);
    QCOMPARE(ProjectCount(window), 2);
    QCOMPARE(window.State().Background(), nullptr);
}

// The backup runs on the window's thread; its progress object lets timers and painting through
// all along. The longest pause is printed for the record.
void TestHandoff::unattendedBackupKeepsWindowResponsive() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("big", 0);
    // Twelve files of 1 MiB each give the backup enough work for the timer to fire in between.
    for (int i = 0; i < 12; ++i) {
        QFile file(fixture.Path(QString("big-src/data%1.bin").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        // The remainder is taken before the exclusive or. For i = 0, j = 32: 253408 % 251 is 149,
        // and 149 ^ 1 gives 148. Large products wrap, which is well defined for unsigned, and i
        // shifts the sequence so that the files differ.
        for (int j = 0; j < block.size(); ++j)
            block[j] = static_cast<char>((unsigned(j) * 7919u + unsigned(i) * 104729u) % 251u ^ (unsigned(j) >> 5));
        file.write(block);
    }
    TMainWindow& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // restart() returns the milliseconds since the previous tick and begins the next interval,
        // so the maximum is the longest gap between ticks.
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    timer.start(10);
    QElapsedTimer took;
    took.start();
    // Blocks until the backup is done. No other event loop runs between starting and stopping the
    // timer, so ticks can only come from events processed in here.
    Handoff(window, {"/backup", archive});
    const qint64 elapsed = took.elapsed();
    timer.stop();
    QCOMPARE(ReadPoints(archive).Count, 1);
    QVERIFY2(ticks > 0, "no event was processed during the backup");
    qInfo("backup took %lld ms, %d timer ticks, longest pause %lld ms", elapsed, ticks, longestPause);
}

// Two senders: the second is served while the first one's last parameter is still being
// processed, and each sender's parameters arrive in order.
void TestHandoff::socketDeliversInOrderOneAtATime() {
    test::PrepareEnvironment();
    THandoffServer server;
    QVERIFY(server.Listen());
    QStringList received;
    bool nestedServed = false;
    // Written by the sender threads and read by the test's thread, hence atomic.
    std::atomic<bool> firstDone{false}, secondDone{false};
    // Declared outside the slot that starts it, so the thread outlives that slot and can be joined
    // at the end.
    std::thread second;
    QObject::connect(&server, &THandoffServer::handoffStart,
                     [&](int count) { received << QString("start %1").arg(count); });
    QObject::connect(&server, &THandoffServer::handoffParam, [&](const QString& parameter) {
        received << parameter;
        if (parameter == "b.pbf") {
            // Like an unattended backup: keep processing events until the second sender got in.
            second = std::thread([&] { secondDone = SendHandoff({"c.pbf"}); });
            QElapsedTimer waited;
            waited.start();
            // The server lives in this thread, so the second sender is served only if events are
            // processed here, inside the slot for b.pbf. The limit of 10 seconds ends the wait
            // before the outer one of 15 gives up.
            while (!received.contains("c.pbf") && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            nestedServed = received.contains("c.pbf");
        }
    });
    std::thread first([&] { firstDone = SendHandoff({"a.pbf", "/backup", "b.pbf"}); });
    // Waits by processing events, which the server needs to answer the senders. Joining first
    // would block the very thread they are waiting for.
    QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone, 15000);
    first.join();
    // The second thread exists only if b.pbf arrived.
    if (second.joinable())
        second.join();
    // The list below would look the same if c.pbf had come only after the slot for b.pbf returned;
    // this flag tells the two apart.
    QVERIFY(nestedServed);
    QCOMPARE(received, QStringList({"start 3", "a.pbf", "/backup", "b.pbf", "start 1", "c.pbf"}));
}

void TestHandoff::noRunningInstance() {
    test::PrepareEnvironment();
    // Clears away a socket left behind under this name, so that nothing can answer and SendHandoff
    // has to report failure.
    QLocalServer::removeServer(InstanceSocketName());
    QElapsedTimer took;
    took.start();
    QVERIFY(!SendHandoff({"a.pbf"}, 300));
}

VK_GUI_TEST_MAIN(TestHandoff)
#include "test_handoff.moc"
