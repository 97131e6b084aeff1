/*
 * Hands tasks from any thread to the installed poster, with one mutex over the poster, the flag
 * and the queue. Tasks queue only between expect_main_loop and the next set_main_loop_poster.
 */
#include "shell/main_loop.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace vop::shell {

namespace {

std::mutex poster_lock;
MainPoster current_poster;
bool loop_expected = false;
std::vector<MainTask> waiting;

}  // namespace

void expect_main_loop() {
    std::lock_guard<std::mutex> hold(poster_lock);
    loop_expected = true;
}

void set_main_loop_poster(MainPoster poster) {
    std::vector<MainTask> handed;
    {
        std::lock_guard<std::mutex> hold(poster_lock);
        current_poster = poster;
        loop_expected = false;
        handed.swap(waiting);
    }
    // Posters are called with the lock released: one that runs a task at once could otherwise
    // deadlock when that task posts again.
    if (!poster) return;
    for (MainTask& task : handed) poster(std::move(task));
}

bool main_loop_post(MainTask task) {
    MainPoster poster;
    {
        std::lock_guard<std::mutex> hold(poster_lock);
        if (!current_poster && loop_expected) {
            waiting.push_back(std::move(task));
            return true;
        }
        poster = current_poster;
    }
    if (!poster) return false;
    poster(std::move(task));
    return true;
}

}  // namespace vop::shell
