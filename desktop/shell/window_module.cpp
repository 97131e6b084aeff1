#include "shell/window_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace vop::shell {

const char* const window_module_name = VOP_WINDOW_MODULE;

namespace {

int cannot_open(std::string_view why) {
    std::cerr << "vop-quantum-desktop: the window opens: " << why << '\n';
    std::cerr.flush();
    return 101;
}

}  // namespace

int run_window_module(const CommandHandler& handler) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return cannot_open("the program's own path does not read: " + error.message());
    const std::string path = (self.parent_path() / window_module_name).string();
    // Never unloaded: the toolkit's threads and handlers outlive the window.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        return cannot_open(std::string("the window module does not load (") + (why ? why : path.c_str()) +
                           "): build or install " + window_module_name + " beside the program");
    }
    void* entry = dlsym(module, window_entry_name);
    if (entry == nullptr) {
        return cannot_open("the window module " + path +
                           " is not the one of this program: build or install both from one source");
    }
    return reinterpret_cast<WindowEntry>(entry)(&handler);
}

}  // namespace vop::shell
