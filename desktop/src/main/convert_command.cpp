// The `convert` command: a program converted between OpenQASM 3, QIR and jeff. A failed
// conversion is an error document inside a successful answer, never a failure of the command.
#include "formats/convert/request.hpp"
#include "main/dispatcher.hpp"

namespace vop::desktop {

shell::CommandReply convert_command(Caldra&, const CallArgs& args) {
    return {true, formats::convert_request(args.text(0))};
}

}  // namespace vop::desktop
