#include "archive/pbf.h"
#include "support/errors.h"

namespace vk {

void TPBF::DeleteLastPoint() {
    if (FPoints.empty())
        return;
    if (!FStream)
        throw Error("The archive is not open.");
    // The new state is prepared aside and applied to the object only once it is on disk.
    const std::vector<TPoint> oldPoints = FPoints;
    const std::vector<TToDoItem> oldToDo = FToDoItems;
    const int deleted = PointCount() - 1;
    FPoints.pop_back();
    for (TToDoItem& item : FToDoItems)
        if (item.DonePoint >= deleted)
            item.DonePoint = -1;
    try {
        const TArchiveHeader header = MakeHeader();
        const std::string tail = PropertiesAndToDo();
        const std::int64_t at = PointsEnd();
        BeginUpdate(at, at + static_cast<std::int64_t>(tail.size()));
        WriteAt(at, tail.data(), tail.size());
        CommitUpdate(header);
    } catch (...) {
        RollbackUpdate();
        FPoints = oldPoints;
        FToDoItems = oldToDo;
        MakeHeader();
        throw;
    }
    if (FLoadedPoint >= deleted) {
        FLoadedPoint = -1;
        FEffectiveFiles.clear();
        FEffectiveIndex.clear();
    }
}

void TPBF::Shrink() {
    if (!FStream)
        throw Error("The archive is not open.");
    if (FReadOnly)
        throw Error("The archive is open for reading only.");
    // Only dead bytes go: the used part is not touched, so no journal is needed.
    FStream->Truncate(DataSize());
    FStream->Sync();
}

} // namespace vk
