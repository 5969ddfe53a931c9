// The file history viewer: its rows and first selection, enabling, highlighters, comparisons and
// their colours, search, copy, save, the HTML and RTF exports read back by other programs, and a
// printout to PDF.
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "dialogs/view/file_history_viewer.h"
#include "dialogs/view/view_export.h"
#include "qtcommon/file_dialogs.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <sys/stat.h>

using namespace vk;

// Opens the file history viewer on small archives built for each test and checks its rows,
// buttons, text, marks and exports. THistory gives a file with three versions, TOnePoint a single
// one, and TViewer shows the window and selects rows, which decides what the text area and the
// buttons offer. Exports and printouts are judged by outside programs started through Run, so
// python3, unrtf, pdftotext and pdfinfo must be installed for those tests. The archive is declared
// before the viewer that reads from it, so it is destroyed after it.
class TestFileView : public QObject {
    Q_OBJECT
private slots:
    void rowsAndFirstSelection_data();
    void rowsAndFirstSelection();
    void enablingTable();
    void lexerByExtension_data();
    void lexerByExtension();
    void comparisonMarksAndColours();
    void compareWithCurrentFile();
    void onlyLineEndingsDiffer();
    void search();
    void copy();
    void saveAs();
    void exportsReadBack();
    void printToPdf();
    void printWithoutPrinter();
    void keyboardAndScrolling();
    void restoreDialogOpensTheViewer();
    void linkShowsItsTarget();
    void screenshot();
};

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A project whose file src/a.pas is stored in restore points 0, 3 and 5 (other.txt changes in
// the points between).
struct THistory {
    THistory() {
        pbf = project.Create();
        // other.txt gets new text for each point, so each backup has something to write even when
        // a.pas stays as it was. Dates rise by 1000 seconds per point, which lets a row's date
        // identify its version.
        for (int point = 0; point < 6; ++point) {
            if (point == 0 || point == 3 || point == 5)
                project.Put("src/a.pas", Version(point), 1650000000 + point * 1000);
            project.Put("other.txt", QByteArray::number(point), 1650000000 + point * 1000);
            QCOMPARE(pbf->Backup({}, "", true).Result, TBackupResult::Written);
        }
    }
    static QByteArray Version(int point) {
        QByteArray text = "unit a;\ninterface\nconst\n";
        // One constant per version differs from its own number. With integer division, point 0
        // sets C1 to 0, point 3 sets C3 to 300 and point 5 sets C4 to 500; the other lines read
        // like "C2 = 2;". Tests below count on these line numbers.
        for (int line = 0; line < 8; ++line)
            text += "  C" + QByteArray::number(line) + " = " +
                    QByteArray::number(line == 2 * point / 3 + 1 ? point * 100 : line) + ";\n";
        return text + "implementation\nend.\n";
    }
    // Declared before pbf: members are destroyed in reverse order, so the archive closes before
    // the fixture with its folder goes.
    test::TProjectFixture project;
    std::unique_ptr<TPBF> pbf;
};

// One restore point holding one file.
struct TOnePoint {
    TOnePoint(const QString& name, const QByteArray& data) {
        // The file has to be in the folder before the backup runs, or the point would hold nothing
        // to view.
        project.Put(name, data);
        pbf = project.Create();
        pbf->Backup({}, "", true);
    }
    test::TProjectFixture project;
    std::unique_ptr<TPBF> pbf;
};

struct TViewer {
    // The viewer picks its first row from the point asked for. Events are processed after show()
    // so that layout and painting are done before a test looks.
    TViewer(TPBF& pbf, const std::string& name, int point) : view(nullptr, pbf, name, point) {
        view.show();
        QApplication::processEvents();
    }
    // The rows are added one at a time after clearing, so the viewer passes through the states
    // between: {0, 2} is first nothing, then row 0 alone, then both.
    void Select(std::initializer_list<int> rows) {
        view.lvFileList->clearSelection();
        for (int row : rows)
            view.lvFileList->topLevelItem(row)->setSelected(true);
    }
    QString Text() const { return view.edtVersionText->text(); }
    TFileHistoryViewer view;
};

QString Run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    // The message is returned in place of the output, so the comparison that fails later shows
    // which program was missing.
    if (!process.waitForStarted())
        return "cannot start " + program;
    process.write(input);
    // Ends the program's input; one that reads up to the end of its input would otherwise wait
    // until the timeout.
    process.closeWriteChannel();
    // Waits at most 30 seconds. Just the standard output is handed back; messages on the error
    // channel don't reach the caller.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// unrtf's configuration with a rule for characters beyond ASCII in text mode.
QString UnrtfConfig(const QString& folder) {
    // The configuration is copied into the given folder and changed there, so the installed one
    // stays as it is.
    const QString config = folder + "/unrtf";
    QDir().mkpath(config);
    for (const QString& name : QDir("/usr/share/unrtf").entryList(QDir::Files))
        QFile::copy("/usr/share/unrtf/" + name, config + "/" + name);
    QFile text(config + "/text.conf");
    if (!text.open(QIODevice::ReadOnly))
        return config;
    // The rule goes in front of the copied ones and makes unrtf write such a character as its
    // number between "&#" and ";", the form DecodeReferences reads.
    const QByteArray rules = "unisymbol_print\n\t&#%;\n" + text.readAll();
    text.close();
    // Reopened with Truncate because the old rules are already part of the new text and would
    // otherwise be overwritten in place.
    text.open(QIODevice::WriteOnly | QIODevice::Truncate);
    text.write(rules);
    return config;
}

// "&#1055;" references as characters (UTF-16 halves join up in a QString).
QString DecodeReferences(const QString& text) {
    QString out;
    const QRegularExpression reference("&#(\\d+);");
    // The end of the last reference handled. Text between two references is copied as it stands,
    // and without any reference the whole input comes back from the last line.
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        // Each number is taken as one UTF-16 unit. A character beyond 16 bits comes as two
        // references: 55357 and 56832 become the two halves of U+1F600.
        out += QChar(char16_t(m.captured(1).toUInt()));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

} // namespace

void TestFileView::rowsAndFirstSelection_data() {
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("row");
    QTest::newRow("the point asked for") << 3 << 1;
    // Point 4 holds no version of a.pas, so the viewer falls back to the one from point 3, which
    // is row 1.
    QTest::newRow("the newest older version") << 4 << 1;
    QTest::newRow("the first") << 0 << 0;
    QTest::newRow("the last") << 5 << 2;
}

void TestFileView::rowsAndFirstSelection() {
    QFETCH(int, point);
    QFETCH(int, row);
    THistory h;
    // The viewer takes the name in its stored form, with '\', although the fixture writes the file
    // with '/'.
    TViewer v(*h.pbf, "src\\a.pas", point);
    QTreeWidget* list = v.view.lvFileList;
    QCOMPARE(v.view.windowTitle(), QString("View file"));
    QCOMPARE(list->topLevelItemCount(), 3);
    const QStringList points{"0", "3", "5"};
    for (int r = 0; r < 3; ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QCOMPARE(item->text(0), QString("src\\a.pas"));
        QCOMPARE(item->text(3), points[r]);
        const int stored = points[r].toInt();
        // The date shown is the stored file's own, not that of the backup: 1650003000 for point 3.
        QCOMPARE(item->text(1),
                 QDateTime::fromSecsSinceEpoch(1650000000 + stored * 1000).toString("yyyy.MM.dd hh.mm.ss"));
        // The size in units of 1024 bytes with two decimals: version 0 has 124 bytes and shows as
        // "0.12 kb".
        QCOMPARE(item->text(2), QString::number(THistory::Version(stored).size() / 1024.0, 'f', 2) + " kb");
    }
    // Compared as a whole list, so a second selected row would fail too.
    QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(row)});
    QCOMPARE(v.Text(), QString::fromUtf8(THistory::Version(points[row].toInt())));
    // Without an active window there is no focus widget at all, which is accepted as well.
    QVERIFY(list->hasFocus() || !QApplication::focusWidget());
}

void TestFileView::enablingTable() {
    THistory h;
    TViewer v(*h.pbf, "src\\a.pas", 3);
    // One digit per button, in the order compare, compare with current, font, RTF, HTML, print,
    // save. Changing the order here changes the expected strings below.
    auto states = [&] {
        QString s;
        for (QToolButton* b : {v.view.sbCompare, v.view.sbCompareCurrent, v.view.sbFont, v.view.sbExportRTF,
                               v.view.sbHTML, v.view.sbPrint, v.view.sbSave})
            s += b->isEnabled() ? '1' : '0';
        return s;
    };
    v.Select({});
    // With no row selected, the font button alone works, and the text is a single blank.
    QCOMPARE(states(), QString("0010000"));
    QCOMPARE(v.Text(), QString(" "));
    v.Select({0});
    // A single row allows everything except comparing two versions.
    QCOMPARE(states(), QString("0111111"));
    v.Select({0, 2});
    // Two rows switch the two compare buttons over, and saving is off because there would be two
    // versions to choose from. The text stays blank until the comparison is started.
    QCOMPARE(states(), QString("1011110"));
    QCOMPARE(v.Text(), QString(" "));
    QCOMPARE(v.view.sbCompare->toolTip(), QString("Compare files from different restore points"));
    QCOMPARE(v.view.sbCompareCurrent->toolTip(), QString("Compare current project file with selected"));

    // The project file deleted since: looked at when the viewer is shown.
    QVERIFY(QFile::remove(h.project.Folder() + "/src/a.pas"));
    // A second viewer is needed: the first one looked for the project file when it was shown,
    // before the removal.
    TViewer gone(*h.pbf, "src\\a.pas", 3);
    for (auto rows : {std::initializer_list<int>{0}, {1}, {2}, {0, 1}}) {
        gone.Select(rows);
        QVERIFY(!gone.view.sbCompareCurrent->isEnabled());
    }
    QVERIFY(gone.view.sbSave->isEnabled() == false); // two rows selected last
}

void TestFileView::lexerByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lexer");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position"); // a character whose style is checked
    QTest::addColumn<int>("style");
    // An upper-case extension gets no lexer, so the choice depends on letter case.
    QTest::newRow("upper-case PAS") << "a.PAS"
                                    << "" << QByteArray("begin end;") << 0 << 0;
    QTest::newRow("no extension") << "makefile"
                                  << "" << QByteArray("all: x") << 0 << 0;
    // Position 2 is the "n" of "note". The positions in the rows for pascal, the two Basics and
    // the assembler also point at that letter, inside the comment.
    QTest::newRow("perl") << "x.perl"
                          << "perl" << QByteArray("# note\n") << 2 << 2;
    QTest::newRow("bdsproj") << "y.bdsproj"
                             << "xml" << QByteArray("<a b=\"c\"/>") << 1 << 1;
    QTest::newRow("pascal") << "z.pas"
                            << "pascal" << QByteArray("begin { note } end.") << 8 << 2;
    // Named Scintilla lexers without a QScintilla class: a comment gets their comment style.
    QTest::newRow("visual basic") << "m.bas"
                                  << "vb" << QByteArray("Dim x ' note\n") << 8 << 1;
    QTest::newRow("vbscript") << "w.vbs"
                              << "vbscript" << QByteArray("Dim x ' note\n") << 8 << 1;
    QTest::newRow("assembler") << "boot.asm"
                               << "asm" << QByteArray("mov ax, 1 ; note\n") << 12 << 1;
}

void TestFileView::lexerByExtension() {
    QFETCH(QString, name);
    QFETCH(QString, lexer);
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    QFETCH(int, style);
    TOnePoint data(name, text);
    TViewer v(*data.pbf, name.toStdString(), 0);
    // Without a lexer the viewer returns null, which is turned into an empty name to match the
    // first rows.
    QCOMPARE(v.view.Lexer() ? QString(v.view.Lexer()->lexer()) : QString(), lexer);
    // Scintilla styles text as it is needed for display. This call styles the whole document at
    // once, from 0 to the end (-1), so the style read next is settled.
    v.view.edtVersionText->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QCOMPARE(int(v.view.edtVersionText->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                      static_cast<unsigned long>(position))),
             style);
}

void TestFileView::comparisonMarksAndColours() {
    THistory h;
    TViewer v(*h.pbf, "src\\a.pas", 3);
    // Large enough to show the fifteen compared lines with bare background to the right of them,
    // where the colours are sampled.
    v.view.resize(700, 700);
    v.Select({0, 2});
    v.view.sbCompare->click();
    // Point 0 changed line C1, point 5 line C4: each shows as removed, then added.
    const QStringList lines = v.Text().split('\n');
    // FLineMarks runs parallel to the text, one mark per line; marks and line numbers below rely
    // on that.
    QCOMPARE(lines.size(), int(v.view.FLineMarks.size()));
    QString marks;
    for (TLineMark m : v.view.FLineMarks)
        marks += QString::number(static_cast<int>(m));
    // One digit per line: 0 common, 1 removed, 2 added. The three heading lines and C0 are common,
    // then come the pairs for C1 and C4 with C2 and C3 between them.
    QCOMPARE(marks, QString("000012001200000"));
    QCOMPARE(lines[4], QString("  C1 = 0;"));
    QCOMPARE(lines[5], QString("  C1 = 1;"));
    QCOMPARE(lines[8], QString("  C4 = 4;"));
    QCOMPARE(lines[9], QString("  C4 = 500;"));
    // markersAtLine gives a bit mask, so marker 1 for a removed line reads as 2 and marker 2 for
    // an added line as 4.
    QCOMPARE(v.view.edtVersionText->markersAtLine(4), 1 << 1);
    QCOMPARE(v.view.edtVersionText->markersAtLine(9), 1 << 2);
    QCOMPARE(v.view.edtVersionText->markersAtLine(0), 0);
    QVERIFY(v.view.CompareNote().isEmpty());

    // The painted backgrounds, right of the text.
    QApplication::processEvents();
    const QImage picture = v.view.edtVersionText->viewport()->grab().toImage();
    // The colour halfway down a line and ten pixels from the right edge. The short lines end well
    // before that point, so no letter covers it, and a marker has to fill the full width to be
    // seen there.
    auto background = [&](int line) {
        const long pos = v.view.edtVersionText->positionFromLineIndex(line, 0);
        const int y = int(v.view.edtVersionText->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) +
                      int(v.view.edtVersionText->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT,
                                                               static_cast<unsigned long>(line))) /
                          2;
        return picture.pixelColor(picture.width() - 10, y);
    };
    QCOMPARE(background(4), QColor(0xBB, 0xD0, 0xF2));
    QCOMPARE(background(9), QColor(0xFF, 0xFF, 0xB9));
    QCOMPARE(background(3), QColor(Qt::white));

    // Another selection: no marks, that row's text.
    v.Select({1});
    // The marks belong to the comparison; left in place they would colour unrelated lines of the
    // version shown next.
    QVERIFY(v.view.FLineMarks.empty());
    QCOMPARE(v.view.edtVersionText->markersAtLine(4), 0);
    QCOMPARE(v.view.edtVersionText->markersAtLine(9), 0);
    QCOMPARE(v.Text(), QString::fromUtf8(THistory::Version(3)));
}

void TestFileView::compareWithCurrentFile() {
    THistory h;
    // Changes the file in the project folder after the backups, so the archive still holds version
    // 5 without the extra line.
    h.project.Put("src/a.pas", THistory::Version(5) + "added\n");
    TViewer v(*h.pbf, "src\\a.pas", 5);
    QVERIFY(v.view.sbCompareCurrent->isEnabled());
    v.view.sbCompareCurrent->click();
    QString marks;
    for (TLineMark m : v.view.FLineMarks)
        marks += QString::number(static_cast<int>(m));
    // Version 5 has thirteen lines, all common. The line found in the project file alone counts as
    // added, so the stored version is the first side and the current file the second.
    QCOMPARE(marks, QString("0000000000000") + "2");
    QCOMPARE(v.Text().split('\n').last(), QString("added"));
}

void TestFileView::onlyLineEndingsDiffer() {
    THistory h;
    // The same text with CR LF endings: the bytes differ on each line while the lines themselves
    // are equal.
    h.project.Put("src/a.pas", THistory::Version(5).replace("\n", "\r\n"));
    TViewer v(*h.pbf, "src\\a.pas", 5);
    v.view.sbCompareCurrent->click();
    QCOMPARE(v.view.CompareNote(),
             QString("The versions differ only in their line endings (first: LF, second: CR LF)."));
    QVERIFY(v.view.lblNote->isVisible());
    // With no mark to show for it, the note is the one sign that the versions aren't identical.
    QVERIFY(std::all_of(v.view.FLineMarks.begin(), v.view.FLineMarks.end(),
                        [](TLineMark m) { return m == TLineMark::Common; }));
    // The note is tied to the comparison and has to go when a single version is selected.
    v.Select({0});
    QVERIFY(!v.view.lblNote->isVisible());
}

void TestFileView::search() {
    TOnePoint data("notes.txt", "alpha one\nBeta ALPHA two\nalphabet\n");
    TViewer v(*data.pbf, "notes.txt", 0);
    QsciScintilla* edtVersionText = v.view.edtVersionText;
    // Gives the selection as "line:column-line:column", both counted from 0. The second hit reads
    // 1:5-1:10, since "Beta " takes columns 0 to 4.
    auto selection = [&] {
        int l1, i1, l2, i2;
        edtVersionText->getSelection(&l1, &i1, &l2, &i2);
        return QString("%1:%2-%3:%4").arg(l1).arg(i1).arg(l2).arg(i2);
    };
    v.view.edtSearch->setText("Alpha");
    QTest::keyClick(v.view.edtSearch, Qt::Key_Return); // forward
    QCOMPARE(selection(), QString("0:0-0:5"));
    v.view.sbSearchF->click();
    // The search goes on behind the current hit; starting at its beginning would find the same
    // word again.
    QCOMPARE(selection(), QString("1:5-1:10")); // letter case ignored
    v.view.sbSearchF->click();
    QCOMPARE(selection(), QString("2:0-2:5"));
    v.view.sbSearchF->click(); // no further hit, no wrap: nothing changes
    QCOMPARE(selection(), QString("2:0-2:5"));
    QTest::keyClick(v.view.edtSearch, Qt::Key_Return, Qt::ControlModifier); // backward
    QCOMPARE(selection(), QString("1:5-1:10"));
    v.view.sbSearchB->click();
    QCOMPARE(selection(), QString("0:0-0:5"));
    v.view.sbSearchB->click();
    // The first hit stays selected: the backward search doesn't wrap round either.
    QCOMPARE(selection(), QString("0:0-0:5"));
    test::TBoxAnswers boxes;
    v.view.edtSearch->setText("missing");
    v.view.sbSearchF->click();
    QCOMPARE(selection(), QString("0:0-0:5"));
    // A text that isn't found changes nothing and raises no message.
    QVERIFY(boxes.Calls().isEmpty());
    QCOMPARE(v.view.sbSearchF->toolTip(), QString("Search forward (Enter)"));
    QCOMPARE(v.view.sbSearchB->toolTip(), QString("Search backward (Ctrl+Enter)"));
    QVERIFY(v.view.isVisible()); // Enter did not close the window
}

void TestFileView::copy() {
    TOnePoint data("notes.txt", "first line\nsecond line\n");
    TViewer v(*data.pbf, "notes.txt", 0);
    QCOMPARE(v.view.miCopy->text(), QString("Копировать"));
    QCOMPARE(v.view.miCopyAll->text(), QString("Копировать всё"));
    // Nothing is selected in a fresh viewer, so Copy starts disabled and then follows the
    // selection.
    QVERIFY(!v.view.miCopy->isEnabled());
    v.view.edtVersionText->setSelection(1, 0, 1, 6);
    QVERIFY(v.view.miCopy->isEnabled());
    v.view.miCopy->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("second"));
    // Copies the whole text, including the last line feed, although "second" is still selected.
    v.view.miCopyAll->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("first line\nsecond line\n"));
    // Start and end are equal, which is an empty selection and switches Copy off again.
    v.view.edtVersionText->setSelection(0, 0, 0, 0);
    QVERIFY(!v.view.miCopy->isEnabled());
}

void TestFileView::saveAs() {
    test::TProjectFixture project;
    const QString source = project.Put("tool.sh", "#!/bin/sh\necho hi\n", 1600000000);
    // Made read-only before the backup, so the restore point stores that state along with the
    // date.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup);
    auto pbf = project.Create();
    pbf->Backup({}, "", true);
    TViewer v(*pbf, "tool.sh", 0);
    const QString target = project.Root() + "/saved/tool-copy.sh";
    // The target's folder is made first, so the save has a place to write to.
    QDir().mkpath(project.Root() + "/saved");
    TFileDialog::SetNextFileName(target);
    v.view.sbSave->click();
    // The dialog proposes the file's own path in the project folder.
    QCOMPARE(TFileDialog::LastProposedName(), project.Folder() + "/tool.sh");
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("#!/bin/sh\necho hi\n"));
    struct stat st {};
    QCOMPARE(::stat(target.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mtime, time_t(1600000000));
    QVERIFY(!(st.st_mode & S_IWUSR)); // read-only, as stored

    // A folder that cannot be written: the standard error box.
    test::TBoxAnswers boxes;
    // A path below a regular file can't be created whatever rights the user has, which makes the
    // failure certain on any machine.
    TFileDialog::SetNextFileName(source + "/x"); // below a file
    v.view.sbSave->click();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
}

void TestFileView::exportsReadBack() {
    // Holds what the two formats have to escape: <, > and & with a literal "&amp;" for HTML,
    // braces and backslashes for RTF. A tab, an empty line and characters beyond ASCII, one of
    // them beyond 16 bits, are there as well.
    const QByteArray text = "if a < b && c > d then x := '&amp;';\n"
                            "{ braces } and \\backslash\\ and \\par\n"
                            "\tindented <tag> \"quoted\"\n"
                            "Привет, мир — ¿qué? 日本語 😀\n"
                            "\n"
                            "last line\n";
    // The .pas name brings in the Pascal colouring, so its text is split into styled pieces; the
    // text read back must be the same either way.
    for (const QString name : {"special.txt", "special.pas"}) {
        TOnePoint data(name, text);
        TViewer v(*data.pbf, name.toStdString(), 0);
        // Set up before the exports, because each of them asks the shell to open the file it has
        // written.
        test::TShellRecorder shell;
        const QString html = data.project.Root() + "/export.html";
        const QString rtf = data.project.Root() + "/export.rtf";
        TFileDialog::SetNextFileName(html);
        v.view.sbHTML->click();
        TFileDialog::SetNextFileName(rtf);
        v.view.sbExportRTF->click();
        QCOMPARE(shell.Calls().size(), 2);
        QCOMPARE(shell.Calls()[0], qMakePair(html, QString("Open")));
        QCOMPARE(shell.Calls()[1], qMakePair(rtf, QString("Open")));

        // The script collects the text inside <pre>, with character references already decoded by
        // the parser. Comparing that with the source shows a character escaped twice or not at
        // all.
        const QString parsed = Run("python3", {"-c", R"(
import html.parser, sys
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.inside = False
        self.text = ''
    def handle_starttag(self, tag, attrs):
        if tag == 'pre': self.inside = True
    def handle_endtag(self, tag):
        if tag == 'pre': self.inside = False
    def handle_data(self, data):
        if self.inside: self.text += data
p = P()
p.feed(open(sys.argv[1], encoding='utf-8').read())
sys.stdout.write(p.text)
)",
                                               html});
        QCOMPARE(parsed, QString::fromUtf8(text));

        // unrtf in text mode, told to write characters beyond ASCII as numeric references; it
        // writes a header up to a dashed line, and a tab at the start of a line as eight spaces and
        // a line feed.
        QString read = Run("unrtf", {"-P", UnrtfConfig(data.project.Root()), "-t", "text", rtf});
        // Skips past the dashed line: seventeen dashes and a line feed make 18 characters.
        read = read.mid(read.indexOf("-----------------\n") + 18);
        QString expected = QString::fromUtf8(text);
        expected.replace('\t', QString(8, ' ') + '\n');
        // Blanks and line feeds at both ends are left out of the comparison, as unrtf may add or
        // drop them.
        QCOMPARE(DecodeReferences(read).trimmed(), expected.trimmed());
        if (name.endsWith(".pas")) {
            QFile file(html);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray page = file.readAll();
            QVERIFY2(page.contains("color: #000080; font-weight: bold;"), page.constData()); // symbols navy bold
            QVERIFY(page.contains("<title>Export into HTML</title>"));
        }
    }
}

void TestFileView::printToPdf() {
    const QByteArray text = "program Printed;\nbegin\n  WriteLn('every line');\nend.\n";
    TOnePoint data("src/printed.pas", text);
    TViewer v(*data.pbf, "src\\printed.pas", 0);
    const QString pdf = data.project.Root() + "/out.pdf";
    // Set to write a PDF file and handed to PrintTo directly, so the test needs no printer, unlike
    // a click on sbPrint.
    TViewPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    v.view.PrintTo(printer);
    const QString printed = Run("pdftotext", {"-layout", pdf, "-"});
    // Each line is looked for without its indentation, since the layout of the page may place it
    // differently.
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
        QVERIFY2(printed.contains(line.trimmed()), qPrintable(printed));
    QVERIFY2(printed.contains("src\\printed.pas"), qPrintable(printed)); // the header
    QVERIFY(printed.contains("Page 1"));
    // Four backslashes in the source are two in the pattern, which match the one in the title.
    QVERIFY(Run("pdfinfo", {pdf}).contains(QRegularExpression("Title: +src\\\\printed.pas")));

    // The text starts 25 mm from the left and top edges (the line numbers come first).
    const QString boxes = Run("pdftotext", {"-bbox", pdf, "-"});
    // Finds the box of the word "program", the first of the text, and captures its left and upper
    // edges.
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>program</word>");
    const QRegularExpressionMatch m = word.match(boxes);
    QVERIFY2(m.hasMatch(), qPrintable(boxes));
    // pdftotext measures in points, 72 to the inch, so a millimetre is about 2.83 points and the
    // 25 mm margin about 70.9.
    const double mm = 72 / 25.4;
    QVERIFY(m.captured(1).toDouble() > 25 * mm);
    // Allows one point above the margin for rounding and less than 5 mm below it: from about 69.9
    // to 85.0 points.
    QVERIFY(m.captured(2).toDouble() >= 25 * mm - 1 && m.captured(2).toDouble() < 30 * mm);
}

void TestFileView::printWithoutPrinter() {
    // With a default printer the click would not lead to the error box that is checked here.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    THistory h;
    TViewer v(*h.pbf, "src\\a.pas", 3);
    test::TBoxAnswers boxes;
    v.view.sbPrint->click();
    const TBoxCall call = boxes.Single();
    QCOMPARE(call.Kind, TBoxKind::Error);
    QCOMPARE(call.Text, QString("There is no default printer currently selected"));
}

void TestFileView::keyboardAndScrolling() {
    THistory h;
    TViewer v(*h.pbf, "src\\a.pas", 3);
    // A version shown again keeps its scroll position.
    v.view.resize(700, 250);
    QApplication::processEvents();
    v.view.edtVersionText->setFirstVisibleLine(6);
    // Two selected rows replace the text with a blank, so the position has to be remembered for
    // the version; it can't simply have been left alone.
    v.Select({0, 1});
    v.Select({1});
    QCOMPARE(v.view.edtVersionText->firstVisibleLine(), 6);

    v.view.edtVersionText->setFocus();
    // Sent to the text area, which has the focus: the key has to close the window from there too.
    QTest::keyClick(v.view.edtVersionText, Qt::Key_Escape);
    QVERIFY(!v.view.isVisible());
    QCOMPARE(v.view.result(), int(QDialog::Rejected));
}

void TestFileView::restoreDialogOpensTheViewer() {
    THistory h;
    TRestoreDialog dialog(nullptr, *h.pbf, 4);
    dialog.show();
    QApplication::processEvents();
    QVERIFY(dialog.btnView->isVisible());
    QModelIndex file;
    // The folder is looked up by name, so the test doesn't depend on the order of rows below the
    // project node.
    for (int r = 0; r < dialog.Model()->rowCount(dialog.Model()->index(0, 0)); ++r) {
        const QModelIndex folder = dialog.Model()->index(r, 0, dialog.Model()->index(0, 0));
        if (folder.data().toString() == "src")
            file = dialog.Model()->index(0, 0, folder);
    }
    QVERIFY(file.isValid());
    // The View button works on the current row, so the file is made current before the button is
    // checked and clicked.
    dialog.tvFiles->setCurrentIndex(file);
    QVERIFY(dialog.btnView->isEnabled());
    QString shown;
    test::WhenDialogShown<TFileHistoryViewer>(
        [&](TFileHistoryViewer* viewer) {
            shown = Q(viewer->FRelativeName) + "@" + QString::number(viewer->FPointIndex) + " rows " +
                    QString::number(viewer->lvFileList->topLevelItemCount());
        },
        QDialog::Rejected);
    dialog.btnView->click();
    // The dialog stands at point 4, but the viewer is opened for point 3, where this version was
    // stored. The list still holds all three versions.
    QCOMPARE(shown, QString("src\\a.pas@3 rows 3"));
}

// With VORKEEP_SCREENSHOT_DIR set, the viewer showing a comparison is saved there; with
// A stored symbolic link's content is its target: the viewer shows that text, not what it
// pointed to.
void TestFileView::linkShowsItsTarget() {
    test::TProjectFixture project;
    project.Put("notes.txt", "the notes");
    // The target is given relative to the link, and that text is what the backup stores. It
    // differs from the content "the notes", so following the link would show.
    QVERIFY(QFile::link("notes.txt", project.Folder() + "/latest"));
    auto pbf = project.Create();
    QCOMPARE(pbf->Backup({}, "", true).Result, TBackupResult::Written);
    TViewer v(*pbf, "latest", 0);
    QCOMPARE(v.view.lvFileList->topLevelItemCount(), 1);
    QCOMPARE(v.Text(), QString("notes.txt"));
}

// VORKEEP_EXPORT_DIR, its HTML export (tools/screenshots-viewer.sh).
void TestFileView::screenshot() {
    THistory h;
    TViewer v(*h.pbf, "src\\a.pas", 3);
    v.Select({0, 2});
    v.view.sbCompare->click();
    // Handling events can queue further ones for layout and painting, so a few rounds are run
    // before the picture is taken.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPixmap picture = v.view.grab();
    // The window hasn't been resized here, so this checks the viewer's own opening size.
    QCOMPARE(picture.size(), QSize(700, 500));
    // Without the variable nothing is written, and the test checks the size alone.
    const QString folder = qEnvironmentVariable("VORKEEP_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(picture.save(folder + "/file-view-compare.png"));
    // The HTML export of the compared text, for a browser to render.
    const QString exportFolder = qEnvironmentVariable("VORKEEP_EXPORT_DIR");
    if (!exportFolder.isEmpty()) {
        test::TShellRecorder shell;
        TFileDialog::SetNextFileName(exportFolder + "/export.html");
        v.view.sbHTML->click();
        QCOMPARE(shell.Calls().size(), 1);
    }
}

VK_GUI_TEST_MAIN(TestFileView)
#include "test_file_view.moc"
