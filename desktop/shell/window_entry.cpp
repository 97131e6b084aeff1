// The window module's one export: the window run as run_window runs it.
#include <type_traits>

#include "shell/window.hpp"
#include "shell/window_module.hpp"

extern "C" __attribute__((visibility("default"))) int vop_window_run_v1(const vop::shell::CommandHandler* handler) {
    return vop::shell::run_window(*handler);
}

static_assert(std::is_same_v<decltype(&vop_window_run_v1), vop::shell::WindowEntry>,
              "the loader calls the entry through WindowEntry");
