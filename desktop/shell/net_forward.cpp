// The executable's http_exchange, url_host, start_bridge and bridge_url: the network module's,
// loaded the first time one is called.

#include "shell/module_loader.hpp"
#include "shell/net_module.hpp"

namespace vop::shell {

const char* const net_module_name = VOP_NET_MODULE;

namespace {

// The table, or why the module does not load (asked once: the answer stands for the process).
const Result<const NetEntries*>& net() {
    static const Result<const NetEntries*> entries = []() -> Result<const NetEntries*> {
        auto entry = module_entry("network", net_module_name, net_entry_name);
        if (!entry) return std::move(entry).take_error();
        return reinterpret_cast<NetEntry>(*entry)();
    }();
    return entries;
}

}  // namespace

Result<HttpAnswer> http_exchange(const HttpRequest& request) {
    if (!net()) return fail(net().error());
    return (*net())->http_exchange(request);
}

std::optional<std::string> url_host(const std::string& url) {
    if (!net()) return std::nullopt;
    return (*net())->url_host(url);
}

Result<std::shared_ptr<Bridge>> start_bridge(const std::string& file, CommandHandler handler) {
    if (!net()) return fail(net().error());
    return (*net())->start_bridge(file, std::move(handler));
}

// A bridge exists only when the module made it.
std::string bridge_url(const Bridge& bridge) { return (*net())->bridge_url(bridge); }

}  // namespace vop::shell
