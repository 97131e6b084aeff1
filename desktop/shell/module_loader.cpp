/*
 * Finds a module beside the running executable, loads it and looks up its entry by name, turning
 * each failed step into a message.
 */
#include "shell/module_loader.hpp"

#include <dlfcn.h>

#include <filesystem>

#include "shell/child.hpp"

namespace vop::shell {

Result<void*> module_entry(const std::string& what, const char* file, const char* entry) {
    auto self = own_executable();
    if (!self) return fail("the program's own path does not read: " + self.error());
    const std::string path = (std::filesystem::path(*self).parent_path() / file).string();
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // module's symbols out of later libraries' lookups.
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
