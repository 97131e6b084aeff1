// The QIR reader's state: the module's settled capabilities and counters (`QirReaderState`), one
// path's state through the entry point (`ReadState`: measurement generations, per-qubit flags
// and the values known on reading), the values themselves, and the two refusal makers every
// part of the reader shares.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "formats/front_end.hpp"
#include "formats/imported.hpp"

namespace vop::formats::qir {

using Int128 = __int128;
inline constexpr std::uint32_t max_qubit_index = 65535;

// (result index, measurement count when read)
using ResultRead = std::pair<std::uint32_t, std::uint32_t>;

// A value known on reading.
struct QirValue {
    struct Bool {
        Cond cond;
        std::vector<ResultRead> reads;  // ascending, without neighbours alike
    };
    struct Int {
        Int128 value = 0;
    };
    struct Float {
        double value = 0.0;
    };
    struct One {};

    std::variant<Bool, Int, Float, One> payload;
};

// Different variants are unequal; floats compare as IEEE numbers; a Bool needs equal conditions
// and equal reads.
bool operator==(const QirValue& a, const QirValue& b);

using ValueTable = std::map<std::string, QirValue, std::less<>>;

struct QirCapabilities {
    QirProfile profile = QirProfile::Base;
    bool ir_functions = false;
    bool multiple_target_branching = false;
    bool multiple_return_points = false;
    bool dynamic_qubit_management = false;
    bool dynamic_result_management = false;
    bool arrays = false;
    std::vector<std::string> int_computations;
    std::vector<std::string> float_computations;
    std::int64_t backwards_branching = 0;
    std::optional<std::uint32_t> required_num_qubits;
    std::optional<std::uint32_t> required_num_results;
};

struct QirReaderState {
    QirCapabilities caps;
    std::set<std::string, std::less<>> defined_functions;
    std::uint32_t qubits_used = 0;
    std::uint32_t results_used = 0;
    std::vector<Diagnostic> notes;
    std::vector<std::uint32_t> outputs;
    std::uint64_t non_dyadic_angles = 0;
    std::uint64_t statements = 0;

    bool adaptive() const { return caps.profile == QirProfile::Adaptive; }
};

// The named values of a path with their weight in the copy budget (1 a value, and for a
// condition its node count and reads). Shared between the copies of a state until one of them
// writes, so a branch whose sides define nothing costs no copy of the table.
struct ValueStore {
    ValueTable table;
    std::uint64_t weight = 0;
};

// One path's state, copied into both sides of a branch.
struct ReadState {
    std::vector<std::uint32_t> generations;  // per result
    std::vector<std::uint8_t> measured;      // per qubit
    std::vector<std::uint8_t> touched;       // per qubit
    std::shared_ptr<const ValueStore> store = std::make_shared<const ValueStore>();

    const ValueTable& values() const { return store->table; }
    // Sets (or replaces) a named value.
    void set_value(const std::string& name, QirValue value);
};

std::uint64_t value_weight(const QirValue& value);

// Grows the per-index lists to at least n entries, the new ones 0.
void grow_read_state(ReadState& state, std::uint64_t n);

// A coded diagnostic at the line and column 1; no position for line 0.
Diagnostic coded_diagnostic(std::string_view code, std::uint32_t line, std::string message);
// Q704 "the {base|adaptive} profile forbids {what}".
Diagnostic profile_forbids(bool adaptive, std::uint32_t line, std::string_view what);
// Q705 "{what}: the module may use it, and this reader does not take it".
Diagnostic reader_refuses(std::uint32_t line, std::string_view what);

}  // namespace vop::formats::qir
