// The main loop: the thread that runs the page's synchronous commands one at a time. In window
// mode it is the window's event loop; headless, a plain queue run by the entry thread. Whoever
// runs the loop installs its poster; other threads (the loopback bridge, finished blocking
// tasks) hand work to it with main_loop_post.
#pragma once

#include <functional>

namespace vop::shell {

using MainTask = std::function<void()>;
using MainPoster = std::function<void(MainTask)>;

// Says a loop is about to start: until its poster is installed, posted tasks wait for it
// instead of being dropped (the bridge answers as soon as it listens, before the loop runs).
void expect_main_loop();

// Installs the poster of the loop now running, handing it every task that waited; an empty
// one uninstalls it and drops what still waits.
void set_main_loop_poster(MainPoster poster);

// Runs the task on the main loop; false when no loop is running or expected (the task is
// dropped).
bool main_loop_post(MainTask task);

}  // namespace vop::shell
