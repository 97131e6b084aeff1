#include "shell/main_loop.hpp"

#include <mutex>

namespace vop::shell {

namespace {

std::mutex poster_lock;
MainPoster current_poster;

}  // namespace

void set_main_loop_poster(MainPoster poster) {
    std::lock_guard<std::mutex> hold(poster_lock);
    current_poster = std::move(poster);
}

bool main_loop_post(MainTask task) {
    MainPoster poster;
    {
        std::lock_guard<std::mutex> hold(poster_lock);
        poster = current_poster;
    }
    if (!poster) return false;
    poster(std::move(task));
    return true;
}

}  // namespace vop::shell
