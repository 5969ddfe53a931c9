/*
 * Lets GUI tests run without a user: recorders catch message boxes and shell calls through
 * installed handlers, a timer reaches modal dialogs from within their own event loop, and the
 * remaining helpers build sample archives and main windows. WhenModalShown has to be called before
 * the code that opens the dialog, because that code blocks until the dialog closes.
 * PrepareEnvironment must run before the QApplication is made, since Qt reads the platform setting
 * then.
 */
#include "tests/gui/gui_test_util.h"

#include "app/project_tree.h"
#include "archive/pbf.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace vk::test {

TBoxAnswers::TBoxAnswers() {
    SetBoxHandler([this](const TBoxCall& call) {
        FCalls.append(call);
        // Other kinds of box are recorded but take nothing from the queue, so an info box between
        // two questions does not shift the answers.
        if (call.Kind != TBoxKind::Question && call.Kind != TBoxKind::WarningQuestion)
            return false;
        return FAnswers.isEmpty() ? false : FAnswers.takeFirst();
    });
}

TBoxAnswers::~TBoxAnswers() {
    // The handler holds a pointer to this object and must go with it. An empty one is set, not the
    // previous one, so two recorders must not overlap.
    SetBoxHandler({});
}

TBoxCall TBoxAnswers::Single() const {
    if (FCalls.size() != 1) {
        QString all;
        for (const TBoxCall& call : FCalls)
            all += call.Caption + ": " + call.Text + "\n";
        // QVERIFY would expand to a bare return, which a function with a result cannot have, so
        // the failure is reported by hand and an empty box is returned.
        QTest::qFail(qPrintable(QString("expected one message box, got %1\n%2").arg(FCalls.size()).arg(all)), __FILE__,
                     __LINE__);
        return {};
    }
    return FCalls.first();
}

TShellRecorder::TShellRecorder() {
    SetShellOpenHandler([this](const QString& fileName, const QString& verb) { FCalls.append({fileName, verb}); });
}

TShellRecorder::~TShellRecorder() {
    SetShellOpenHandler({});
}

void WhenModalShown(std::function<void(QDialog*)> action) {
    auto* timer = new QTimer(qApp);
    auto* waited = new QElapsedTimer();
    waited->start();
    // A zero interval makes the timer fire in whichever event loop is running, including the one a
    // modal dialog starts for itself.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action]() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (waited->elapsed() > 5000) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                qWarning("no modal dialog was shown");
            }
            return;
        }
        // Stopped before the action runs: an action that processes events, or opens a further
        // dialog, would otherwise be entered again by the same timer. deleteLater is used because
        // this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        delete waited;
        action(dialog);
    });
    timer->start();
}

namespace {

void WriteText(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

} // namespace

QString MakeSampleArchive(const QString& dir, const QString& name, int points, bool compareByHash) {
    const QString folder = dir + "/" + name + "-src";
    QDir().mkpath(folder + "/src");
    WriteText(folder + "/readme.txt", "Sample project " + name.toUtf8() + "\n");
    WriteText(folder + "/src/main.c", "int main(void) { return 0; }\n");
    const QString archive = dir + "/" + name + ".pbf";
    TPBF pbf(archive.toStdString());
    pbf.CreateNew(name.toStdString(), "Sample project", folder.toStdString() + "/", "", "", compareByHash,
                  kCompressionZlib);
    if (pbf.Open() != TOpenResult::Ok)
        qFatal("sample archive does not open");
    // Point i is made after main.c is rewritten to return i, and has major 1 and build i: three
    // points get builds 0, 1 and 2. With no points the archive is still created, opened and
    // closed.
    for (int i = 0; i < points; ++i) {
        WriteText(folder + "/src/main.c", QByteArray("int main(void) { return ") + QByteArray::number(i) + "; }\n");
        TVersion version;
        version.Major = 1;
        version.Build = static_cast<std::uint16_t>(i);
        pbf.Backup(version, "Point " + std::to_string(i), true);
    }
    pbf.Close();
    return archive;
}

TMainFixture::TMainFixture() {
    QVERIFY(FDir.isValid());
}

TMainWindow& TMainFixture::Open(const QStringList& arguments, const TProjectDialogs& dialogs) {
    // Assigning the new window alone would build it while the old one still lived, with both on
    // the same configuration file.
    FWindow.reset();
    TMainWindowSetup setup;
    setup.ConfigFile = ConfigFile();
    setup.Arguments = arguments;
    setup.Dialogs = dialogs;
    FWindow = std::make_unique<TMainWindow>(setup);
    return *FWindow;
}

QAction* Action(QWidget* window, const char* name) {
    auto* action = window->findChild<QAction*>(name);
    if (!action)
        qFatal("no action %s", name);
    return action;
}

TProjectTree* ProjectTree(TMainWindow& window) {
    return Child<TProjectTree>(&window, "projectTree");
}

QTableView* PointList(TMainWindow& window) {
    return Child<QTableView>(&window, "restorePointList");
}

void PrepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of our own, so the instance lock and socket of a test never meet those of
    // a running Vorkeep or of another test.
    static QTemporaryDir runtime(QDir::tempPath() + "/vorkeep-test-runtime-XXXXXX");
    // The folder is static, so it lasts until the process ends. Mode 0700 is what Qt expects of a
    // runtime folder.
    if (runtime.isValid() && qgetenv("XDG_RUNTIME_DIR") != runtime.path().toUtf8()) {
        chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
}

} // namespace vk::test
