// The network's code (libcurl for the HTTP client, the loopback bridge's own server) lives in
// a module of its own beside the executable, loaded the first time a mode calls http_exchange,
// url_host or start_bridge; the executable's versions of these forward to it, and answer a
// module that does not load as their failure (url_host as no host). The tests link the
// module's code directly.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "shell/bridge.hpp"
#include "shell/http_client.hpp"

namespace vop::shell {

// The module's file name, looked for in the folder of the running executable.
extern const char* const net_module_name;

struct NetEntries {
    Result<HttpAnswer> (*http_exchange)(const HttpRequest& request);
    std::optional<std::string> (*url_host)(const std::string& url);
    Result<std::shared_ptr<Bridge>> (*start_bridge)(const std::string& file, CommandHandler handler);
    std::string (*bridge_url)(const Bridge& bridge);
};

// The entry the module exports: its table.
using NetEntry = const NetEntries* (*)();
inline constexpr const char* net_entry_name = "vop_net_entries_v1";

}  // namespace vop::shell
