#include "main/provider_commands.hpp"

#include "registry/provider_list.hpp"

namespace vop::desktop {

shell::CommandReply providers_list_command(Caldra&, const CallArgs&) {
    auto answer = qpu::providers_list_answer();
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(answer.value())};
}

}  // namespace vop::desktop
