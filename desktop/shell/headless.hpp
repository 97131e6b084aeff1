// Headless mode: the main loop as a plain queue run by the entry thread, with no window, until
// SIGINT or SIGTERM arrives.
#pragma once

namespace vop::shell {

// Turns SIGINT and SIGTERM into a request to stop the loop, whichever thread receives them
// (libraries may start threads of their own before main); call it before the loop starts.
void block_stop_signals();

// Installs the queue's poster, runs posted tasks in order until SIGINT or SIGTERM, uninstalls
// the poster and answers 0.
int run_headless_loop();

}  // namespace vop::shell
