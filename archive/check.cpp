#include "archive/check.h"

#include "archive/journal.h"
#include "archive/pbf.h"
#include "archive/restore_places.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/listtext.h"

#include <set>

namespace vk {

namespace {

class TChecker {
public:
    TChecker(const std::string& fileName, bool readData, TFileSystem& fs, TProgress* progress)
        : FFileName(fileName), FReadData(readData), FFileSystem(fs), FProgress(progress), FPBF(fileName, fs) {}

    std::vector<TFinding> Run() {
        // Opening rolls a leftover journal back when it can; what remains is reported.
        const TJournal::TState journal = InspectJournal();
        // The journal's state was taken before this call because opening may remove the journal.
        // The report comes afterwards because its wording depends on whether the journal is still
        // there.
        const bool opened = Open();
        if (journal != TJournal::TState::None)
            ReportJournal(journal);
        // What has been found so far, journal report included, is still returned. The later checks
        // would read through FRaw, which is null at this point.
        if (!opened)
            return FFindings;
        CheckHeader();
        if (FProgress)
            FProgress->ProgressSetMax(FPBF.PointCount());
        for (int i = 0; i < FPBF.PointCount(); ++i) {
            CheckPoint(i);
            if (FProgress)
                FProgress->ProgressStep(1);
        }
        CheckToDo();
        CheckSizes();
        return FFindings;
    }

private:
    void Damage(const std::string& text) { FFindings.push_back({true, text, {}, std::string::npos}); }
    void Note(const std::string& text) { FFindings.push_back({false, text, {}, std::string::npos}); }
    static std::string At(int point) { return "Restore point " + std::to_string(point) + ": "; }
    // A finding of restore point `point` about its stored file `name`.
    void Named(bool damage, int point, const std::string& name, const std::string& rest) {
        // The prefix length is also the position of the opening quote: "Restore point 3: " has 17
        // characters, so NameAt is 17. FindingText relies on this, so nothing may be put between
        // the prefix and the quote.
        const std::string at = At(point);
        FFindings.push_back({damage, at + "\"" + name + "\"" + rest, name, at.size()});
    }
    void NamedDamage(int point, const std::string& name, const std::string& rest) { Named(true, point, name, rest); }

    std::string JournalName() const { return FFileName + "-journal"; }

    // A journal that cannot be read becomes a damage finding here and then counts as None, so Run
    // goes on to open the archive and ReportJournal adds no second finding.
    TJournal::TState InspectJournal() {
        try {
            return TJournal::Inspect(FFileSystem, JournalName());
        } catch (const Error& e) {
            Damage("The journal \"" + JournalName() + "\" cannot be read: " + e.what());
            return TJournal::TState::None;
        }
    }

    void ReportJournal(TJournal::TState found) {
        // Starts as true so that when Exists throws, the journal counts as still present and no
        // rollback or removal is claimed that was not seen.
        bool left = true;
        try {
            left = FFileSystem.Exists(JournalName());
        } catch (const Error&) {
        }
        const std::string journal = "\"" + JournalName() + "\"";
        if (found == TJournal::TState::Valid && !left)
            Note("An interrupted change left " + journal + " behind; it was rolled back.");
        else if (found == TJournal::TState::Valid)
            Note("An interrupted change left " + journal +
                 " behind and it could not be rolled back now (a program is writing the archive, or the archive "
                 "or its folder cannot be written here). Checked as it will be after the rollback.");
        else if (!left)
            Note("An incomplete journal " + journal +
                 " was left behind; the archive was not touched and the "
                 "journal was removed.");
        else
            Note("An incomplete journal " + journal +
                 " is left behind and could not be removed now; the archive was "
                 "not touched.");
    }

    bool Open() {
        try {
            // NoFolder lets the check go on just as Ok does. Every other result adds one damage
            // finding and ends the run.
            switch (FPBF.Open(true)) {
            case TOpenResult::Ok:
            case TOpenResult::NoFolder:
                break;
            case TOpenResult::Missing:
                Damage("\"" + FFileName + "\" does not exist.");
                return false;
            case TOpenResult::NotArchive:
                Damage("\"" + FFileName + "\" is not a project backup file.");
                return false;
            default:
                Damage("\"" + FFileName + "\" cannot be opened.");
                return false;
            }
            auto raw = FFileSystem.Open(FFileName, TOpenMode::ReadOnly);
            if (!raw)
                throw StreamReadError();
            // The raw handle is wrapped in a view that takes the journal into account, so when a
            // rollback is still pending the bytes read here are those after it, in line with what
            // the journal note says.
            FRaw = TJournal::SnapshotView(FFileSystem, FFileName + "-journal", std::move(raw));
            std::uint8_t header[kArchiveHeaderSize];
            ReadRaw(header, kArchiveHeaderSize, 0);
            FHeader = DecodeArchiveHeader(header);
        } catch (const Error& e) {
            Damage(std::string("The archive does not open: ") + e.what());
            return false;
        }
        return true;
    }

    // A short read throws, so callers do not decode a partly filled buffer.
    void ReadRaw(void* buffer, std::size_t size, std::int64_t offset) {
        if (FRaw->ReadAt(buffer, size, offset) != size)
            throw StreamReadError();
    }

    void CheckHeader() {
        if ((FHeader.Flags & ~pfCompareByHash) != 0)
            Note("The header sets flag bits that have no meaning (" + std::to_string(FHeader.Flags) + ").");
    }

    // --- restore points ------------------------------------------------------------------

    void CheckPoint(int i) {
        const TPoint& point = FPBF.Point(i);
        // The size is worked out again from the point's fields and its data sizes, then held
        // against the recorded one.
        const std::int64_t contents = BlockContentSize(point, point.DataSizes);
        if (contents != point.BlockSize)
            Damage(At(i) + "the block is " + std::to_string(point.BlockSize) + " bytes, its contents " +
                   std::to_string(contents) + ".");
        if (point.ListedNames != point.NewCount)
            Damage(At(i) + "the name list has " + std::to_string(point.ListedNames) + " names for " +
                   std::to_string(point.NewCount) + " stored files.");
        // An error while reading one restore point ends the checks of that point alone; Run
        // carries on with the next.
        try {
            CheckStoredFiles(i);
            // The effective list is built by following the references, so it is left out when one
            // of them leads to a point or file that does not exist.
            if (CheckReferences(i))
                CheckEffectiveList(i);
        } catch (const Error& e) {
            Damage(At(i) + "does not read: " + e.what());
        }
    }

    void CheckStoredFiles(int i) {
        const TPoint& point = FPBF.Point(i);
        // Takes the smaller count so that both the record and its name exist: with 5 stored files
        // but 3 names, the first 3 are checked.
        const std::size_t count = std::min<std::size_t>(point.NewCount, point.FileList.size());
        // Holds the start of record k. It moves on by the full record size at the end of each
        // pass, so a file with findings must still reach that step or later records would be read
        // from the wrong place.
        std::int64_t at = point.Position + RecordsAt(point);
        for (std::size_t k = 0; k < count; ++k) {
            const TEffectiveFile file =
                FPBF.ResolveReference({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(k)});
            const std::int32_t stored = point.DataSizes[k];
            if (file.Size < 0)
                NamedDamage(i, file.Name, " has a negative size.");
            else if (!IsPackedData(FPBF.Compression(), stored)) {
                // Data that is not packed is stored byte for byte, so its stored length must equal
                // the file's size.
                if (stored != file.Size)
                    NamedDamage(i, file.Name,
                                " is " + std::to_string(file.Size) + " bytes, but " + std::to_string(stored) +
                                    " bytes are stored.");
            } else {
                // Packed data begins with its unpacked length, four bytes in little-endian order.
                // It is read as signed: FF FF FF FF gives -1, which cannot match, since negative
                // sizes were caught above.
                std::uint8_t length[kPackedLengthSize];
                ReadRaw(length, kPackedLengthSize, at + kRecordDataAt);
                if (static_cast<std::int32_t>(LoadLe32(length)) != file.Size)
                    NamedDamage(i, file.Name,
                                " is " + std::to_string(file.Size) + " bytes, but its packed data says " +
                                    std::to_string(static_cast<std::int32_t>(LoadLe32(length))) + ".");
            }
            // For example, 0x120 leaves 0x100 after the mask and is noted, while 0x20 leaves
            // nothing.
            if ((file.Attributes & ~0xFF) != 0)
                Named(false, i, file.Name, " has attribute bits beyond the low eight.");
            if (FReadData)
                CheckContent(i, file);
            at += RecordSize(stored);
        }
    }

    // The content passes through the digest and the byte counter piece by piece and is not
    // collected here. A file that fails to unpack ends its own check, and the loop in
    // CheckStoredFiles goes on to the next.
    void CheckContent(int i, const TEffectiveFile& file) {
        Md5 md5;
        std::int64_t size = 0;
        try {
            FPBF.ReadContentTo(
                file,
                [&](const char* data, std::size_t n) {
                    md5.Update(data, n);
                    size += static_cast<std::int64_t>(n);
                },
                FProgress);
        } catch (const Error& e) {
            NamedDamage(i, file.Name, std::string(" does not unpack: ") + e.what());
            return;
        }
        // The size is judged first, so a file of the wrong length gives one finding, not a digest
        // mismatch as well. Digests are compared only when the archive has the compare-by-hash
        // flag.
        if (size != file.Size)
            NamedDamage(i, file.Name,
                        " unpacks to " + std::to_string(size) + " bytes instead of " + std::to_string(file.Size) + ".");
        else if (FPBF.HasFlag(pfCompareByHash) && !DigestsEqual(md5.Finish(), file.Digest))
            NamedDamage(i, file.Name, " does not match its MD5 digest.");
    }

    // True when every reference names a stored record of an older restore point.
    bool CheckReferences(int i) {
        const TPoint& point = FPBF.Point(i);
        std::int64_t at = point.Position + RecordsAt(point);
        // The references come right after the last record, so their offset is found by adding up
        // the sizes of all records.
        for (std::int32_t size : point.DataSizes)
            at += RecordSize(size);
        std::string refs(kReferenceSize * point.RefCount, '\0');
        ReadRaw(refs.data(), refs.size(), at);
        bool sound = true;
        for (std::size_t j = 0; j < point.RefCount; ++j) {
            const TFileReference ref =
                DecodeReference(reinterpret_cast<const std::uint8_t*>(refs.data()) + kReferenceSize * j);
            const std::string which = "reference " + std::to_string(j) + " (" + std::to_string(ref.PointIndex) + ", " +
                                      std::to_string(ref.FileIndex) + ")";
            // The point's own index is refused too: point 3 may refer to points 0 to 2, and point
            // 0 to none. This test must come first, as it keeps the index in range for the Point
            // calls in the next branch.
            if (ref.PointIndex >= i) {
                Damage(At(i) + which + " does not point to an older restore point.");
                sound = false;
            } else if (ref.FileIndex >= FPBF.Point(ref.PointIndex).NewCount ||
                       ref.FileIndex >= FPBF.Point(ref.PointIndex).FileList.size()) {
                Damage(At(i) + which + " points past the files stored there.");
                sound = false;
            }
        }
        return sound;
    }

    void CheckEffectiveList(int i) {
        const TEffectiveList files = FPBF.EffectiveList(i, true);
        std::set<std::string> names;
        // Every repeat after the first gives a finding, so a name listed three times is reported
        // twice.
        for (const TEffectiveFile& file : files)
            if (!names.insert(file.Name).second)
                NamedDamage(i, file.Name, " is listed twice.");
        // What a restore with paths refuses, by its own rule: the rest of the point restores.
        const TRestorePlaces places(files.Files(), true);
        for (std::size_t k = 0; k < files.size(); ++k)
            if (places.Refusal(k) != TRefusal::None)
                Named(false, i, files[k].Name, " cannot be restored: " + RefusalText(places.Refusal(k)));
    }

    // --- tail ----------------------------------------------------------------------------

    void CheckToDo() {
        try {
            const std::int64_t start = FPBF.PointsEnd() + PropertiesSize(FHeader);
            const auto n = FPBF.ToDoItems().size();
            if (n > 0) {
                std::uint8_t length[4];
                ReadRaw(length, 4, start + kToDoCountSize);
                const auto packed = static_cast<std::int32_t>(LoadLe32(length));
                // Checked before the buffer is made: a negative length would turn into a huge
                // unsigned size, and one larger than the file cannot be real.
                if (packed < 0 || packed > FRaw->Size())
                    throw StreamReadError();
                std::string text(static_cast<std::size_t>(packed), '\0');
                ReadRaw(text.data(), text.size(), start + kToDoTextAt);
                if (FPBF.Compression() != kCompressionNone)
                    text = DecompressString(text, MaxToDoTextLength(static_cast<std::int64_t>(n)));
                const std::size_t lines = ListEntryCount(text);
                // Each item takes two lines, so 3 items need 6.
                if (lines != 2 * n)
                    Damage("The ToDo list has " + std::to_string(lines) + " lines for " + std::to_string(n) +
                           " items (" + std::to_string(2 * n) + " expected).");
            }
        } catch (const Error& e) {
            Damage(std::string("The ToDo list does not read: ") + e.what());
        }
        // Runs even if the text above did not read, since it uses the items FPBF holds. With 5
        // restore points, values from -1 to 4 pass.
        for (const TToDoItem& item : FPBF.ToDoItems())
            if (item.DonePoint < -1 || item.DonePoint >= FPBF.PointCount())
                Note("ToDo item " + std::to_string(item.Id) + " is marked done in restore point " +
                     std::to_string(item.DonePoint) + ", which does not exist.");
    }

    void CheckSizes() {
        try {
            const std::int64_t used = FPBF.DataSize();
            const std::int64_t size = FPBF.ArchiveSize();
            if (used > kMaxArchiveSize)
                Damage("The used size " + std::to_string(used) + " is beyond what the format can address.");
            // Independent of the limit test above, so one used size can give both findings. With
            // 900 bytes used in a file of 1000, the result is a note about 100 unused bytes.
            if (used > size)
                Damage("The used size " + std::to_string(used) + " is beyond the end of the file (" +
                       std::to_string(size) + " bytes).");
            else if (used < size)
                Note(std::to_string(size - used) + " unused bytes follow the used part; shrinking removes them.");
        } catch (const Error& e) {
            Damage(std::string("The used size cannot be read: ") + e.what());
        }
    }

    std::string FFileName;
    bool FReadData;
    // Not owned, like FProgress, which may be null; both must outlive the checker.
    TFileSystem& FFileSystem;
    TProgress* FProgress;
    TPBF FPBF;
    std::unique_ptr<TFileHandle> FRaw;
    TArchiveHeader FHeader;
    std::vector<TFinding> FFindings;
};

} // namespace

std::vector<TFinding> CheckArchive(const std::string& fileName, bool readData, TFileSystem& fs, TProgress* progress) {
    return TChecker(fileName, readData, fs, progress).Run();
}

std::string FindingText(const TFinding& finding, const std::function<std::string(const std::string&)>& showName) {
    if (finding.NameAt == std::string::npos)
        return finding.Text;
    std::string text = finding.Text;
    // Adds 2 for the quotes, so for a.txt 7 characters are replaced and showName has to supply any
    // quotes it wants shown.
    return text.replace(finding.NameAt, finding.Name.size() + 2, showName(finding.Name));
}

// Notes do not count, and an empty list is sound.
bool IsSound(const std::vector<TFinding>& findings) {
    for (const TFinding& finding : findings)
        if (finding.Damage)
            return false;
    return true;
}

} // namespace vk
