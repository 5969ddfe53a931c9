#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vk {

// A fixed set of worker threads for the parts of long operations that run side by side
// (hashing, packing). Results come back through futures, so the caller keeps their order.
class TWorkPool {
public:
    explicit TWorkPool(unsigned threads = DefaultThreads());
    ~TWorkPool();
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    template <class F>
    auto Submit(F task) -> std::future<decltype(task())> {
        auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
        auto future = packaged->get_future();
        {
            std::lock_guard lock(FMutex);
            FQueue.emplace_back([packaged] { (*packaged)(); });
        }
        FWake.notify_one();
        return future;
    }

    static unsigned DefaultThreads();

private:
    void Work();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FQueue;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

// Waits for a future, calling `poll` every few ms meanwhile (so a window keeps painting).
template <class T, class Poll>
T WaitPolling(std::future<T>& future, Poll&& poll) {
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        poll();
    return future.get();
}

} // namespace vk
