// The main window's state without a window: which archive is busy, and when parameters handed
// over by later starts are taken up.
#include "app/window_state.h"
#include "archive/pbf.h"
#include "tests/gui/gui_test_util.h"

using namespace vk;

class TestWindowState : public QObject {
    Q_OBJECT
private slots:
    void busyArchives();
    void commandsHoldParameters();
    void handoffFillsAnnouncedList_data();
    void handoffFillsAnnouncedList();
};

// A command or the unattended backup makes its archive busy for the others; a nested command
// gives the outer one's archive back when it ends.
void TestWindowState::busyArchives() {
    TPBF a("a.pbf"), b("b.pbf");
    TWindowState state;
    QVERIFY(!state.IsBusy(nullptr));
    QVERIFY(!state.IsBusy(&a));
    {
        TWindowState::TBackgroundScope background(state, &b);
        QCOMPARE(state.Background(), &b);
        QVERIFY(state.IsBusy(&b));
        QVERIFY(!state.IsBusy(&a));
        {
            TWindowState::TCommandScope command(state, &a);
            QVERIFY(state.IsBusy(&a));
            {
                TWindowState::TCommandScope nested(state, nullptr);
                QVERIFY(!state.IsBusy(&a));
            }
            QVERIFY(state.IsBusy(&a));
            QVERIFY(state.IsBusy(&b));
        }
        QVERIFY(!state.IsBusy(&a));
    }
    QCOMPARE(state.Background(), nullptr);
    QVERIFY(!state.IsBusy(&b));
}

// Parameters wait while any command runs, nested ones included, and while a walk over an
// earlier list is under way.
void TestWindowState::commandsHoldParameters() {
    TPBF a("a.pbf");
    TWindowState state;
    state.SetParameters({"a.pbf"});
    QVERIFY(state.MayTakeParameters());
    {
        TWindowState::TCommandScope outer(state, &a);
        {
            TWindowState::TCommandScope inner(state, nullptr);
            QVERIFY(state.ParametersHeld());
        }
        QVERIFY(state.ParametersHeld());
        QVERIFY(!state.MayTakeParameters());
    }
    QVERIFY(!state.ParametersHeld());
    {
        TWindowState::TTakingScope taking(state);
        QVERIFY(!state.MayTakeParameters());
        QVERIFY(state.ParametersReady()); // the walk itself goes on taking lists
    }
    QVERIFY(state.MayTakeParameters());
    QCOMPARE(state.TakeParameters(), QStringList({"a.pbf"}));
    QVERIFY(!state.ParametersReady());
}

void TestWindowState::handoffFillsAnnouncedList_data() {
    QTest::addColumn<QStringList>("steps"); // "start N" announces, anything else is a parameter
    QTest::addColumn<QStringList>("taken"); // what is taken once the steps are done
    QTest::addColumn<int>("completeAt");    // the step that completed the list, -1 for none
    QTest::newRow("complete list") << QStringList{"start 2", "a.pbf", "/backup"} << QStringList{"a.pbf", "/backup"}
                                   << 2;
    QTest::newRow("one beyond the count is ignored")
        << QStringList{"start 1", "a.pbf", "b.pbf"} << QStringList{"a.pbf"} << 1;
    QTest::newRow("new start drops a pending list")
        << QStringList{"start 2", "a.pbf", "start 1", "b.pbf"} << QStringList{"b.pbf"} << 3;
    QTest::newRow("incomplete list waits") << QStringList{"start 2", "a.pbf"} << QStringList{} << -1;
    QTest::newRow("empty handoff takes nothing") << QStringList{"start 0"} << QStringList{} << -1;
}

void TestWindowState::handoffFillsAnnouncedList() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, taken);
    QFETCH(int, completeAt);
    TWindowState state;
    int completedAt = -1;
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i].startsWith("start "))
            state.ExpectParameters(steps[i].mid(6).toInt());
        else if (state.AddParameter(steps[i]))
            completedAt = i;
    }
    QCOMPARE(completedAt, completeAt);
    QCOMPARE(state.MayTakeParameters(), !taken.isEmpty());
    if (!taken.isEmpty())
        QCOMPARE(state.TakeParameters(), taken);
    QVERIFY(!state.MayTakeParameters());
}

VK_GUI_TEST_MAIN(TestWindowState)
#include "test_window_state.moc"
