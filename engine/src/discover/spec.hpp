// A discovery specification: the job a cheaper program must do (the reference, equivalent or
// the same state), the input values it is checked at, the allowed gates and connectivity, the
// cost weights, the map's two axes and a search budget. Read from a JSON object or an array of
// the members in order, checked, and identified by the plain BLAKE3 of its canonical text
// (the budget left out).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::discover {

using Json = nlohmann::ordered_json;

enum class Task : std::uint8_t { equivalent = 0, prepares = 1 };
enum class Connectivity : std::uint8_t { all = 0, line = 1 };

struct Budget {
    std::optional<std::uint64_t> evaluations;
    std::optional<double> seconds;
    std::optional<double> joules;
};

struct Spec {
    std::string name;
    Task task = Task::equivalent;
    std::string reference;
    std::map<std::string, std::vector<std::int64_t>> inputs;  // values as written
    std::optional<std::vector<std::string>> gates;            // as written
    Connectivity connectivity = Connectivity::all;
    std::map<std::string, double> cost;
    std::pair<std::string, std::string> axes{"two_qubit", "depth"};
    Budget budget;
};

// The nine measures a cost may weigh and an axis may name, in the order messages list them.
const std::vector<std::string_view>& discovery_measures();
bool is_measure(std::string_view name);

// "the specification: {problem}", or the check's own message.
Result<Spec> read_specification(const Json& value);
Status check_specification(const Spec& spec);
// 64 lower-case hexadecimal digits.
std::string specification_digest(const Spec& spec);

// {"a", "b"}: names sorted by bytes, quoted with escapes; {} when empty.
std::string name_set_text(std::vector<std::string> names);

}  // namespace vop::discover
