#include "archive/pbf.h"

#include "archive/journal.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/paths.h"
#include "support/replace_all.h"
#include "support/stored_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vk {

namespace {

// Follows symbolic links, and gives false for an empty path or one that cannot be examined.
bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A category is one line of the section.
std::string SingleLine(std::string text) {
    // Each character is replaced on its own, so a CR LF pair becomes two spaces and the length
    // stays the same.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

// The ampersands go first, or the one in a fresh "&ret;" would be escaped as well. A typed "&ret;"
// is stored as "&amp;ret;" and so stays distinct from a line break.
std::string EscapeToDoText(const std::string& text) {
    return ReplaceAll(ReplaceAll(text, "&", "&amp;"), "\r\n", "&ret;");
}

// Undoes the steps of EscapeToDoText in reverse order. Restoring ampersands first would turn a
// stored "&amp;ret;" into "&ret;" and then into a line break the user did not type.
std::string UnescapeToDoText(const std::string& text) {
    return ReplaceAll(ReplaceAll(text, "&ret;", "\r\n"), "&amp;", "&");
}

std::string VersionText(const TVersion& v) {
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) + "." +
           std::to_string(v.Build);
}

NoRestorePointError::NoRestorePointError(int index)
    : Error("There is no restore point " + std::to_string(index) + ".") {}

// Touches nothing on disk; CreateNew or Open does that.
TPBF::TPBF(std::string fileName, TFileSystem& fileSystem) : FFileName(std::move(fileName)), FFileSystem(fileSystem) {}

TPBF::~TPBF() = default;

// ---------------------------------------------------------------------------------------------
// Life cycle

void TPBF::CreateNew(const std::string& projectName, const std::string& description, const std::string& projectFolder,
                     const std::string& excludeMasks, const std::string& excludeFolders, bool compareByHash,
                     std::uint8_t compression) {
    // Checked before any member changes, so a refused kind leaves the object as it was.
    if (compression != kCompressionNone && compression != kCompressionZlib)
        throw Error("Unknown compression kind " + std::to_string(compression));
    FProperties = {projectName, description, projectFolder, SplitListText(excludeMasks), SplitListText(excludeFolders)};
    FCreated = NowDayCount();
    FCompression = compression;
    FFlags = 0;
    SetFlag(pfCompareByHash, compareByHash);
    // HeaderFor starts from FHeader, so a fresh one keeps fields of a previously loaded archive
    // out of the new file.
    FHeader = TArchiveHeader{};
    FPoints.clear();
    FToDoItems.clear();

    std::uint8_t header[kArchiveHeaderSize];
    // MakeHeader must run before PropertiesAndToDo: it fills the packed strings that the latter
    // joins, and the header's lengths have to match them.
    EncodeArchiveHeader(MakeHeader(), header);
    std::string bytes(reinterpret_cast<const char*>(header), kArchiveHeaderSize);
    bytes += PropertiesAndToDo();

    // Replacing a file takes it as a writer would, so an archive in use is never replaced; the
    // lock is held until the new file has taken the name.
    const std::unique_ptr<TFileHandle> replaced = LockReplacedFile();
    // A new file replaces an old one only once it is complete on disk.
    const std::string temp = FFileName + ".new";
    int error = 0;
    auto file = FFileSystem.Open(temp, TOpenMode::Create, &error);
    if (!file)
        throw Error("Cannot create file \"" + FFileName + "\": " + std::strerror(error));
    const std::string folder = FolderPart(FFileName).empty() ? "." : FolderPart(FFileName);
    try {
        file->WriteAt(bytes.data(), bytes.size(), 0);
        file->Sync();
        file.reset();
        // A journal left by a crash belongs to the file being replaced: it must be gone for
        // good before the new file takes the name, or the next Open would "roll back" into it.
        if (FFileSystem.Exists(JournalName())) {
            if (!FFileSystem.Remove(JournalName()))
                throw StreamWriteError();
            FFileSystem.SyncFolder(folder);
        }
        if (!FFileSystem.Rename(temp, FFileName))
            throw StreamWriteError();
    } catch (...) {
        file.reset();
        FFileSystem.Remove(temp);
        throw;
    }
    // The new file stands; should the folder not reach the disk, a power cut brings back the
    // old one, which is whole too.
    try {
        FFileSystem.SyncFolder(folder);
    } catch (const Error&) {
    }
}

// Gives null when there is no file to replace. Any other failure to open it stops the creation,
// since the file may exist and be in use; otherwise the caller holds the returned handle for as
// long as the lock is needed.
std::unique_ptr<TFileHandle> TPBF::LockReplacedFile() {
    int error = 0;
    auto old = FFileSystem.Open(FFileName, TOpenMode::ReadWrite, &error);
    if (!old) {
        if (error == ENOENT)
            return nullptr;
        throw Error("Cannot replace \"" + FFileName + "\": " + std::strerror(error));
    }
    if (!old->TryLockExclusive())
        throw Error(kFailedToOpenFile);
    return old;
}

// Missing, unopenable, locked and foreign files are reported by result, while damage found during
// loading closes the archive and throws.
TOpenResult TPBF::Open(bool readOnly) {
    Close();
    try {
        if (!FFileSystem.Exists(FFileName))
            return TOpenResult::Missing;
    } catch (const Error&) {
        return TOpenResult::Failed;
    }
    // Runs before the reader's own handle is opened, so that a leftover journal is settled in the
    // file itself where that is possible.
    if (readOnly)
        RollBackIfFree();
    FStream = FFileSystem.Open(FFileName, readOnly ? TOpenMode::ReadOnly : TOpenMode::ReadWrite);
    if (!FStream)
        return TOpenResult::Failed;
    FReadOnly = readOnly;
    try {
        if (readOnly) {
            // If a journal is still there, perhaps because a writer is at work, the reader sees
            // the state from before that change instead of a half-written file.
            FStream = TJournal::SnapshotView(FFileSystem, JournalName(), std::move(FStream));
        } else {
            // The lock comes before the recovery: without it, the journal could belong to a writer
            // still running, and rolling it back would destroy that change.
            if (!FStream->TryLockExclusive()) {
                Close();
                return TOpenResult::Failed;
            }
            TJournal::Recover(FFileSystem, JournalName(), *FStream);
        }
        ReadHeader();
        // Tested before the compression kind and the lengths, so a foreign file is reported as
        // such and not as a damaged archive.
        if (std::memcmp(FHeader.Signature, kSignature, 3) != 0)
            return TOpenResult::NotArchive;
        if (FCompression != kCompressionNone && FCompression != kCompressionZlib)
            throw Error("Unknown compression kind " + std::to_string(FCompression));
        // Cleared even when the header counts no points, because PointsEnd would otherwise place
        // the properties after points of an earlier load.
        FPoints.clear();
        FToDoItems.clear();
        if (FHeader.PointCount > 0)
            LoadPoints();
        ReadProperties();
    } catch (...) {
        Close();
        throw;
    }
    // Everything is loaded in both cases; NoFolder merely tells the caller that the project folder
    // is not on this machine.
    return FolderExists(FProperties.ProjectFolder) ? TOpenResult::Ok : TOpenResult::NoFolder;
}

// An attempt that may fail without harm: a lock held elsewhere, or a file that cannot be written,
// leaves the journal for SnapshotView.
void TPBF::RollBackIfFree() {
    try {
        if (!FFileSystem.Exists(JournalName()))
            return;
        auto writer = FFileSystem.Open(FFileName, TOpenMode::ReadWrite);
        if (writer && writer->TryLockExclusive())
            TJournal::Recover(FFileSystem, JournalName(), *writer);
    } catch (const Error&) {
        // What is left of the journal still describes the old state: reading goes through it.
    }
}

void TPBF::Close() {
    FJournal.reset();
    FStream.reset();
}

// Starts from a copy that keeps every point, so the plan rewrites just what follows the blocks. If
// the update throws, FProperties still holds the old values.
void TPBF::SetProperties(const TProjectProperties& properties) {
    TArchiveState next = CurrentState();
    next.Properties = properties;
    Update(std::move(next));
}

void TPBF::SaveToDo(std::vector<TToDoItem> items) {
    TArchiveState next = CurrentState();
    next.ToDoItems = std::move(items);
    Update(std::move(next));
}

// Changes memory alone; the flag reaches the disk with the next header that HeaderFor builds.
// Setting mask 4 in flags 1 gives 5, and clearing it gives 1 again.
void TPBF::SetFlag(std::uint8_t mask, bool value) {
    FFlags = value ? static_cast<std::uint8_t>(FFlags | mask) : static_cast<std::uint8_t>(FFlags & ~mask);
}

// ---------------------------------------------------------------------------------------------
// Queries

const TPoint& TPBF::PointAt(int index) const {
    // The single bounds check for the getters below, which all come through here. With three
    // points, indexes 0 to 2 are valid and 3 throws.
    if (index < 0 || index >= PointCount())
        throw NoRestorePointError(index);
    return FPoints[static_cast<std::size_t>(index)];
}

double TPBF::PointDate(int index) const {
    return PointAt(index).Date;
}

// The whole block as stored, with its header and lists, not the sum of the files' sizes.
std::int32_t TPBF::PointSize(int index) const {
    return PointAt(index).BlockSize;
}

int TPBF::PointNewCount(int index) const {
    return PointAt(index).NewCount;
}

int TPBF::PointRefCount(int index) const {
    return PointAt(index).RefCount;
}

std::string TPBF::PointDescription(int index) const {
    return PointAt(index).Description;
}

TVersion TPBF::PointVersion(int index) const {
    return PointAt(index).Version;
}

std::string TPBF::PointVersionText(int index) const {
    return VersionText(PointVersion(index));
}

// The physical length of the file, which can exceed DataSize when unused bytes lie behind the last
// section.
std::int64_t TPBF::ArchiveSize() const {
    return FStream ? FStream->Size() : 0;
}

// Blocks lie end to end, so the last one settles it: a position of 1000 and a block size of 500
// give 1500. Without points, the properties begin where the first block would.
std::int64_t TPBF::PointsEnd() const {
    return FPoints.empty() ? kFirstBlockAt : std::int64_t{FPoints.back().Position} + FPoints.back().BlockSize;
}

// Combines FPoints with the lengths in FHeader, so both must describe the same state; calling it
// between changing one and the other gives a wrong place.
std::int64_t TPBF::ToDoStart() const {
    return PointsEnd() + PropertiesSize(FHeader);
}

// Read from the stored counts rather than computed from FToDoItems, so it tells what the file
// holds now. A file that ends before the section gives 0.
std::int64_t TPBF::ToDoSize() const {
    const std::int64_t start = ToDoStart();
    if (!FStream || start >= FStream->Size())
        return 0;
    std::uint8_t count[4];
    ReadExact(count, 4, start);
    const auto n = static_cast<std::int32_t>(LoadLe32(count));
    // An empty list is stored as its count alone, with no length field to read.
    if (n <= 0)
        return ToDoSectionSize(n, 0);
    std::uint8_t length[4];
    ReadExact(length, 4, start + kToDoCountSize);
    return ToDoSectionSize(n, static_cast<std::int32_t>(LoadLe32(length)));
}

std::int64_t TPBF::DataSize() const {
    return ToDoStart() + ToDoSize();
}

// ---------------------------------------------------------------------------------------------
// Reading

void TPBF::ReadExact(void* buffer, std::size_t size, std::int64_t offset) const {
    // A short read counts as a failure, so callers can use the buffer without checking how much
    // arrived. The stream must be open.
    if (offset < 0 || FStream->ReadAt(buffer, size, offset) != size)
        throw StreamReadError();
}

std::string TPBF::ReadBytes(std::int64_t offset, std::int64_t length) const {
    // Lengths come from the file: trust them only as far as the file reaches.
    if (length < 0 || offset < 0 || offset + length > FStream->Size())
        throw StreamReadError();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ReadExact(bytes.data(), bytes.size(), offset);
    return bytes;
}

// FFlags, FCompression and FCreated are working copies which HeaderFor writes back; the other
// header fields describe the stored file until an update is taken over.
void TPBF::ReadHeader() {
    std::uint8_t bytes[kArchiveHeaderSize];
    ReadExact(bytes, kArchiveHeaderSize, 0);
    FHeader = DecodeArchiveHeader(bytes);
    FFlags = FHeader.Flags;
    FCompression = FHeader.Compression;
    FCreated = FHeader.Created;
}

void TPBF::LoadPoints() {
    // Offsets are int32 in the format: nothing beyond 2 GB can be part of an archive.
    const std::int64_t fileSize = std::min(FStream->Size(), kMaxArchiveSize);
    // Tests the count against the file before the vector is sized, so a damaged count cannot ask
    // for more points than there is room for headers.
    if (PointHeadersSize(FHeader.PointCount) > fileSize - kFirstBlockAt)
        throw StreamReadError();
    FPoints.assign(FHeader.PointCount, TPoint{});
    std::int64_t position = kFirstBlockAt;
    for (TPoint& point : FPoints) {
        const std::string at = " of restore point " + std::to_string(&point - FPoints.data());
        if (position + PointHeadersSize(1) > fileSize)
            throw StreamReadError();
        std::uint8_t header[kPointHeaderSize];
        ReadExact(header, kPointHeaderSize, position);
        static_cast<TPointHeader&>(point) = DecodePointHeader(header);
        point.Position = static_cast<std::int32_t>(position);
        // The list length is tested first because RecordsAt depends on it. The block must hold its
        // own head and end inside the file: at position 1000 of 1500 bytes, a block size of 600 is
        // refused.
        if (point.ListLength < 0 || point.BlockSize < RecordsAt(point) || point.BlockSize > fileSize - position)
            throw StreamReadError();
        // The rest of the block's head in one read; the check above keeps it inside the file.
        std::string head(static_cast<std::size_t>(RecordsAt(point) - PointHeadersSize(1)), '\0');
        ReadExact(head.data(), head.size(), position + PointHeadersSize(1));
        point.Description =
            UnpackText(head.substr(0, point.DescriptionLength), kMaxDescriptionLength, "the description" + at);
        const std::string names =
            UnpackText(head.substr(point.DescriptionLength, static_cast<std::size_t>(point.ListLength)),
                       MaxNameListLength(point.NewCount), "the name list" + at);
        // The list is cut at NewCount entries while ListedNames counts those in the text, so a
        // disagreement between the two stays visible.
        point.FileList = SplitListText(names, point.NewCount);
        point.ListedNames = ListEntryCount(names);
        // DataSizesAt counts from the start of the block, but head begins after the fixed header.
        // Were that header 30 bytes long and the sizes at 100, they would start at 70 in head.
        const char* sizes = head.data() + DataSizesAt(point) - PointHeadersSize(1);
        point.DataSizes.resize(point.NewCount);
        for (std::size_t i = 0; i < point.NewCount; ++i) {
            point.DataSizes[i] = static_cast<std::int32_t>(LoadLe32(sizes + kDataSizeEntrySize * i));
            // A negative size would shrink the sum checked below and let records reach past the
            // block.
            if (point.DataSizes[i] < 0)
                throw StreamReadError();
        }
        // The records and references must fit the block; then every later read stays inside it.
        if (BlockContentSize(point, point.DataSizes) > point.BlockSize)
            throw StreamReadError();
        // Needs the sizes read above, so it comes last for each point.
        LocateRecords(point);
        position += point.BlockSize;
    }
}

// The fields follow each other without separators, located by the header's lengths alone. This
// order has to match PropertiesAndToDo and PlanUpdate. LoadPoints must have run, as the start
// depends on the last block.
void TPBF::ReadProperties() {
    std::int64_t at = PointsEnd();
    TProjectProperties properties;
    properties.ProjectName = ReadBytes(at, FHeader.NameLength);
    at += FHeader.NameLength;
    properties.ProjectFolder = ReadBytes(at, FHeader.FolderLength);
    at += FHeader.FolderLength;
    // The packed form is kept beside the unpacked one, so an update that leaves the properties
    // alone can write the same bytes again.
    FPackedDescription = ReadBytes(at, FHeader.DescriptionLength);
    at += FHeader.DescriptionLength;
    FPackedMasks = ReadBytes(at, FHeader.MasksLength);
    at += FHeader.MasksLength;
    FPackedFolders = ReadBytes(at, FHeader.FoldersLength);
    properties.Description = UnpackText(FPackedDescription, kMaxDescriptionLength, "the project description");
    properties.ExcludeMasks = SplitListText(UnpackText(FPackedMasks, kMaxExclusionListLength, "the exclude masks"));
    properties.ExcludeFolders =
        SplitListText(UnpackText(FPackedFolders, kMaxExclusionListLength, "the excluded folders"));
    FProperties = std::move(properties);
    LoadToDo();
}

// A file that ends before the section, or a count of zero, means an empty list and not damage.
void TPBF::LoadToDo() {
    FToDoItems.clear();
    std::int64_t at = ToDoStart();
    const std::int64_t fileSize = FStream->Size();
    if (at >= fileSize)
        return;
    std::uint8_t number[4];
    ReadExact(number, 4, at);
    const auto n = static_cast<std::int32_t>(LoadLe32(number));
    at += 4;
    if (n == 0)
        return;
    // Each item needs at least its 8 trailing bytes: a larger count cannot be in this file.
    if (n < 0 || ToDoTrailersSize(n) > fileSize - at)
        throw StreamReadError();
    ReadExact(number, 4, at);
    const auto length = static_cast<std::int32_t>(LoadLe32(number));
    at += 4;
    // Only the 2 x N lines of the items are used.
    const TStringList lines = SplitListText(UnpackText(ReadBytes(at, length), MaxToDoTextLength(n), "the ToDo list"),
                                            2 * static_cast<std::size_t>(n));
    at += length;
    const std::string trailers = ReadBytes(at, ToDoTrailersSize(n));
    FToDoItems.resize(static_cast<std::size_t>(n));
    const auto count = static_cast<std::size_t>(n);
    for (std::size_t f = 0; f < count; ++f) {
        TToDoItem& item = FToDoItems[f];
        item.DonePoint = static_cast<std::int32_t>(LoadLe32(trailers.data() + 8 * f));
        item.Color = static_cast<std::int32_t>(LoadLe32(trailers.data() + 8 * f + 4));
        item.Text = f < lines.size() ? UnescapeToDoText(lines[f]) : std::string();
        item.Category = count + f < lines.size() ? lines[count + f] : std::string();
        // The id is the item's place in the stored list.
        item.Id = static_cast<std::int32_t>(f);
    }
}

// The inverse of UnpackText; both go by FCompression, which is one setting for the whole archive.
std::string TPBF::PackString(const std::string& s) const {
    return FCompression == kCompressionNone ? s : CompressString(s);
}

// The length limit holds with and without compression and bounds what damaged data can expand to.
// Any error on the way is replaced by one that names the affected part.
std::string TPBF::UnpackText(const std::string& packed, std::int64_t maxLength, const std::string& what) const {
    try {
        if (FCompression != kCompressionNone)
            return DecompressString(packed, maxLength);
        if (static_cast<std::int64_t>(packed.size()) > maxLength)
            throw DecompressError();
        return packed;
    } catch (const Error&) {
        throw Error("The archive is damaged: " + what + " cannot be unpacked.");
    }
}

// Callers get a usable object whether the factory is unset or returns null. A quiet run has its
// caption set but is not shown.
std::unique_ptr<TProgress> TPBF::NewProgress(const std::string& caption, bool quiet) const {
    std::unique_ptr<TProgress> progress = FProgressFactory ? FProgressFactory() : nullptr;
    if (!progress)
        progress = std::make_unique<TProgress>();
    progress->SetCaption(caption);
    if (!quiet)
        progress->Show();
    return progress;
}

// ---------------------------------------------------------------------------------------------
// Writing

TPBF::TArchiveState TPBF::CurrentState() const {
    return {FProperties, FToDoItems, FPoints.size(), {}};
}

// Memory follows the disk: TakeState runs after the commit, so an exception from planning or
// writing leaves the old properties, items and points in place. A state with a new point needs a
// writeBlock.
void TPBF::Update(TArchiveState next, const TBlockWrite& writeBlock) {
    if (!FStream)
        throw Error("The archive is not open.");
    const TUpdatePlan plan = PlanUpdate(next);
    WriteUpdate(next, plan, writeBlock);
    TakeState(std::move(next), plan);
}

// Everything that can be refused is refused here, before the first byte changes.
TPBF::TUpdatePlan TPBF::PlanUpdate(const TArchiveState& next) const {
    TUpdatePlan plan;
    // Properties that stay keep their stored bytes.
    const bool propertiesKept = next.Properties == FProperties;
    plan.Packed =
        propertiesKept ? TPackedProperties{FPackedDescription, FPackedMasks, FPackedFolders} : PackProperties(next);
    plan.Header = HeaderFor(next, plan.Packed);
    const std::string properties = next.Properties.ProjectName + next.Properties.ProjectFolder +
                                   plan.Packed.Description + plan.Packed.Masks + plan.Packed.Folders;
    const std::string toDo = ToDoSection(next.ToDoItems);

    // The new file differs from the old one from the first byte of the new block, of the tail
    // after the kept points, or of the ToDo section when nothing before it changes.
    plan.KeptEnd = kFirstBlockAt;
    if (next.PointsKept > 0)
        plan.KeptEnd = std::int64_t{FPoints[next.PointsKept - 1].Position} + FPoints[next.PointsKept - 1].BlockSize;
    // Dropped points or a new one move the properties as well, even when their text is the same,
    // so the short write is allowed just when none of that happens.
    const bool onlyToDo = propertiesKept && next.PointsKept == FPoints.size() && !next.NewPoint;
    plan.FirstChanged = onlyToDo ? ToDoStart() : plan.KeptEnd;
    // The journal keeps the used bytes the change overwrites; a new block's end is known only
    // once it is written, so then it keeps everything up to the old used end.
    const std::int64_t usedEnd = DataSize();
    plan.LastChanged =
        next.NewPoint ? usedEnd
                      : std::min(usedEnd, plan.KeptEnd + static_cast<std::int64_t>(properties.size() + toDo.size()));
    plan.Tail = onlyToDo ? toDo : properties + toDo;
    plan.TailAt = plan.FirstChanged;
    return plan;
}

// Writes the change behind the journal; on failure the file is rolled back and the error goes on.
void TPBF::WriteUpdate(TArchiveState& next, const TUpdatePlan& plan, const TBlockWrite& writeBlock) {
    BeginUpdate(plan.FirstChanged, plan.LastChanged);
    try {
        std::int64_t tailAt = plan.TailAt;
        if (next.NewPoint) {
            // Set before writeBlock runs, so the callback can work out its offsets from the point.
            next.NewPoint->Position = static_cast<std::int32_t>(plan.KeptEnd);
            writeBlock(*next.NewPoint, [this](std::int64_t offset, const void* data, std::size_t size) {
                WriteAt(offset, data, size);
            });
            // The callback must have set BlockSize by now, since the tail goes right behind the
            // block: a start of 4000 and a block of 700 put it at 4700.
            tailAt += next.NewPoint->BlockSize;
            LocateRecords(*next.NewPoint);
        }
        WriteAt(tailAt, plan.Tail.data(), plan.Tail.size());
        CommitUpdate(plan.Header);
    } catch (...) {
        RollbackUpdate();
        throw;
    }
}

// The committed change becomes the object's state.
void TPBF::TakeState(TArchiveState next, const TUpdatePlan& plan) {
    FProperties = std::move(next.Properties);
    FToDoItems = std::move(next.ToDoItems);
    FPoints.resize(next.PointsKept);
    if (next.NewPoint)
        FPoints.push_back(std::move(*next.NewPoint));
    FPackedDescription = plan.Packed.Description;
    FPackedMasks = plan.Packed.Masks;
    FPackedFolders = plan.Packed.Folders;
    FHeader = plan.Header;
}

// Lengths are checked twice: unpacked against the limits used in reading, then packed against the
// 16-bit length fields. The name and the folder are stored as they are, so one check each is
// enough.
TPBF::TPackedProperties TPBF::PackProperties(const TArchiveState& state) const {
    const TProjectProperties& properties = state.Properties;
    if (properties.ProjectName.size() > kMaxNameLength)
        throw Error("The project name is longer than 255 bytes.");
    if (properties.ProjectFolder.size() > kMaxShortLength)
        throw Error("The project folder is longer than 65535 bytes.");
    const std::string masks = ListText(properties.ExcludeMasks);
    const std::string folders = ListText(properties.ExcludeFolders);
    // What a reader would take for damage is never written.
    if (static_cast<std::int64_t>(properties.Description.size()) > kMaxDescriptionLength ||
        static_cast<std::int64_t>(masks.size()) > kMaxExclusionListLength ||
        static_cast<std::int64_t>(folders.size()) > kMaxExclusionListLength)
        throw Error("The project description or exclusions are too long to be stored.");
    TPackedProperties packed{PackString(properties.Description), PackString(masks), PackString(folders)};
    if (packed.Description.size() > kMaxShortLength || packed.Masks.size() > kMaxShortLength ||
        packed.Folders.size() > kMaxShortLength)
        throw Error("The project description or exclusions are too long to be stored.");
    return packed;
}

// The narrowing below relies on lengths that PackProperties has limited or that were read from
// such fields; a 256-byte name would otherwise be recorded as 0.
TArchiveHeader TPBF::HeaderFor(const TArchiveState& state, const TPackedProperties& packed) const {
    const std::size_t points = state.PointsKept + (state.NewPoint ? 1 : 0);
    // Tested before the cast, where 65536 points would become 0.
    if (points > UINT16_MAX)
        throw Error("The archive cannot hold more than 65535 restore points.");
    // Copied so that fields not set below keep their present values.
    TArchiveHeader header = FHeader;
    header.Flags = FFlags;
    header.Compression = FCompression;
    header.Created = FCreated;
    header.NameLength = static_cast<std::uint8_t>(state.Properties.ProjectName.size());
    header.DescriptionLength = static_cast<std::uint16_t>(packed.Description.size());
    header.FolderLength = static_cast<std::uint16_t>(state.Properties.ProjectFolder.size());
    header.MasksLength = static_cast<std::uint16_t>(packed.Masks.size());
    header.FoldersLength = static_cast<std::uint16_t>(packed.Folders.size());
    header.PointCount = static_cast<std::uint16_t>(points);
    return header;
}

// Unlike an update, this changes the members at once. CreateNew uses it when there is no stored
// state that they would have to match.
TArchiveHeader TPBF::MakeHeader() {
    const TArchiveState state = CurrentState();
    const TPackedProperties packed = PackProperties(state);
    FHeader = HeaderFor(state, packed);
    FPackedDescription = packed.Description;
    FPackedMasks = packed.Masks;
    FPackedFolders = packed.Folders;
    return FHeader;
}

// Needs the packed strings from MakeHeader, and keeps the order in which ReadProperties takes the
// fields apart.
std::string TPBF::PropertiesAndToDo() const {
    return FProperties.ProjectName + FProperties.ProjectFolder + FPackedDescription + FPackedMasks + FPackedFolders +
           ToDoSection(FToDoItems);
}

// Writes what LoadToDo reads: the count, the packed length, the packed lines, then eight bytes per
// item. An empty list is four zero bytes.
std::string TPBF::ToDoSection(const std::vector<TToDoItem>& items) const {
    std::string section;
    AppendLe32(section, static_cast<std::uint32_t>(items.size()));
    if (items.empty())
        return section;
    TStringList lines;
    lines.reserve(2 * items.size());
    for (const TToDoItem& item : items)
        lines.push_back(EscapeToDoText(MemoTextToStored(item.Text))); // a lone CR or LF would split the item
    for (const TToDoItem& item : items)
        lines.push_back(SingleLine(item.Category));
    const std::string text = ListText(lines);
    // The same limit that LoadToDo applies, so a list that could not be read back is refused while
    // planning, before the file changes.
    if (static_cast<std::int64_t>(text.size()) > MaxToDoTextLength(static_cast<std::int64_t>(items.size())))
        throw Error("The ToDo list is too long to be stored.");
    const std::string packed = PackString(text);
    AppendLe32(section, static_cast<std::uint32_t>(packed.size()));
    section += packed;
    for (const TToDoItem& item : items) {
        // The unsigned cast keeps the bits of negative values: -1 is stored as four FF bytes and
        // is -1 again after LoadToDo casts it back.
        AppendLe32(section, static_cast<std::uint32_t>(item.DonePoint));
        AppendLe32(section, static_cast<std::uint32_t>(item.Color));
    }
    return section;
}

// Both refusals come before the journal is created. The range must cover every old byte in use
// that the block and the tail will overwrite.
void TPBF::BeginUpdate(std::int64_t firstChanged, std::int64_t lastChanged) {
    if (!FStream)
        throw Error("The archive is not open.");
    if (FReadOnly)
        throw Error("The archive is open for reading only.");
    FJournal = TJournal::Begin(FFileSystem, JournalName(), *FStream, firstChanged, lastChanged);
}

// Checked for each piece, because a new block's size is not known beforehand. Going over the limit
// throws inside WriteUpdate, which then rolls back what was written so far.
void TPBF::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    if (offset + static_cast<std::int64_t>(size) > kMaxArchiveSize)
        throw Error(kArchiveTooLarge);
    FStream->WriteAt(data, size, offset);
}

void TPBF::CommitUpdate(const TArchiveHeader& header) {
    // New bytes first, the header last, each made durable before the journal goes.
    FStream->Sync();
    std::uint8_t bytes[kArchiveHeaderSize];
    EncodeArchiveHeader(header, bytes);
    // The header is what makes the new tail count: its lengths and point count would lead a reader
    // to unfinished bytes if it reached the disk before them.
    FStream->WriteAt(bytes, kArchiveHeaderSize, 0);
    FStream->Sync();
    // FJournal is still set if this or an earlier step throws, so WriteUpdate can undo the new
    // header too.
    FJournal->Commit();
    FJournal.reset();
}

// Called while another exception is being handled, so it lets none out and the original error
// reaches the caller. After a failed rollback the archive is closed, and a further Update reports
// that it is not open.
void TPBF::RollbackUpdate() noexcept {
    if (!FJournal)
        return;
    try {
        FJournal->Rollback(*FStream);
        FJournal.reset();
    } catch (...) {
        // The journal stays and the file may hold half of the change: let go of it, so that the
        // next Open (here or in another process) finishes the rollback before anyone reads it.
        Close();
    }
}

} // namespace vk
