// The native program a job record keeps, read back and proved to be the program that was sent:
// every part checked, and its OpenQASM 3 text written again equal, byte for byte, to the text
// the record holds. A record that was edited or damaged stops here with what is wrong.
#pragma once

#include "jobs/ledger.hpp"
#include "lib/native_names.hpp"

namespace vop::qpu {

Result<NativeProgram> read_native_program(const LedgerJson& record);

}  // namespace vop::qpu
