/*
 * Searches stored file contents for a regular expression and reports the matches while it goes.
 * The list of files is made first, and each file gets a key that names its content. Counting how
 * often each key occurs tells the main loop whether matched lines are worth keeping for a later
 * file. Each file then either replays kept lines or has its content unpacked and searched, and
 * both ways report through the same callback. The counting must be finished before the first file
 * is searched.
 */
#include "archive/history_grep.h"

#include <algorithm>
#include <unordered_map>

namespace vk {

namespace {

bool NameWanted(const TGrepScope& scope, const std::string& name) {
    if (scope.Names.empty())
        return true;
    // The key is made once and serves all patterns.
    const std::string key = TNamePattern::Key(name);
    for (const TNamePattern& pattern : scope.Names)
        if (pattern.MatchesKey(key))
            return true;
    return false;
}

// The files a search visits, in order, with the restore point each is reported under.
// A link's content is a name, not text of the project.
bool Searchable(const TEffectiveFile& file) {
    return (file.Attributes & faSymLink) == 0;
}

// For a single restore point each file is paired with the point searched, even if an older one
// stores it; with all versions it is paired with the point that stores it.
std::vector<std::pair<int, TEffectiveFile>> FilesToSearch(TPBF& pbf, const TGrepScope& scope) {
    std::vector<std::pair<int, TEffectiveFile>> files;
    if (scope.Point != TGrepScope::kAllVersions) {
        for (const TEffectiveFile& file : pbf.EffectiveList(scope.Point, true))
            if (Searchable(file) && NameWanted(scope, file.Name))
                files.emplace_back(scope.Point, file);
        return files;
    }
    std::vector<TFileReference> records;
    for (int p = 0; p < pbf.PointCount(); ++p) {
        const TPoint& point = pbf.Point(p);
        const std::size_t stored = std::min<std::size_t>(point.FileList.size(), point.NewCount);
        for (std::size_t i = 0; i < stored; ++i)
            if (NameWanted(scope, point.FileList[i]))
                records.push_back({static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(i)});
    }
    // Links can be dropped only here, because the attributes come with the resolved record and not
    // with the name list.
    for (TEffectiveFile& file : pbf.ResolveReferences(records))
        if (Searchable(file))
            files.emplace_back(file.PointIndex, std::move(file));
    return files;
}

// What identifies a content: its digest where the archive keeps them, else its stored record.
std::string ContentKey(const TEffectiveFile& file, bool byDigest) {
    if (byDigest)
        return std::string(file.Digest.begin(), file.Digest.end());
    return std::to_string(file.PointIndex) + ":" + std::to_string(file.FileIndex);
}

// The matched lines of contents that files still to come share, within a memory budget.
class TKeptMatches {
public:
    // What one content gave, and how many listed files still have it.
    struct TContent {
        // Raised by Count for each listed file and lowered by Use. With three files sharing a
        // content it is 3 after counting, then 2, 1 and 0 as they are visited.
        int UsesLeft = 0;
        bool Kept = false; // searched, and everything below is whole
        TContentOutcome Outcome;
        std::vector<TMatchedLine> Lines;
        std::size_t Bytes = 0;
    };

    explicit TKeptMatches(std::size_t budget) : FBudget(budget) {}

    // The reference stays valid while other contents are added, as an unordered_map does not move
    // its elements; it ends when Done erases the entry.
    TContent& Use(const std::string& key) {
        TContent& content = FContents[key];
        --content.UsesLeft;
        return content;
    }
    void Count(const std::string& key) { ++FContents[key].UsesLeft; }

    // Keeps a line for the files still to come when it fits; else the content is searched again.
    void Keep(TContent& content, int number, std::string_view text) {
        if (content.UsesLeft == 0 || content.Bytes == kDropped)
            return;
        const std::size_t bytes = text.size() + sizeof(TMatchedLine);
        // Lines already kept are given up too, as a partial list would replay as if it were whole.
        // With a budget of 100, 60 in use and 30 of that from this content, a line costing 50
        // would make 110, so the 30 are returned and FBytes falls to 30.
        if (FBytes + bytes > FBudget) {
            Release(content);
            content.Bytes = kDropped;
            return;
        }
        content.Lines.push_back({number, std::string(text)});
        content.Bytes += bytes;
        FBytes += bytes;
    }
    void Searched(TContent& content, const TContentOutcome& outcome) {
        // Clearing the dropped mark lets the next file with this content try again, when other
        // contents may have freed room.
        content.Kept = content.Bytes != kDropped;
        content.Outcome = outcome;
        if (!content.Kept)
            content.Bytes = 0;
    }
    void Done(const std::string& key, TContent& content) {
        if (content.UsesLeft > 0)
            return;
        Release(content);
        FContents.erase(key);
    }

private:
    // Stands in Bytes during a search to turn away the remaining lines; it is no size and must not
    // be subtracted from FBytes.
    static constexpr std::size_t kDropped = static_cast<std::size_t>(-1);

    void Release(TContent& content) {
        if (content.Bytes != kDropped)
            FBytes -= content.Bytes;
        content.Bytes = 0;
        content.Lines = {};
    }

    std::unordered_map<std::string, TContent> FContents; // by ContentKey
    const std::size_t FBudget;
    std::size_t FBytes = 0;
};

} // namespace

TGrepCounts GrepArchive(TPBF& pbf, const TLineRegex& regex, const TGrepScope& scope,
                        const std::function<void(const TGrepHit&)>& report, std::size_t keptBytes) {
    const bool byDigest = pbf.HasFlag(pfCompareByHash);
    const std::vector<std::pair<int, TEffectiveFile>> files = FilesToSearch(pbf, scope);
    std::vector<std::string> keys;
    keys.reserve(files.size());
    TKeptMatches kept(keptBytes);
    for (const auto& entry : files)
        kept.Count(keys.emplace_back(ContentKey(entry.second, byDigest)));

    TGrepCounts counts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [point, file] = files[i];
        ++counts.Files;
        TKeptMatches::TContent& content = kept.Use(keys[i]);
        TGrepHit hit{point, file.Name, false, 0, {}};
        const auto line = [&](int number, std::string_view text) {
            hit.Line = number;
            hit.Text = text;
            report(hit);
        };
        if (content.Kept) {
            for (const TMatchedLine& matched : content.Lines)
                line(matched.Number, matched.Text);
        } else if (file.Size != 0) {
            ++counts.Unpacked;
            TContentSearch search(regex, [&](int number, std::string_view text) {
                line(number, text);
                kept.Keep(content, number, text);
            });
            pbf.ReadContentTo(file, [&](const char* data, std::size_t size) { search.Feed(data, size); });
            kept.Searched(content, search.Finish());
        } else {
            // An empty file is not unpacked or counted as such, and gets an outcome without a
            // match.
            kept.Searched(content, {});
        }
        // The outcome is stored even when the lines were dropped, so this test serves replayed and
        // freshly searched contents alike.
        if (content.Outcome.Binary && content.Outcome.Matched) {
            hit.Binary = true;
            hit.Line = 0;
            hit.Text = {};
            report(hit);
        }
        // Must come last, as it may erase the entry that content refers to.
        kept.Done(keys[i], content);
    }
    return counts;
}

} // namespace vk
