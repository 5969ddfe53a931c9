/*
 * Runs submitted tasks on worker threads that share one queue under FMutex.
 */
#include "support/workpool.h"

#include <algorithm>

namespace vk {

unsigned TWorkPool::DefaultThreads() {
    // hardware_concurrency may return 0 when the count is unknown.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

TWorkPool::TWorkPool(unsigned threads) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        FThreads.emplace_back([this] { Work(); });
}

TWorkPool::~TWorkPool() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (auto& thread : FThreads)
        thread.join();
}

void TWorkPool::Work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            // Stopping ends a worker only once the queue is empty, so tasks already submitted
            // still run before the destructor returns.
            if (FQueue.empty())
                return;
            task = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // Runs with the mutex released, so other workers can take tasks meanwhile.
        task();
    }
}

} // namespace vk
