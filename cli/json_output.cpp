/*
 * Builds JSON text from an open archive or from results its caller has gathered, and writes a
 * finished document to standard output. Each builder fills its own writer and returns the text, so
 * nothing reaches the output until PrintJson gets the whole document. The builders share two
 * helpers that write at the writer's current position: StringArray needs a key set just before it,
 * and FileMembers needs an open object. Builders that list file versions go through FileMembers,
 * which keeps their date, size, attributes and digest keys alike.
 */
#include "cli/json_output.h"

#include "support/daycount.h"
#include "support/errors.h"
#include "support/fd.h"
#include "support/json_writer.h"
#include "support/stored_text.h"

#include <cstdio>
#include <unistd.h>

namespace vk::cli {

namespace {

std::string IsoDate(double dayCount) {
    const TDateParts t = DecodeDayCount(dayCount);
    // The usual result has 19 characters, such as "2024-03-05T07:04:09", and no zone suffix.
    // snprintf cuts off anything that would not fit.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return text;
}

// JSON escapes every byte itself: names go in as this system spells them, nothing more.
void StringArray(TJsonWriter& json, const TStringList& list, bool names) {
    json.BeginArray();
    for (const std::string& item : list)
        json.String(names ? ToNativeName(item) : item);
    json.EndArray();
}

// A stored file's record: its date, size, attributes and, in a hash archive, its digest.
void FileMembers(TJsonWriter& json, const TPBF& pbf, const TEffectiveFile& file) {
    json.Member("date", IsoDate(file.FileDate)).Member("size", file.Size).Member("attributes", file.Attributes);
    // The key is written in either case, with null where the archive compares by date, so a reader
    // finds the same keys in every file record.
    json.Key("md5");
    if (pbf.HasFlag(pfCompareByHash))
        json.String(DigestHex(file.Digest));
    else
        json.Null();
}

} // namespace

std::string InfoJson(const TPBF& pbf) {
    int open = 0;
    // A negative DonePoint marks an open item. Points count from 0, so an item done in the very
    // first point is closed: values -1, 0 and 3 give three items, one of them open.
    for (const TToDoItem& item : pbf.ToDoItems())
        open += item.DonePoint < 0 ? 1 : 0;
    TJsonWriter json;
    json.BeginObject()
        .Member("name", pbf.ProjectName())
        .Member("folder", pbf.ProjectFolder())
        .Member("description", pbf.Properties().Description)
        .Member("compare", pbf.HasFlag(pfCompareByHash) ? "hash" : "date")
        .Member("compression", pbf.Compression() == kCompressionZlib ? "zlib" : "none");
    json.Key("excluded_masks");
    // Masks go out exactly as stored. The folders below are names and are converted to this
    // system's spelling.
    StringArray(json, pbf.Properties().ExcludeMasks, false);
    json.Key("excluded_folders");
    StringArray(json, pbf.Properties().ExcludeFolders, true);
    json.Member("file_size", pbf.ArchiveSize())
        .Member("data_size", pbf.DataSize())
        .Member("points", pbf.PointCount())
        .Member("todo_items", static_cast<int>(pbf.ToDoItems().size()))
        .Member("todo_open", open)
        .EndObject();
    return json.Text();
}

std::string PointsJson(const TPBF& pbf) {
    TJsonWriter json;
    json.BeginArray();
    // Newest first: three points come out as 2, 1, 0, and an archive without points gives an empty
    // array. "files" adds new and referenced files, so 2 new and 5 referenced ones give 7, with
    // "new_files" 2.
    for (int i = pbf.PointCount() - 1; i >= 0; --i)
        json.BeginObject()
            .Member("point", i)
            .Member("version", pbf.PointVersionText(i))
            .Member("date", IsoDate(pbf.PointDate(i)))
            .Member("size", pbf.PointSize(i))
            .Member("files", pbf.PointNewCount(i) + pbf.PointRefCount(i))
            .Member("new_files", pbf.PointNewCount(i))
            .Member("description", pbf.PointDescription(i))
            .EndObject();
    json.EndArray();
    return json.Text();
}

std::string FilesJson(const TPBF& pbf, const TEffectiveList& files) {
    TJsonWriter json;
    json.BeginArray();
    for (const TEffectiveFile& file : files) {
        json.BeginObject().Member("name", ToNativeName(file.Name));
        FileMembers(json, pbf, file);
        json.Member("stored_in", static_cast<int>(file.PointIndex)).EndObject();
    }
    json.EndArray();
    return json.Text();
}

// Runs from the oldest point to the newest, the reverse of PointsJson. Points that lack the file
// are left out, so the "point" values may have gaps. The name is looked up as given, so the caller
// must pass it in its stored spelling.
std::string HistoryJson(const TPBF& pbf, const std::string& storedName) {
    TJsonWriter json;
    json.BeginArray();
    for (int point = 0; point < pbf.PointCount(); ++point)
        if (auto file = pbf.FindStoredFile(point, storedName)) {
            json.BeginObject().Member("point", point).Member("version", pbf.PointVersionText(point));
            FileMembers(json, pbf, *file);
            json.EndObject();
        }
    json.EndArray();
    return json.Text();
}

std::string FindJson(const TPBF& pbf, const std::vector<TFoundVersion>& found) {
    TJsonWriter json;
    json.BeginArray();
    for (const TFoundVersion& v : found) {
        json.BeginObject()
            .Member("name", ToNativeName(v.Name))
            .Member("point", v.Point)
            .Member("version", pbf.PointVersionText(v.Point))
            .Member("deleted", v.Deleted);
        // A deletion has no file record to read, so its date is that of the point. The nulls stand
        // for the other keys FileMembers would write and keep both kinds of entry the same shape.
        if (v.Deleted) {
            json.Member("date", IsoDate(pbf.PointDate(v.Point)));
            json.Key("size").Null().Key("attributes").Null().Key("md5").Null();
        } else {
            FileMembers(json, pbf, v.File);
        }
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}

// Only damage makes an archive unsound: two notes and one damage give "damage" 1 and "sound"
// false, while notes alone or no findings give 0 and true. The totals follow the array because
// they are known only after the loop.
std::string CheckJson(const std::vector<TFinding>& findings) {
    TJsonWriter json;
    int damage = 0;
    json.BeginObject().Key("findings").BeginArray();
    for (const TFinding& finding : findings) {
        json.BeginObject().Member("kind", finding.Damage ? "damage" : "note").Member("text", finding.Text).EndObject();
        damage += finding.Damage ? 1 : 0;
    }
    json.EndArray().Member("damage", damage).Member("sound", damage == 0).EndObject();
    return json.Text();
}

void PrintJson(const std::string& document) {
    // This goes straight to the descriptor, past stdio's buffer, so text left unflushed in stdout
    // would come out after the document. No line end is added here, and a failed write ends in an
    // exception.
    if (!WriteAll(STDOUT_FILENO, document.data(), document.size()))
        throw StreamWriteError();
}

} // namespace vk::cli
