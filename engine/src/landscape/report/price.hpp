// The reference energy price of a run: its accumulates times a rate measured once on a
// reference FPGA board, beside a published figure for one 8-bit add and the board power the
// rate leaves out.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vop::landscape {

// `sampling` only for the sample mode; settle and quench are priced at the deterministic rate.
nlohmann::ordered_json priced_joules(std::uint64_t accumulates, bool sampling, std::uint64_t sweeps);
// "1 {word}", or "{n} {word}s" with n grouped by commas.
std::string count_phrase(std::uint64_t n, const std::string& word);

}  // namespace vop::landscape
