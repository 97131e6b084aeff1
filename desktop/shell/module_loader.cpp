#include "shell/module_loader.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vop::shell {

Result<void*> module_entry(const std::string& what, const char* file, const char* entry) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail("the program's own path does not read: " + error.message());
    const std::string path = (self.parent_path() / file).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        return fail("the " + what + " module does not load (" + (why ? why : path.c_str()) + "): build or install " +
                    file + " beside the program");
    }
    void* address = dlsym(module, entry);
    if (address == nullptr) {
        return fail(path + " is not the " + what + " module of this program: build or install both from one source");
    }
    return address;
}

}  // namespace vop::shell
