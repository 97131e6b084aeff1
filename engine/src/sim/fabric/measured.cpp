/*
 * Chooses a member for an auto state from a table of timings, and writes the record that explains
 * the choice. Rows are grouped by host, member and fusion, and each group is reduced to the span
 * of sizes where the member wins. The choice filters those spans by the job's size and launch
 * count, weighs the cost of discovery if it has not happened yet, and only then asks the source
 * for its members. The order matters: each later step costs more than the one before, and an empty
 * result at any step leaves the job on the processor.
 */
#include "sim/fabric/measured.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/bits.hpp"
#include "receipt/digest.hpp"
#include "sim/fabric/certificate.hpp"
#include "sim/fabric/member.hpp"
#include "sim/fabric/option.hpp"
#include "receipt/receipt.hpp"
#include "sim/fabric/sv64.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {

const char* const measured_rule =
    "a member is placed from the smallest measured qubit count from which every measured size up to the largest is "
    "faster on it than on this host's CPU (its slowest run beats the CPU's quickest), up to that largest, at the "
    "fusion width measured, for a job whose plan has at least the launches of the measured circuit at the nearest "
    "measured size below; a process that has not yet discovered its members places one only where that saving also "
    "covers the discovery the measurements state";

namespace {

// The arguments are string views, so the row's C strings are compared by their characters and not
// by address.
bool same_combination(const MeasuredRow& row, std::string_view host, std::string_view member, std::uint32_t fusion) {
    return row.host == host && row.member == member && row.fusion == fusion;
}

// IEEE total order of two doubles.
bool total_less(double a, double b) {
    // Maps a double to an unsigned key that sorts in total order: negatives have all bits flipped,
    // the others get the top bit set. So -0.0 becomes 0x7FFF... and +0.0 becomes 0x8000..., which
    // puts -0.0 first. NaNs get a fixed place too, where a plain < would answer false both ways.
    const auto key = [](double x) {
        const std::uint64_t bits = double_bits(x);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    };
    return key(a) < key(b);
}

}  // namespace

// Finds the distinct combinations first, then rescans the table for each, so spans come out in
// order of first appearance whatever the order of the rows.
std::vector<MeasuredSpan> measured_spans(std::span<const MeasuredRow> table) {
    std::vector<MeasuredSpan> spans;
    std::vector<const MeasuredRow*> seen;  // the first row of each combination
    for (const MeasuredRow& row : table) {
        const bool known = std::any_of(seen.begin(), seen.end(), [&](const MeasuredRow* s) {
            return same_combination(row, s->host, s->member, s->fusion);
        });
        if (!known) seen.push_back(&row);
    }
    for (const MeasuredRow* first : seen) {
        std::vector<const MeasuredRow*> rows;
        for (const MeasuredRow& row : table) {
            if (same_combination(row, first->host, first->member, first->fusion)) rows.push_back(&row);
        }
        // The sort is stable, so rows of equal qubit count keep their table order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MeasuredRow* a, const MeasuredRow* b) { return a->qubits < b->qubits; });
        std::size_t counted = 0;
        // Counts winning rows from the largest size down and stops at the first that does not win.
        // With sizes 18, 20, 22 and 24 where only 20 loses, two rows count and the span is 22 to
        // 24; the win at 18 is cut off.
        for (std::size_t i = rows.size(); i-- > 0;) {
            // Compares the processor's quickest run with the member's slowest. The negated form
            // also stops the walk on a NaN, and a tie counts as no win.
            if (!(rows[i]->cpu_ms[0] > rows[i]->member_ms[2])) break;
            ++counted;
        }
        // A loss at the largest measured size leaves the combination without a span, however many
        // smaller sizes it won.
        if (counted == 0) continue;
        spans.push_back({first->host, first->member, first->key, first->fusion,
                         rows[rows.size() - counted]->qubits, rows.back()->qubits});
    }
    return spans;
}

// Scans the whole table and so needs no sorted rows. With rows at 20 and 24 qubits, a request for
// 23 gives the row at 20; a request for 19 gives null.
const MeasuredRow* find_measured_row(const MeasuredSpan& span, std::uint32_t qubits) {
    const MeasuredRow* best = nullptr;
    for (const MeasuredRow& row : measured_rows()) {
        if (!same_combination(row, span.host, span.member, span.fusion) || row.qubits > qubits) continue;
        if (best == nullptr || row.qubits >= best->qubits) best = &row;
    }
    return best;
}

const MeasuredHost* find_measured_host(std::string_view host) {
    for (const MeasuredHost& h : measured_hosts()) {
        if (h.host == host) return &h;
    }
    return nullptr;
}

// Each part is hashed behind its length, so that moving characters from one part to the next
// changes the digest. A count of zero processors is hashed as one, and the first six digest bytes
// make the twelve hex digits.
std::string host_identity_of(std::string_view architecture, std::uint64_t logical_processors) {
    Blake3 h;
    h.update(std::string_view("vop:quantum-host"));
    h.update_byte(0x01);
    const std::string threads = std::to_string(std::max<std::uint64_t>(logical_processors, 1));
    for (std::string_view part : {architecture, std::string_view(), std::string_view(threads)}) {
        h.update_u64_be(part.size());
        h.update(part);
    }
    const Digest32 digest = h.finish();
    return "cpu-" + std::string(architecture) + "-" + hex_bytes(std::span<const std::uint8_t>(digest.data(), 6));
}

std::string host_identity() {
    // Computed on the first call and kept, so the identity cannot change while the process runs.
    static const std::string identity = host_identity_of(fabric_architecture(), logical_processor_count());
    return identity;
}

nlohmann::ordered_json write_min_median_max(const double (&ms)[3]) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["min"] = json_number_or_null(ms[0]);
    out["median"] = json_number_or_null(ms[1]);
    out["max"] = json_number_or_null(ms[2]);
    return out;
}

// Fields that depend on a host entry or a basis row are left out when the lookup finds none, so
// readers must treat them as optional.
nlohmann::ordered_json write_measured_placement(const MeasuredSpan& span, std::uint32_t qubits) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["rule"] = measured_rule;
    out["host"] = span.host;
    out["fusion"] = span.fusion;
    out["from_qubits"] = span.from_qubits;
    out["to_qubits"] = span.to_qubits;
    if (const MeasuredHost* host = find_measured_host(span.host)) {
        out["measured"] = host->measured;
        out["about"] = host->about;
        out["load"] = host->load;
        out["discovery_ms"] = json_number_or_null(host->discovery_ms);
    }
    if (const MeasuredRow* row = find_measured_row(span, qubits)) {
        out["min_launches"] = row->launches;
        nlohmann::ordered_json basis = nlohmann::ordered_json::object();
        basis["qubits"] = row->qubits;
        basis["launches"] = row->launches;
        basis["runs"] = row->runs;
        basis["cpu_ms"] = write_min_median_max(row->cpu_ms);
        basis["member_ms"] = write_min_median_max(row->member_ms);
        out["basis"] = std::move(basis);
    }
    return out;
}

std::optional<MeasuredChoice> choose_from_measurements(std::uint32_t qubits, std::uint32_t width,
                                                       std::uint32_t fusion, const SvOpsProducer& ops,
                                                       MemberSource& source) {
    const std::string host = source.host();
    std::vector<MeasuredSpan> spans;
    for (MeasuredSpan& span : measured_spans(measured_rows())) {
        if (span.host == host && span.fusion == fusion && span.from_qubits <= qubits && qubits <= span.to_qubits) {
            spans.push_back(std::move(span));
        }
    }
    // Testing the producer matters because calling an empty std::function throws. It runs only
    // after some span fits, since producing the operations is work for the whole program.
    if (spans.empty() || !ops) return std::nullopt;
    Result<std::vector<SvOp>> produced = ops();
    if (!produced) return std::nullopt;
    // Launches are built at the job's own fusion, which the kept spans share, so the count can be
    // compared with the measured one.
    const LaunchList launches = build_launches(qubits, *produced, fusion);
    if (launches.bad_gate) return std::nullopt;
    const std::uint64_t count = launches.launches.size();

    std::vector<std::pair<MeasuredSpan, const MeasuredRow*>> kept;
    for (MeasuredSpan& span : spans) {
        const MeasuredRow* row = find_measured_row(span, qubits);
        // The job needs at least the work of the measured circuit: against a row with 40 launches,
        // a job with 39 is dropped and one with 40 stays.
        if (row != nullptr && count >= row->launches) kept.emplace_back(std::move(span), row);
    }
    if (kept.empty()) return std::nullopt;

    if (!source.discovered()) {
        const MeasuredHost* measured = find_measured_host(host);
        // A host without an entry gets an infinite discovery cost, which no finite saving can
        // cover.
        const double discovery = measured != nullptr ? measured->discovery_ms : std::numeric_limits<double>::infinity();
        const bool pays = std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
            // The saving is the cautious one, quickest processor run less slowest member run. With
            // 900 ms against 300 ms it is 600 ms, which pays for a discovery of 500 ms but not one
            // of 700 ms. One such span is enough.
            return k.second->cpu_ms[0] - k.second->member_ms[2] >= discovery;
        });
        if (!pays) return std::nullopt;
    }
    // This call may start discovery, so it has to stay behind the test above.
    const SvMemberLists& lists = source.sv_members();
    if (lists.members.empty()) return std::nullopt;

    std::optional<MeasuredChoice> choice;
    double choice_median = 0.0;
    for (const auto& [span, row] : kept) {
        const FabricMember* found = nullptr;
        for (const FabricMember& m : lists.members) {
            // The device is tested for null before its capacity is asked. Only the first member
            // with the span's id that passes these tests is taken.
            if (m.id != span.member || !m.device || m.device->capacity() < qubits) continue;
            if (width > fabric_wide_boundary && !has_wide_certificate(m)) continue;
            found = &m;
            break;
        }
        if (found == nullptr) continue;
        const double median = row != nullptr ? row->member_ms[1] : std::numeric_limits<double>::infinity();
        // The smallest median wins. The comparison is strict, so on a tie the earlier span stays.
        if (!choice || total_less(median, choice_median)) {
            // The choice points into the source's member list, so it is valid only as long as that
            // list is kept unchanged.
            choice = MeasuredChoice{found, span};
            choice_median = median;
        }
    }
    return choice;
}

}  // namespace vop
