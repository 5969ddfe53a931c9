#include "archive/history_grep.h"

#include <algorithm>
#include <unordered_map>

namespace vk {

namespace {

bool NameWanted(const TGrepScope& scope, const std::string& name) {
    if (scope.Names.empty())
        return true;
    const std::string key = TNamePattern::Key(name);
    for (const TNamePattern& pattern : scope.Names)
        if (pattern.MatchesKey(key))
            return true;
    return false;
}

// The files a search visits, in order, with the restore point each is reported under.
std::vector<std::pair<int, TEffectiveFile>> FilesToSearch(TPBF& pbf, const TGrepScope& scope) {
    std::vector<std::pair<int, TEffectiveFile>> files;
    if (scope.Point != TGrepScope::kAllVersions) {
        pbf.BuildEffectiveList(scope.Point, true);
        for (const TEffectiveFile& file : pbf.EffectiveFiles())
            if (NameWanted(scope, file.Name))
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
    for (TEffectiveFile& file : pbf.ResolveReferences(records))
        files.emplace_back(file.PointIndex, std::move(file));
    return files;
}

// What identifies a content: its digest where the archive keeps them, else its stored record.
std::string ContentKey(const TEffectiveFile& file, bool byDigest) {
    if (byDigest)
        return std::string(file.Digest.begin(), file.Digest.end());
    return std::to_string(file.PointIndex) + ":" + std::to_string(file.FileIndex);
}

} // namespace

TGrepCounts GrepArchive(TPBF& pbf, const TLineRegex& regex, const TGrepScope& scope,
                        const std::function<void(const TGrepResult&)>& report) {
    const bool byDigest = pbf.HasFlag(pfCompareByHash);
    std::unordered_map<std::string, TContentMatches> searched; // by ContentKey
    TGrepCounts counts;
    for (const auto& [point, file] : FilesToSearch(pbf, scope)) {
        if (file.Attributes & faSymLink)
            continue; // its content is a name, not text of the project
        ++counts.Files;
        auto [it, added] = searched.try_emplace(ContentKey(file, byDigest));
        if (added && file.Size != 0) {
            ++counts.Unpacked;
            TContentSearch search(regex);
            pbf.ReadFileDataTo(file, [&](const char* data, std::size_t size) { search.Feed(data, size); });
            it->second = search.Finish();
        }
        if (it->second.Matched)
            report({point, file.Name, &it->second});
    }
    return counts;
}

} // namespace vk
