#pragma once

#include "archive/archive_io.h"
#include "archive/backup_report.h"
#include "archive/effective_list.h"
#include "archive/pbf_format.h"
#include "archive/stored_data.h"
#include "support/errors.h"
#include "support/listtext.h"
#include "support/md5.h"
#include "support/progress.h"
#include "support/scratch.h"
#include "support/zlib_pack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

class TJournal;
class TTargetFile;

// One restore point: its 32-byte header and what the reader keeps of its block.
struct TPoint : TPointHeader {
    std::int32_t Position = 0;   // file offset of the block
    std::string Description;     // unpacked
    TStringList FileList;        // relative names of the stored files, in storage order; at most NewCount
    std::size_t ListedNames = 0; // names the stored list holds, kept or not
    std::vector<std::int32_t> DataSizes;
    // File offset of each stored record, and past the last one (where the references start):
    // filled when the point is read or written (LocateRecords), so that locating a record costs
    // no walk over the table and readers on several threads change nothing.
    std::vector<std::int64_t> RecordOffsets;
};

// Fills the point's RecordOffsets from its position and data sizes; throws when its records and
// references do not fit its block.
void LocateRecords(TPoint& point);

struct TToDoItem {
    std::int32_t Id = 0;         // position when the list was read
    std::int32_t DonePoint = -1; // restore point that closed it, -1 while open
    std::int32_t Color = 0;      // 0x00BBGGRR
    std::string Text;
    std::string Category;
};

// The project as the archive describes it, beside its restore points.
struct TProjectProperties {
    std::string ProjectName;
    std::string Description;
    std::string ProjectFolder; // absolute, with a trailing '/'
    TStringList ExcludeMasks;
    TStringList ExcludeFolders;

    bool operator==(const TProjectProperties&) const = default;
};

// What Open found. The numbers are the documented results and never change.
enum class TOpenResult : std::uint8_t { Ok = 0, Missing = 1, NotArchive = 2, NoFolder = 4, Failed = 7 };
// The text for TOpenResult::Failed, also thrown by CreateNew for an archive a writer holds.
inline constexpr const char* kFailedToOpenFile = "Failed to open file!";

// A restore point index outside the table, from every method that takes one.
class NoRestorePointError : public Error {
public:
    explicit NoRestorePointError(int index);
};

// Writes bytes into the archive during a change (behind its journal).
using TWriteAt = std::function<void(std::int64_t offset, const void* data, std::size_t size)>;

// One project backup file. Every write goes through to the file at once, behind a rollback
// journal, so an interrupted write leaves the archive as it was.
class TPBF {
public:
    explicit TPBF(std::string fileName, TFileSystem& fileSystem = PosixFileSystem());
    ~TPBF();
    TPBF(const TPBF&) = delete;
    TPBF& operator=(const TPBF&) = delete;

    // Life cycle and properties. CreateNew replaces an existing file only when it could open it
    // as a writer; an archive another writer holds fails with kFailedToOpenFile. The compression
    // is chosen here for good.
    void CreateNew(const std::string& projectName, const std::string& description, const std::string& projectFolder,
                   const std::string& excludeMasks, const std::string& excludeFolders, bool compareByHash,
                   std::uint8_t compression);
    // Opens for reading and writing (an exclusive holder); with readOnly, only for reading,
    // beside a holder. A reader that finds a leftover journal and could write the archive (no
    // holder, rights, a writable medium) rolls it back first; otherwise it reads the old state
    // through the journal.
    TOpenResult Open(bool readOnly = false);
    void Close();
    bool IsOpen() const { return FStream != nullptr; }
    bool IsReadOnly() const { return FReadOnly; }
    const std::string& FileName() const { return FFileName; }
    std::uint8_t Compression() const { return FCompression; }
    const TProjectProperties& Properties() const { return FProperties; }
    const std::string& ProjectName() const { return FProperties.ProjectName; }
    const std::string& ProjectFolder() const { return FProperties.ProjectFolder; }
    void SetProperties(const TProjectProperties& properties);
    const std::vector<TToDoItem>& ToDoItems() const { return FToDoItems; }
    // Stores `items` as the ToDo list.
    void SaveToDo(std::vector<TToDoItem> items);
    bool HasFlag(std::uint8_t mask) const { return (FFlags & mask) != 0; }
    void SetFlag(std::uint8_t mask, bool value);

    // Restore point table. A method given an index outside it throws NoRestorePointError.
    int PointCount() const { return static_cast<int>(FPoints.size()); }
    double PointDate(int index) const;
    std::int32_t PointSize(int index) const;
    int PointNewCount(int index) const;
    int PointRefCount(int index) const;
    std::string PointDescription(int index) const;
    TVersion PointVersion(int index) const;
    std::string PointVersionText(int index) const;
    const TPoint& Point(int index) const { return PointAt(index); }
    std::int64_t ArchiveSize() const;
    std::int64_t DataSize() const;
    std::int64_t PointsEnd() const;
    double Created() const { return FCreated; }

    // Backup.
    TBackupReport Backup(const TVersion& version, const std::string& description, bool quiet);
    bool IsMaskExcluded(const std::string& fileName) const;
    bool IsFolderExcluded(const std::string& folder) const;

    // Contents and extraction.
    // Every file as it stands in the restore point; index -1 without restore points gives an empty list.
    // Shows its progress unless `quiet`.
    TEffectiveList EffectiveList(int pointIndex, bool quiet) const;
    TEffectiveFile ResolveReference(const TFileReference& reference) const;
    // The references of a restore point's block, in order, without resolving them.
    std::vector<TFileReference> PointReferences(int pointIndex) const;
    // The references of restore points first..last, in order; the blocks of neighbouring
    // restore points are read together.
    void
    ForEachPointReferences(int first, int last,
                           const std::function<void(int pointIndex, const std::vector<TFileReference>&)>& each) const;
    // The same for many records at once, in the order given; records close together in the
    // file are read together.
    std::vector<TEffectiveFile> ResolveReferences(const std::vector<TFileReference>& references,
                                                  TProgress* progress = nullptr) const;
    // The unpacked content of a stored file, whole or streamed to a sink in bounded pieces. Reads,
    // here and below, change nothing: several threads may read at once.
    std::string ReadContent(const TEffectiveFile& file) const;
    void ReadContentTo(const TEffectiveFile& file, const ByteSink& sink, TProgress* progress = nullptr) const;
    // Where and how the file's data lies, for readers that take the reading apart (TStoredData).
    TStoredData StoredData(const TEffectiveFile& file) const;
    // Bytes as they lie in the archive, through the view every read uses. Throws "Stream read
    // error" unless all of them exist.
    void ReadStored(void* buffer, std::size_t size, std::int64_t offset) const { ReadExact(buffer, size, offset); }
    // Writes the file at a place already looked at (TTargetFile); `unpacked` when the content was
    // already read.
    void ExtractFile(const TTargetFile& target, const TEffectiveFile& file, TProgress* progress = nullptr,
                     const std::string* unpacked = nullptr) const;
    std::unique_ptr<TEffectiveFile> FindStoredFile(int pointIndex, const std::string& name) const;

    // Deletion and shrink.
    void DeleteLastPoint();
    void Shrink();

    // Creates the progress object of each long operation; none means silent.
    void SetProgressFactory(ProgressFactory factory) { FProgressFactory = std::move(factory); }
    std::unique_ptr<TProgress> NewProgress(const std::string& caption, bool quiet) const;

private:
    // What a change of the archive writes, built aside: the properties and the ToDo list as they
    // are to be, and the restore point table as the present points kept plus at most one new one.
    struct TArchiveState {
        TProjectProperties Properties;
        std::vector<TToDoItem> ToDoItems;
        std::size_t PointsKept = 0;
        std::optional<TPoint> NewPoint; // its block written by the change's block writer
    };
    struct TPackedProperties {
        std::string Description;
        std::string Masks;
        std::string Folders;
    };
    using TBlockWrite = std::function<void(TPoint& point, const TWriteAt& writeAt)>;
    // What an Update writes where, worked out from the state to be before anything is written.
    struct TUpdatePlan {
        TPackedProperties Packed;
        TArchiveHeader Header;
        std::int64_t KeptEnd = 0;      // end of the last kept block: a new block starts here
        std::int64_t FirstChanged = 0; // the bytes the journal keeps
        std::int64_t LastChanged = 0;
        std::string Tail;        // properties and ToDo section, or the ToDo section alone
        std::int64_t TailAt = 0; // where the tail goes, moved on by a new block's size
    };

    std::unique_ptr<TFileHandle> LockReplacedFile();
    void RollBackIfFree();

    // Reading.
    void ReadHeader();
    void LoadPoints();
    void ReadProperties();
    void LoadToDo();
    std::int64_t ToDoStart() const;
    std::int64_t ToDoSize() const;
    std::string ReadBytes(std::int64_t offset, std::int64_t length) const;
    void ReadExact(void* buffer, std::size_t size, std::int64_t offset) const;
    const TPoint& PointAt(int index) const;
    std::int64_t RecordOffset(int pointIndex, int fileIndex) const;
    const TPoint& StoredPoint(int pointIndex, int fileIndex) const;

    // Writing. Every change of an open archive is one Update: `next` (CurrentState() with the
    // change made) is written behind the journal, a new point's block by `writeBlock`, and it
    // becomes the object's state only once committed; on failure the object stays as it was.
    TArchiveState CurrentState() const;
    void Update(TArchiveState next, const TBlockWrite& writeBlock = {});
    TUpdatePlan PlanUpdate(const TArchiveState& next) const;
    void WriteUpdate(TArchiveState& next, const TUpdatePlan& plan, const TBlockWrite& writeBlock);
    void TakeState(TArchiveState next, const TUpdatePlan& plan);
    TPackedProperties PackProperties(const TArchiveState& state) const;
    TArchiveHeader HeaderFor(const TArchiveState& state, const TPackedProperties& packed) const;
    std::string ToDoSection(const std::vector<TToDoItem>& items) const;
    // Texts and lists packed as this archive stores them.
    std::string PackString(const std::string& s) const;
    // The new file's header and tail, for CreateNew.
    TArchiveHeader MakeHeader();
    std::string PropertiesAndToDo() const;
    void BeginUpdate(std::int64_t firstChanged, std::int64_t lastChanged);
    void WriteAt(std::int64_t offset, const void* data, std::size_t size);
    void CommitUpdate(const TArchiveHeader& header);
    void RollbackUpdate() noexcept;
    std::string JournalName() const { return FFileName + "-journal"; }

    // A packed text of the archive, at most `maxLength` bytes unpacked; a damaged one is reported
    // as the archive's damage, naming the text by `what`.
    std::string UnpackText(const std::string& packed, std::int64_t maxLength, const std::string& what) const;

    std::string FFileName;
    TFileSystem& FFileSystem;
    ProgressFactory FProgressFactory;
    std::unique_ptr<TFileHandle> FStream;
    std::unique_ptr<TJournal> FJournal;
    bool FReadOnly = false;

    // Archive header fields.
    std::uint8_t FFlags = 0;
    std::uint8_t FCompression = kCompressionZlib;
    TArchiveHeader FHeader;
    double FCreated = 0;

    TProjectProperties FProperties;
    std::vector<TToDoItem> FToDoItems;
    std::string FPackedDescription;
    std::string FPackedMasks;
    std::string FPackedFolders;
    std::vector<TPoint> FPoints;
};

// Writes data to a file (replacing it only once complete), then gives it its date and attributes.
void SaveDataToFile(const std::string& fileName, const std::string& data, double fileDate, std::int32_t attributes);

// Text helpers of the ToDo section.
std::string EscapeToDoText(const std::string& text);
std::string UnescapeToDoText(const std::string& text);

std::string VersionText(const TVersion& version);
// The version a new backup proposes: the newest one with the build raised by one (kept at
// 65535), or 0.0.0.0 without restore points.
TVersion ProposedVersion(const TPBF& pbf);

} // namespace vk
