// Placement of an `auto` state from measurements made on known hosts: a member is chosen only
// where the measured table says it beats this host's processor for a job of that size, fusion and
// work, and, before the members were looked for, only where the saving also pays for looking.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

struct FabricMember;
class MemberSource;

// One measurement: the quickest, median and slowest of `runs` timed runs, in milliseconds.
struct MeasuredRow {
    const char* host;
    const char* member;
    const char* key;
    double cpu_ms[3];
    double member_ms[3];
    std::uint32_t fusion;
    std::uint32_t qubits;
    std::uint32_t launches;
    std::uint32_t runs;
};

struct MeasuredHost {
    const char* host;
    const char* about;
    const char* measured;
    const char* load;
    double discovery_ms;
};

std::span<const MeasuredRow> measured_rows();
std::span<const MeasuredHost> measured_hosts();

// Where the table places a member: from_qubits to to_qubits on one host, at one fusion.
struct MeasuredSpan {
    std::string host;
    std::string member;
    std::string key;
    std::uint32_t fusion = 0;
    std::uint32_t from_qubits = 0;
    std::uint32_t to_qubits = 0;

    friend bool operator==(const MeasuredSpan&, const MeasuredSpan&) = default;
};

// The spans of the table, one per (host, member, fusion) that has one, in table order.
std::vector<MeasuredSpan> measured_spans(std::span<const MeasuredRow> rows);

// The row of the span's host, member and fusion with the largest qubit count not above `qubits`
// (the later among equals).
const MeasuredRow* find_measured_row(const MeasuredSpan& span, std::uint32_t qubits);
const MeasuredHost* find_measured_host(std::string_view host);

// "cpu-{architecture}-{12 hex digits}", from the architecture and the logical processor count.
std::string host_identity();
std::string host_identity_of(std::string_view architecture, std::uint64_t logical_processors);

// The rule the record quotes.
extern const char* const measured_rule;

nlohmann::ordered_json write_min_median_max(const double (&ms)[3]);
nlohmann::ordered_json write_measured_placement(const MeasuredSpan& span, std::uint32_t qubits);

// The job's state-vector operations, asked only when the measurements leave a member to consider.
using SvOpsProducer = std::function<Result<std::vector<SvOp>>()>;

struct MeasuredChoice {
    const FabricMember* member = nullptr;
    MeasuredSpan span;
};

// The member the measurements place an `auto` state on, or nothing for the processor.
std::optional<MeasuredChoice> choose_from_measurements(std::uint32_t qubits, std::uint32_t width,
                                                       std::uint32_t fusion, const SvOpsProducer& ops,
                                                       MemberSource& source);

}  // namespace vop
