#include "formats/qir/read/read.hpp"

namespace vop::formats {

QasmResult<ReadResult> read_qir(std::string_view) {
    return unplaced("qir: the reader of QIR modules is not in this build yet", "Q700");
}

}  // namespace vop::formats
