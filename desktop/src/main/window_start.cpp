#include "main/window_start.hpp"

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "main/dispatcher.hpp"
#include "main/key.hpp"
#include "shell/bridge.hpp"
#include "shell/child.hpp"
#include "shell/headless.hpp"
#include "shell/main_loop.hpp"
#include "shell/window_module.hpp"
#include "transport/curl.hpp"

namespace vop::desktop {

int run_window_mode(std::ostream& err) {
    const EnvLookup env = process_environment();
    auto key = load_signing_key(env);
    if (!key) {
        err << "vop-quantum-desktop: no signing key: " << key.error() << '\n';
        err.flush();
        return 1;
    }
    // Lives as long as the process: blocking tasks may still hold it while the program ends.
    auto* caldra = new Caldra;
    caldra->signing_key = *key;
    caldra->job_bytes = read_memory_budget(env);
    shell::ignore_broken_pipes();
    // A credential an earlier build left on disk for curl goes at once, not at the first request.
    qpu::remove_leftover_curl_configs();

    const char* headless_word = std::getenv("VOP_DESKTOP_HEADLESS");
    const bool headless = headless_word != nullptr && std::strcmp(headless_word, "1") == 0;
    // Before any thread starts, so every thread leaves the stop signals to the loop.
    if (headless) shell::block_stop_signals();

    shell::CommandHandler handler = command_handler(*caldra);
    const char* bridge_file = std::getenv("VOP_DESKTOP_BRIDGE");
    if (bridge_file != nullptr && *bridge_file != '\0') {
        // A call that arrives before the loop runs waits for it, not a 503.
        shell::expect_main_loop();
        auto bridge = shell::start_bridge(bridge_file, handler);
        if (!bridge) {
            err << "vop-quantum-desktop: the bridge does not open: " << bridge.error() << '\n';
            err.flush();
            return 1;
        }
        // The bridge serves until the process ends.
        new std::shared_ptr<shell::Bridge>(std::move(*bridge));
    }
    if (headless) return shell::run_headless_loop();
    return shell::run_window_module(handler);
}

}  // namespace vop::desktop
