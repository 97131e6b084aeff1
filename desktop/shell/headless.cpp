#include "shell/headless.hpp"

#include <signal.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/main_loop.hpp"

namespace vop::shell {

namespace {

struct Queue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<MainTask> tasks;
    bool stopping = false;
};

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void block_stop_signals() {
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int run_headless_loop() {
    block_stop_signals();
    // Shared with the poster, which other threads may still hold after the loop ends.
    auto queue = std::make_shared<Queue>();
    set_main_loop_poster([queue](MainTask task) {
        {
            std::lock_guard<std::mutex> hold(queue->lock);
            if (queue->stopping) return;
            queue->tasks.push_back(std::move(task));
        }
        queue->wake.notify_one();
    });
    std::thread([queue] {
        const sigset_t set = stop_signals();
        int received = 0;
        while (sigwait(&set, &received) != 0) {
        }
        {
            std::lock_guard<std::mutex> hold(queue->lock);
            queue->stopping = true;
        }
        queue->wake.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(queue->lock);
    for (;;) {
        queue->wake.wait(hold, [&] { return queue->stopping || !queue->tasks.empty(); });
        if (queue->stopping) break;
        MainTask task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        hold.unlock();
        task();
        hold.lock();
    }
    queue->tasks.clear();
    hold.unlock();
    set_main_loop_poster(nullptr);
    return 0;
}

}  // namespace vop::shell
