#include "shell/headless.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

// The stop signals write one byte here; the loop's watcher reads it. Writing to a pipe is safe
// in a signal handler, and a handler runs on whichever thread the signal reaches.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    const int saved = errno;
    const char byte = 's';
    ssize_t ignored = write(stop_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

void block_stop_signals() {
    if (stop_pipe[0] >= 0) return;
    if (pipe2(stop_pipe, O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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
        char byte = 0;
        while (read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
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
