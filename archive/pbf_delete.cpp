#include "archive/pbf.h"
#include "support/errors.h"

namespace vk {

void TPBF::DeleteLastPoint() {
    if (FPoints.empty())
        return;
    // The block stays as dead bytes after the new tail.
    const int deleted = PointCount() - 1;
    TArchiveState next = CurrentState();
    next.PointsKept = FPoints.size() - 1;
    for (TToDoItem& item : next.ToDoItems)
        if (item.DonePoint >= deleted)
            item.DonePoint = -1;
    Update(std::move(next));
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
