// Two real starts of the built program: the second hands "/backup" and an archive to the first
// and ends; the first attaches, selects and backs the archive up, and saves it all at the end.
#include "archive/pbf.h"
#include "tests/gui/gui_test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

using namespace vk;

class TestTwoProcess : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverBackup();

private:
    QProcessEnvironment Environment(const QString& runtime) const;
};

QProcessEnvironment TestTwoProcess::Environment(const QString& runtime) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_LOGGING_RULES", "qt.qpa.*=false");
    return env;
}

void TestTwoProcess::secondStartHandsOverBackup() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy of the program in a folder of its own keeps its configuration there.
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    const QString program = dir.filePath("bin/vorkeep");
    QVERIFY(QFile::copy(VORKEEP_APP_PATH, program));
    const QString archive = test::MakeSampleArchive(dir.path(), "handed", 1);
    QFile changed(dir.filePath("handed-src/new.txt"));
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write("new file\n");
    changed.close();

    QProcess first;
    first.setProcessEnvironment(Environment(runtime));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    const QString socket = runtime + QString("/__VORKEEP_2__-%1.socket").arg(getuid());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 15000);

    QProcess second;
    second.setProcessEnvironment(Environment(runtime));
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(program, {"/backup", archive});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The first instance holds the archive; a reader sees the new restore point beside it.
    {
        TPBF pbf(archive.toStdString());
        pbf.Open(true);
        QVERIFY(pbf.IsOpen());
        QCOMPARE(pbf.PointCount(), 2);
        QCOMPARE(pbf.PointDescription(1), std::string("Auto backup!"));
        TPBF writer(archive.toStdString());
        QCOMPARE(int(writer.Open()), int(TOpenResult::Failed)); // still attached in the first instance
    }

    // Ending the session closes the window, which saves the tree with the archive selected.
    first.terminate();
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QFile config(dir.filePath("bin/Vorkeep.config"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    QVERIFY2(text.contains("<ProjectFile Selected=\"-1\">" + archive.toUtf8() + "</ProjectFile>"), text.constData());
}

VK_GUI_TEST_MAIN(TestTwoProcess)
#include "test_two_process.moc"
