// Headless mode: the main loop as a plain queue run by the entry thread, with no window, until
// SIGINT or SIGTERM arrives.
#pragma once

namespace vop::shell {

// Blocks SIGINT and SIGTERM in the calling thread; call it before any other thread starts, so
// that they all leave the two signals to the loop.
void block_stop_signals();

// Installs the queue's poster, runs posted tasks in order until SIGINT or SIGTERM, uninstalls
// the poster and answers 0.
int run_headless_loop();

}  // namespace vop::shell
