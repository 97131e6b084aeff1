// The judging side of job sets: one stored job whose request names programs or a sweep of
// input values, whose result lists one item per run, one receipt signing the set and a Merkle
// root binding its items.
#pragma once

#include <optional>
#include <vector>

#include "job/documents.hpp"
#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"

namespace vop {

inline constexpr std::string_view kSetFormat = "vop.rodavar.set/1";

// Whether a result is a job set's ("format" is "vop.rodavar.set/1").
bool is_set_result(const Json& result);

// Adds "set_items", "set_item" and "set_root" to the report as the set's items, programs or
// sweep, the items' own jobs and the root call for.
void check_set(const Json& request, const Json& result, const Json& receipt, JobReport& report);

// Every item is the base request with some program text as its "qasm", and there are as many
// items as the sweep has points.
bool check_sweep_items(const Json& items, const Json& base, const Json& sweep);
// Item i's request is the base with program i set into it.
bool check_program_items(const Json& items, const Json& base, const Json& programs);
// Every item's path leads from its leaf to the result's root.
bool check_set_paths(const Json& result, const Json& items, const std::vector<Digest32>& leaves);

// A path member (an array of 64-digit lower-case hexadecimal hashes), decoded; nothing when it
// is missing or malformed.
std::optional<std::vector<Digest32>> decode_hash_path(const Json* path);
// A 64-digit lower-case hexadecimal hash, decoded.
std::optional<Digest32> decode_hash(const Json* text);

// One job a set's request derives: its request, and for a sweep the input values of its point.
struct DerivedSetItem {
    Json job;
    std::optional<Json> point;
};

inline constexpr std::size_t kSetItemLimit = 100;

// The jobs a set's request stands for, in item order: one per entry of "programs" (a program's
// text or a job), or one per point of the "sweep" grid (axes in name order, the last fastest),
// each the request without "programs", "sweep" and "dry_run" and with its own program. At most
// 100 either way; a refusal is a coded message (J007, J073, or the program reader's own).
Result<std::vector<DerivedSetItem>> derive_set_items(const Json& request);

// Equality of JSON values: objects by their members in any order, arrays item by item,
// numbers by kind (integer or floating point) and value.
bool json_values_identical(const Json& a, const Json& b);

}  // namespace vop
