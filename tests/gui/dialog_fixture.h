#pragma once

// A project folder and its archive in a temporary folder, for the dialog tests.

#include "archive/pbf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <memory>
#include <string>
#include <utime.h>

namespace vk::test {

class TProjectFixture {
public:
    TProjectFixture() { QDir().mkpath(Folder()); }

    QString Root() const { return FDir.path(); }
    QString Folder() const { return FDir.path() + "/project"; }
    // The project folder as the archive stores it.
    std::string StoredFolder() const { return Folder().toStdString() + "/"; }
    QString ArchivePath() const { return FDir.path() + "/project.pbf"; }

    // Writes a file below the project folder with the given last-write time.
    QString Put(const QString& rel, const QByteArray& data, std::time_t mtime = 1700000000) const {
        const QString path = Folder() + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
        file.close();
        const utimbuf times{mtime, mtime};
        ::utime(path.toLocal8Bit().constData(), &times);
        return path;
    }

    // Creates the archive and opens it.
    std::unique_ptr<TPBF> Create(bool compareByHash = true, const std::string& masks = "",
                                 const std::string& folders = "") const {
        TPBF(ArchivePath().toStdString())
            .CreateNew("Sample", "Sample project", StoredFolder(), masks, folders, compareByHash, kCompressionZlib);
        return Open();
    }
    // Opens the archive (no other object may hold it).
    std::unique_ptr<TPBF> Open() const {
        auto pbf = std::make_unique<TPBF>(ArchivePath().toStdString());
        const TOpenResult result = pbf->Open();
        if (result != TOpenResult::Ok && result != TOpenResult::NoFolder)
            qFatal("cannot open the test archive: %d", int(result));
        return pbf;
    }
    static TVersion Version(int major, int minor, int release, int build) {
        TVersion v;
        v.Major = static_cast<std::uint8_t>(major);
        v.Minor = static_cast<std::uint8_t>(minor);
        v.Release = static_cast<std::uint8_t>(release);
        v.Build = static_cast<std::uint16_t>(build);
        return v;
    }

private:
    QTemporaryDir FDir;
};

} // namespace vk::test
