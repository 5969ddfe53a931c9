// How long the main window takes to fill its restore point list: building the rows of an
// archive's restore points and showing them, up to the first full paint. A real archive of a
// few hundred restore points gives the cost of building one row; the largest list an archive
// can hold (65,535 rows) is then filled and painted in the window.
//
//   vorkeep_restore_point_list_bench WORK_FOLDER [--points N] [--runs R]
#include "app/main_window.h"
#include "app/restore_points.h"
#include "archive/pbf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vk;

namespace {

QString MakeArchive(const QString& work, int points) {
    const QString archive = work + QString("/restore_points_%1.pbf").arg(points);
    if (QFile::exists(archive))
        return archive;
    const QString project = work + QString("/restore_points_%1").arg(points);
    QDir(project).removeRecursively();
    QDir().mkpath(project);
    std::printf("making the corpus: %d restore points...\n", points);
    TPBF pbf(archive.toStdString() + ".part");
    pbf.CreateNew("Many points", "", project.toStdString() + "/", "", "", true, kCompressionZlib);
    pbf.Open();
    for (int i = 0; i < points; ++i) {
        QFile file(project + "/version.txt");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::number(i));
        file.close();
        TVersion version;
        version.Build = static_cast<std::uint16_t>(i);
        pbf.Backup(version, "Point " + std::to_string(i), true);
    }
    pbf.Close();
    QFile::rename(archive + ".part", archive);
    return archive;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK_FOLDER [--points N] [--runs R]\n", argv[0]);
        return 2;
    }
    int points = 500;
    int runs = 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (QString(argv[i]) == "--points")
            points = std::atoi(argv[i + 1]);
        else if (QString(argv[i]) == "--runs")
            runs = std::atoi(argv[i + 1]);
    }
    const QString archive = MakeArchive(argv[1], points);
    TPBF pbf(archive.toStdString());
    pbf.Open(true);

    std::vector<double> build;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto rows = BuildRestorePointRows(pbf);
        build.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double perRow = Median(build) / points;

    TMainWindowSetup setup;
    setup.ConfigFile = QString(argv[1]) + "/bench-restore-points.config";
    TMainWindow window(setup);
    window.show();
    auto* list = window.findChild<QTableView*>("restorePointList");
    auto* model = qobject_cast<TRestorePointModel*>(list->model());
    std::vector<TRestorePointRow> largest(65535);
    for (int i = 0; i < 65535; ++i)
        largest[std::size_t(i)] = {65534 - i, "2026.01.01  10:00", "1.50", "3 (1)", "1.0.0.1"};
    std::vector<double> fill;
    for (int r = 0; r < runs; ++r) {
        model->SetRows({});
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        model->SetRows(largest);
        list->repaint();
        fill.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("rows of %d restore points: %.2f ms (%.4f ms per row)\n", points, Median(build), perRow);
    std::printf("65,535 rows: building about %.1f ms, filling and painting the list %.1f ms (median of %d)\n",
                perRow * 65535, Median(fill), runs);
    return 0;
}
