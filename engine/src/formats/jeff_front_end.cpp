// jeff behind its front end. The reader and the writer of jeff messages are not in this build
// yet: both refuse, saying so.
#include "formats/front_end.hpp"

namespace vop::formats {

QasmResult<ReadResult> read_jeff_message(std::string_view) {
    return unplaced("jeff: the reader of jeff files is not in this build yet", "Q700");
}

QasmResult<WriteResult> write_jeff_message(const Program&) {
    return unplaced("jeff: the writer of jeff files is not in this build yet", "Q720");
}

}  // namespace vop::formats
