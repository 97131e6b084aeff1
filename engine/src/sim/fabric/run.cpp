/*
 * Carries out a placement: it computes the state on the CPU, on one member, or across partitions,
 * and builds the record that explains the result. For anything but the CPU the gates are first
 * turned into one list of launches, which every member tried then shares. A member's failure is
 * handled by the kind of placement: a measured choice falls back to the CPU, a list of members
 * moves on to the next, and a split run is refused. The reason text is drawn from the placement,
 * and the common record fields are added last.
 */
#include "sim/fabric/run.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "receipt/receipt.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/runs.hpp"

namespace vop {

namespace {

// Launches ready for a device, with a flag telling whether at least one of them acts on more
// qubits than fabric_wide_boundary. The flag decides if records describe the wide kernel too.
struct Launched {
    std::vector<Launch> launches;
    bool wide = false;
};

Result<Launched> launches_for(std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion) {
    LaunchList built = build_launches(n, ops, fusion);
    // A bad gate is reported before the launches are moved out, so a partly built list never
    // reaches a device.
    if (built.bad_gate) return fail(bad_gate_text(*built.bad_gate));
    Launched out{std::move(built.launches), false};
    for (const Launch& launch : out.launches) {
        if (launch_bits(launch).size() > fabric_wide_boundary) out.wide = true;
    }
    return out;
}

std::string one_decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string member_state_why(const FabricMember& m) {
    return "its state on " + m.key + " (" + m.id + "), certified bit-exact against the CPU";
}

// Shared by the ordinary and the wide part of a member record, so both describe their certificate
// with the same fields.
void write_certificate_fields(nlohmann::ordered_json& out, const Certificate& c) {
    out["parity"] = write_parity(c.parity);
    out["certificate"] = hex_digest(certificate_digest(c));
    out["corpus"] = hex_digest(c.corpus);
    out["generator"] = c.generator;
    out["cases"] = c.cases;
}

// Turns whatever goes wrong on a device, be it a missing device, a refusal, an exception or an
// answer of the wrong size, into a failed result. Callers can then fall back without handling
// exceptions of their own.
Result<StateVector> member_state(const FabricMember& m, std::uint32_t n, std::span<const Launch> launches) {
    if (!m.device) return fail("the member has no device");
    // A placeholder, needed because the result must outlive the try block; both the try and the
    // catch path overwrite it.
    Result<AmplitudeParts> parts = fail("");
    try {
        parts = m.device->run_state(n, launches);
    } catch (const std::exception& e) {
        parts = fail(e.what());
    }
    if (!parts) return std::move(parts).take_error();
    // A state of n qubits has 2^n amplitudes, so n = 3 expects 8 real and 8 imaginary parts. The
    // shift needs n below 64.
    const std::uint64_t len = std::uint64_t{1} << n;
    // A device that answers other lengths has broken its contract: its state is not taken.
    if (parts->re.size() != len || parts->im.size() != len) {
        return fail("it answered " + std::to_string(parts->re.size()) + " amplitudes for a state of " +
                    std::to_string(n) + " qubits");
    }
    return StateVector{std::move(parts->re), std::move(parts->im), n};
}

nlohmann::ordered_json failed_record(const FabricMember& m, bool wide, const std::string& why) {
    nlohmann::ordered_json record = member_record(m, wide);
    record["why"] = why;
    return record;
}

}  // namespace

// Starts from a new state each time, so it can serve as a fallback without depending on anything a
// failed member left behind.
Result<StateVector> run_on_cpu(std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion) {
    Result<StateVector> state = state_vector_new(n);
    if (!state) return state;
    const SvRunStatus run = sv_run(*state, ops, fusion);
    if (run.bad_gate) return fail(bad_gate_text(*run.bad_gate));
    if (run.failure) return fail(*run.failure);
    return state;
}

nlohmann::ordered_json cpu_member_record() { return processor_record(kernel_sv_run); }

// Describes the member by its ordinary certificate, and adds a nested part for the wide kernel
// only when the job had a wide launch.
nlohmann::ordered_json member_record(const FabricMember& m, bool wide) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["member"] = m.id;
    out["key"] = m.key;
    out["class"] = member_class_word(m.member_class);
    out["implementation"] = m.run.implementation;
    write_certificate_fields(out, m.run);
    if (!wide) return out;
    const std::string boundary = std::to_string(fabric_wide_boundary);
    nlohmann::ordered_json w = nlohmann::ordered_json::object();
    // The wide field holds either a reason for having no certificate or a certificate. The reason
    // case is written as uncertified, with the limit that placement applies.
    if (const std::string* reason = std::get_if<std::string>(&m.wide)) {
        w["kernel"] = kernel_sv_run_wide;
        w["parity"] = write_parity(ParityTier::uncertified());
        w["why"] = *reason + ": placed only for gates on up to " + boundary + " qubits at once";
    } else {
        const Certificate& c = std::get<Certificate>(m.wide);
        w["kernel"] = c.kernel;
        write_certificate_fields(w, c);
        // Holding a certificate is not enough: has_wide_certificate can still say no, and the
        // record then explains why the member is kept to narrow gates.
        if (!has_wide_certificate(m)) {
            w["why"] = "not bit-exact here: placed only for gates on up to " + boundary + " qubits at once";
        }
    }
    out["wide"] = std::move(w);
    return out;
}

std::string measured_why(const FabricMember& member, const MeasuredSpan& span, std::uint32_t qubits) {
    std::string detail;
    // The span may have no row for this qubit count; the timing detail is then left out and the
    // sentence still reads whole. Index 1 of each timing array is the figure reported as the
    // median.
    if (const MeasuredRow* row = find_measured_row(span, qubits)) {
        detail = " (at " + std::to_string(row->qubits) + " qubits, " + std::to_string(row->launches) +
                 " launches: " + one_decimal(row->member_ms[1]) + " ms against the CPU's " +
                 one_decimal(row->cpu_ms[1]) + " ms, medians of " + std::to_string(row->runs) + " runs each)";
    }
    std::string date;
    // The date is likewise optional and stays empty when the host is not found.
    if (const MeasuredHost* host = find_measured_host(span.host)) date = std::string(", measured ") + host->measured;
    return "auto: its state on " + member.key + " (" + member.id + "), measured faster than this host's CPU from " +
           std::to_string(span.from_qubits) + " to " + std::to_string(span.to_qubits) + " qubits at fusion " +
           std::to_string(span.fusion) + detail + date + "; certified bit-exact against the CPU";
}

// Gives no text when there is nothing to explain: an auto job left on the CPU, or a measured or
// member placement that names no member. For a list of members it speaks of the first one, as if
// that one ran.
std::optional<std::string> placement_why(const FabricOption& option, const FabricPlacement& placement) {
    switch (placement.kind) {
        case FabricPlacement::Kind::Measured:
            if (placement.member == nullptr) return std::nullopt;
            return measured_why(*placement.member, placement.span, placement.qubits);
        case FabricPlacement::Kind::Members:
            if (placement.members.empty() || placement.members.front() == nullptr) return std::nullopt;
            return member_state_why(*placement.members.front());
        case FabricPlacement::Kind::Partitions: {
            // The loop below finds the smallest p with 2^p at least the count, which is the exact
            // power for a valid split: 4 partitions give p = 2.
            const std::uint64_t count = placement.members.size();
            std::uint32_t p = 0;
            while ((std::uint64_t{1} << p) < count) ++p;
            std::vector<std::string> names;
            for (const FabricMember* m : placement.members) names.push_back(m != nullptr ? m->key : "cpu");
            return "its state split by its top " + std::to_string(p) + " qubits into " + std::to_string(count) +
                   " partitions, on " + join_parts(names, ", ") + ", each certified bit-exact against the CPU";
        }
        case FabricPlacement::Kind::Cpu: break;
    }
    // Only the Cpu kind gets this far, and the option tells an explicit request from auto that
    // found no better place.
    if (option.kind == FabricOption::Kind::Auto) return std::nullopt;
    return std::string("on the CPU, as the job asked");
}

// Sets the fields that every kind of record shares. The why is written only when there is one, so
// its absence is visible in the record.
nlohmann::ordered_json finish_fabric_record(nlohmann::ordered_json record, const FabricOption& option,
                                            const std::optional<std::string>& why) {
    record["kernel"] = kernel_sv_run;
    record["asked"] = write_fabric_option(option);
    record["energy"] = energy_note();
    if (why) record["why"] = *why;
    return record;
}

// Expects the same n, and a fusion no larger in effect than the one the placement was checked
// with, since the width and capacity checks are not repeated here.
Result<FabricRun> run_statevector_on_fabric(const FabricOption& option, const FabricPlacement& placement,
                                            std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion) {
    if (placement.kind == FabricPlacement::Kind::Cpu) {
        Result<StateVector> state = run_on_cpu(n, ops, fusion);
        if (!state) return std::move(state).take_error();
        FabricRun run{std::move(state).value(), std::nullopt};
        // An auto job that stays on the CPU carries no record at all, while an explicit CPU
        // request gets one.
        if (option.kind != FabricOption::Kind::Auto) {
            run.record = finish_fabric_record(cpu_member_record(), option, placement_why(option, placement));
        }
        return run;
    }
    // Checked before the launches are built, and it is what allows the measured branch below to
    // dereference the member.
    if (placement.kind == FabricPlacement::Kind::Measured && placement.member == nullptr) {
        return fail(qasm::with_code("J013", std::string_view("fabric: a measured placement names no member")));
    }
    // Built once, ahead of every branch that uses a device, so a bad gate ends the job here
    // instead of counting as a member's failure.
    Result<Launched> launched = launches_for(n, ops, fusion);
    if (!launched) return std::move(launched).take_error();
    const bool wide = launched->wide;

    if (placement.kind == FabricPlacement::Kind::Measured) {
        const FabricMember& m = *placement.member;
        const std::string why = measured_why(m, placement.span, n);
        Result<StateVector> state = member_state(m, n, launched->launches);
        if (state) {
            nlohmann::ordered_json record = finish_fabric_record(member_record(m, wide), option, why);
            record["auto"] = write_measured_placement(placement.span, n);
            return FabricRun{std::move(state).value(), std::move(record)};
        }
        const std::string failure = state.error();
        // The fallback goes back to the original gates, not the launches. If the CPU fails as
        // well, its error is the one returned and the member's message is dropped.
        Result<StateVector> cpu = run_on_cpu(n, ops, fusion);
        if (!cpu) return std::move(cpu).take_error();
        // The record's main fields describe the CPU, since that produced the state. The measured
        // reason is kept and extended, and the member moves under the fallback entry.
        nlohmann::ordered_json record = finish_fabric_record(
            cpu_member_record(), option, why + "; " + m.key + " failed during the run, and the CPU ran it");
        // A list even for a single failure, so this field has the same shape as in the branch for
        // several members.
        record["fell_back_from"] = nlohmann::ordered_json::array({failed_record(m, wide, failure)});
        record["auto"] = write_measured_placement(placement.span, n);
        return FabricRun{std::move(cpu).value(), std::move(record)};
    }

    if (placement.kind == FabricPlacement::Kind::Members) {
        std::vector<std::pair<const FabricMember*, std::string>> failures;
        // The first member to succeed ends the job, so later ones are tried only after a failure.
        // The CPU is not used as a last resort here.
        for (const FabricMember* m : placement.members) {
            if (m == nullptr) continue;
            Result<StateVector> state = member_state(*m, n, launched->launches);
            if (!state) {
                failures.emplace_back(m, state.error());
                continue;
            }
            // Written for the member that actually ran, which may not be the first in the
            // placement; placement_why would name the first.
            std::string why = member_state_why(*m);
            if (!failures.empty()) {
                std::vector<std::string> keys;
                for (const auto& f : failures) keys.push_back(f.first->key);
                why += "; " + join_parts(keys, ", ") + " failed during the run first";
            }
            nlohmann::ordered_json record = finish_fabric_record(member_record(*m, wide), option, why);
            if (!failures.empty()) {
                nlohmann::ordered_json fell = nlohmann::ordered_json::array();
                for (const auto& f : failures) fell.push_back(failed_record(*f.first, wide, f.second));
                record["fell_back_from"] = std::move(fell);
            }
            return FabricRun{std::move(state).value(), std::move(record)};
        }
        std::vector<std::string> parts;
        for (const auto& f : failures) parts.push_back(f.first->key + " failed during the run: " + f.second);
        // Covers an empty list or one of null entries only, where no failure was collected and the
        // refusal would otherwise have no reason.
        if (parts.empty()) parts.push_back("the placement names no member");
        return fail(qasm::with_code("J013", "fabric: " + join_parts(parts)));
    }

    // Only a split placement is left at this point. Null entries are passed along as the
    // processor's partitions, and a failure refuses the whole job, with no fallback to other
    // members.
    Result<PartitionedRun> split = run_partitioned(n, launched->launches, placement.members);
    if (!split) return fail(qasm::with_code("J013", "fabric: " + split.error()));
    nlohmann::ordered_json partitions = nlohmann::ordered_json::array();
    // One entry per partition in partition order, so a member named twice appears twice.
    for (const FabricMember* m : placement.members) {
        partitions.push_back(m != nullptr ? member_record(*m, wide) : cpu_member_record());
    }
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["partitions"] = std::move(partitions);
    record["partition_qubits"] = split->partition_bits;
    record["local_qubits"] = split->local_bits;
    record["segments"] = split->segments;
    record["exchanges"] = split->exchanges;
    record["parity"] = write_parity(ParityTier::bit_exact());
    // The shared fields are set on the outer record, beside the list, because the kernel, the
    // option asked for and the reason apply to the run as a whole.
    record = finish_fabric_record(std::move(record), option, placement_why(option, placement));
    return FabricRun{std::move(split->state), std::move(record)};
}

}  // namespace vop
