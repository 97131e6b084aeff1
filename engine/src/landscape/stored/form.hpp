// The form check of a stored landscape job: every problem of its request and result as a
// "rule N: ..." text, in a fixed order, never stopping at the first; and the small readers of
// its forms (seed, temperature, state text, hex, meter reading) that the answer checks and the
// replay share. Pure functions of JSON values; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "landscape/program/model.hpp"

namespace vop::landscape {

using StoredJson = nlohmann::ordered_json;

// One kernel and the parity the member states for it.
struct KernelParity {
    std::string kernel;
    std::string parity;
};

// "run", "replay", "sweep" or "compare" by which members the result has; none when it has
// none of "lines", "rows" and "state", or is not an object.
std::optional<std::string> answer_operation(const StoredJson& result);
// The pairs a member states: its own "kernel"/"parity" when `single`, else its "kernels" list.
std::vector<KernelParity> member_kernel_parities(const StoredJson& member, bool single);

std::optional<double> temperature_of_form(const StoredJson& value);
std::optional<std::uint64_t> seed_of_form(const StoredJson& value);
// 1 to 4096 characters of '+', '-' and '0'.
std::optional<State> parse_state_text(std::string_view text);
// The same into a buffer kept across calls (no allocation once it is large enough); false when
// the text is not a state text.
bool read_state_text(std::string_view text, State& cells);
std::optional<State> parse_state_cells(const StoredJson& value);
bool is_hex64(const StoredJson& value);
bool is_hex16(std::string_view text);
// One byte a cell: the cell plus one.
std::vector<std::uint8_t> state_cell_bytes(const State& cells);
bool meter_reading_of_form(const StoredJson& value, const std::vector<std::string>& names);
// A number whose value equals its truncation.
bool is_whole_number(const StoredJson& value);

struct ReplayLineRecompute;

// Every problem of the request and result other than the receipt's canonicalisation. `lines`,
// when given, recomputes a replay's lines in the walk that checks their form.
std::vector<std::string> verify_landscape_result(const StoredJson& request, const StoredJson& result,
                                                 ReplayLineRecompute* lines = nullptr);

// The problems the check above finds in a request whatever the answer: its own members, and the
// provider-job members a document run on this host lacks. A request with any of them is refused
// before it runs, so that no sealed document is one `verify` refuses.
std::vector<std::string> landscape_request_refusals(const StoredJson& request);

}  // namespace vop::landscape
