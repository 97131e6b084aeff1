// jeff behind its front end: the bytes go unchanged to the jeff reader, a program in standard
// gates to the jeff writer.
#include "formats/front_end.hpp"
#include "formats/jeff/reader.hpp"
#include "formats/jeff/writer.hpp"

namespace vop::formats {

QasmResult<ReadResult> read_jeff_message(std::string_view bytes) {
    return jeff::read_jeff(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

QasmResult<WriteResult> write_jeff_message(const Program& program) {
    auto written = jeff::write_jeff(program);
    if (!written) return std::move(written).take_diagnostic();
    WriteResult out;
    out.bytes.assign(written->bytes.begin(), written->bytes.end());
    out.notes = std::move(written->notes);
    return out;
}

}  // namespace vop::formats
