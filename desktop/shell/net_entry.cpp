// The network module's one export: the table of its functions.
#include <type_traits>

#include "shell/net_module.hpp"

// Returns a static table of the network functions, valid while the module stays loaded; C linkage
// keeps the exported name unmangled, so that dlsym finds it.
extern "C" __attribute__((visibility("default"))) const vop::shell::NetEntries* vop_net_entries_v1() {
    static const vop::shell::NetEntries entries{&vop::shell::http_exchange, &vop::shell::url_host,
                                                &vop::shell::start_bridge, &vop::shell::bridge_url};
    return &entries;
}

static_assert(std::is_same_v<decltype(&vop_net_entries_v1), vop::shell::NetEntry>,
              "the loader calls the entry through NetEntry");
