// Outside the network module: the executable's own checks of addresses use it too.
#include "shell/http_client.hpp"

namespace vop::shell {

bool loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

}  // namespace vop::shell
