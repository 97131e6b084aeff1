// The `convert` command's body: a conversion request read member by member, its program's bytes
// settled, the source format guessed from the bytes when "from" is absent, the conversion run,
// and the answer written as the `vop.rodavar.convert/1` document or an error document (the
// refusal record with "error"). Always one compact JSON text.
#pragma once

#include <string>
#include <string_view>

#include "formats/front_end.hpp"

namespace vop::formats {

// Bytes that are not UTF-8: jeff; a QIR function name ("__quantum__", or the earlier
// "__rodavar__") with "define " or "declare ": qir; a NUL: jeff; otherwise qasm.
Format sniff_format(std::string_view bytes);

// The answer to one request text.
std::string convert_request(std::string_view request_text);

}  // namespace vop::formats
