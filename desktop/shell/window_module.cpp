/*
 * Looks up the window module's exported entry and calls it with the caller's handler, turning a
 * failed lookup into a message and status 101 instead.
 */
#include "shell/window_module.hpp"

#include <iostream>

#include "shell/module_loader.hpp"

namespace vop::shell {

const char* const window_module_name = VOP_WINDOW_MODULE;

int run_window_module(const CommandHandler& handler) {
    auto entry = module_entry("window", window_module_name, window_entry_name);
    if (!entry) {
        std::cerr << "vop-quantum-desktop: the window opens: " << entry.error() << '\n';
        std::cerr.flush();
        return 101;
    }
    return reinterpret_cast<WindowEntry>(*entry)(&handler);
}

}  // namespace vop::shell
