/*
 * Turns a native program into the request body that creates a cloud task, and turns the task's
 * result document back into counts per outcome. On the way out, task_request_body checks the
 * basis, has write_task_program make the OpenQASM text and wraps that text with a fresh client
 * token. On the way back, read_task_result finds the column of each program bit and reads either
 * single shots or probabilities. In both directions bit i of an outcome belongs to entry i of the
 * program's final layout. Errors are returned as ProviderError values.
 */
#include "cloud_tasks/task_documents.hpp"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <unistd.h>

#include <sodium.h>

#include "cloud_tasks/sigv4.hpp"
#include "lib/number_text.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

// qb is empty for one-qubit gates and is read only by the pair gates. Sx and X have two spellings,
// and the device's rx_form picks one. Move gives an empty line, but write_task_program refuses it
// before calling here.
std::string gate_line(const NativeGate& g, const CloudDevice& device, const std::string& qa, const std::string& qb) {
    switch (g.kind) {
        case NativeGateKind::Rz: return "rz(" + angle_text(g.first) + ") " + qa + ";";
        case NativeGateKind::Sx: return device.rx_form ? "rx(pi/2) " + qa + ";" : "v " + qa + ";";
        case NativeGateKind::X: return device.rx_form ? "rx(pi) " + qa + ";" : "x " + qa + ";";
        case NativeGateKind::Prx: return "prx(" + angle_text(g.first) + ", " + angle_text(g.second) + ") " + qa + ";";
        case NativeGateKind::Cz: return "cz " + qa + ", " + qb + ";";
        case NativeGateKind::Gpi: return "gpi(" + angle_text(g.first) + ") " + qa + ";";
        case NativeGateKind::Gpi2: return "gpi2(" + angle_text(g.first) + ") " + qa + ";";
        case NativeGateKind::Zz: return "zz(" + angle_text(g.first) + ") " + qa + ", " + qb + ";";
        case NativeGateKind::Xx: return "xx(" + angle_text(g.first) + ") " + qa + ", " + qb + ";";
        case NativeGateKind::Move: break;
    }
    return {};
}

bool has_verbatim_line(const std::string& text) {
    std::size_t at = 0;
    while (at <= text.size()) {
        auto end = text.find('\n', at);
        std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        if (!line.empty() && line.back() == '\r' && end != std::string::npos) line.remove_suffix(1);
        if (line == "#pragma braket verbatim") return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

// Lowest byte first whatever the machine's own byte order: 0x1234 in 4 bytes is 34 12 00 00.
void append_le(std::vector<unsigned char>& out, unsigned __int128 value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::string angle_text(Dyadic turn) {
    // m/2^k of a full turn is 2*pi*m/2^k, so m = 3 with k = 3 gives "3*pi/4". The case k = 0 has
    // to leave first, because the shift below takes k - 1.
    if (turn.k == 0) return "0";
    return std::to_string(turn.m) + "*pi/" + std::to_string(std::uint64_t{1} << (turn.k - 1));
}

// Works in two passes: the gates become lines first, noting which qubits they touch, and the
// declarations and measurements are put around them afterwards. The simulator form needs that
// order, since its register size is known only once the gates have been read.
ProviderOr<std::string> write_task_program(const NativeProgram& program, const CloudDevice& device) {
    // A simulator takes the program's own index. A processor takes the label stored at that index,
    // so an index past the end of labels is refused instead of read.
    auto qubit = [&](std::uint16_t i) -> ProviderOr<std::string> {
        if (device.simulator) return "q[" + std::to_string(i) + "]";
        if (i >= device.labels.size())
            return ProviderError::configuration("qubit " + std::to_string(i) + " is not on " + device.name);
        return "$" + std::to_string(device.labels[i]);
    };
    std::vector<std::string> lines;
    std::vector<bool> used;
    auto mark = [&](std::uint16_t q) {
        if (used.size() <= q) used.resize(q + std::size_t{1}, false);
        used[q] = true;
    };
    for (const auto& g : program.gates) {
        if (g.kind == NativeGateKind::Move)
            return ProviderError::configuration(device.name + " has no computational resonator to move a state into");
        auto qa = qubit(g.a);
        if (!qa) return qa.error();
        std::string qb;
        if (targets::native_gate_is_pair(g.kind)) {
            auto b = qubit(g.b);
            if (!b) return b.error();
            qb = b.value();
            mark(g.b);
        }
        mark(g.a);
        lines.push_back(gate_line(g, device, qa.value(), qb));
    }
    const auto& measured = program.final_layout;
    std::string text = "OPENQASM 3.0;\n";
    if (device.simulator) {
        // The register reaches the highest qubit that is touched or measured. Qubits no gate
        // touched get an identity gate: with gates on 0 and 2 only, n is 3 and "i q[1];" is added.
        // All n qubits are measured, each into the bit of its own index, and the choice of the
        // program's bits is left to the reading of the result.
        std::size_t n = used.size();
        for (auto m : measured) n = std::max(n, std::size_t{m} + 1);
        for (std::size_t k = 0; k < n; ++k)
            if (k >= used.size() || !used[k]) lines.push_back("i q[" + std::to_string(k) + "];");
        text += "bit[" + std::to_string(n) + "] b;\nqubit[" + std::to_string(n) + "] q;\n";
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        text += '\n';
        for (std::size_t k = 0; k < n; ++k)
            text += (k ? "\n" : "") + ("b[" + std::to_string(k) + "] = measure q[" + std::to_string(k) + "];");
        text += '\n';
        return text;
    }
    // A processor measures only the qubits of the final layout, and b[i] is the program's bit i,
    // whatever the physical label.
    std::string measures;
    for (std::size_t i = 0; i < measured.size(); ++i) {
        auto q = qubit(measured[i]);
        if (!q) return q.error();
        measures += (i ? "\n" : "") + ("b[" + std::to_string(i) + "] = measure " + q.value() + ";");
    }
    text += "bit[" + std::to_string(measured.size()) + "] b;\n#pragma braket verbatim\nbox {\n";
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    text += "\n}\n" + measures + "\n";
    return text;
}

std::string client_token(std::string_view bytes) {
    std::vector<unsigned char> tail;
    append_le(tail, static_cast<std::uint32_t>(::getpid()), 4);
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock standing before 1970 counts as 0. The process id and time make two submissions of
    // the same program differ, so a retry meant to count as the same task must send the body
    // already built, not build another.
    append_le(tail, ns > 0 ? static_cast<unsigned __int128>(ns) : 0, 16);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    crypto_hash_sha256_update(&state, tail.data(), tail.size());
    unsigned char digest[32];
    crypto_hash_sha256_final(&state, digest);
    // Half of the digest, 16 bytes, gives the 32 hex digits that the five groups of 8, 4, 4, 4 and
    // 12 use up.
    std::string hex = hex_text(digest, 16);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" + hex.substr(20);
}

ProviderOr<TaskBody> task_request_body(const CloudDevice& device, const TaskPlace& place, const NativeProgram& program,
                                       std::uint64_t shots) {
    if (program.basis != device.basis)
        return ProviderError::configuration(device.name + " does not run this program's gates");
    auto text = write_task_program(program, device);
    if (!text) return text.error();
    Json header = Json::object();
    header["name"] = "braket.ir.openqasm.program";
    header["version"] = "1";
    Json action = Json::object();
    action["braketSchemaHeader"] = std::move(header);
    action["source"] = text.value();
    TaskBody out;
    out.body = Json::object();
    // The action travels as JSON text inside a string member, not as a nested object. The replace
    // handler puts a substitute character for invalid UTF-8 where the default would throw.
    out.body["action"] = action.dump(-1, ' ', false, Json::error_handler_t::replace);
    out.body["clientToken"] = client_token(text.value());
    out.body["deviceArn"] = place.device_arn;
    out.body["outputS3Bucket"] = place.bucket;
    out.body["outputS3KeyPrefix"] = place.prefix;
    out.body["shots"] = shots;
    out.verbatim = has_verbatim_line(text.value());
    return out;
}

ProviderOr<TaskCounts> read_task_result(const Json& document, std::span<const std::uint64_t> labels, unsigned bits,
                                        std::uint64_t shots) {
    auto measured = answer_member(document, "measuredQubits");
    if (!measured) return measured.error();
    const Json& m = *measured.value();
    if (!m.is_array() || !std::all_of(m.begin(), m.end(), [](const Json& e) { return json_whole_unsigned(e).has_value(); }))
        return ProviderError::answer("measuredQubits");
    if (labels.size() != bits)
        return ProviderError::counts(std::to_string(labels.size()) + " qubits ended on, of a program of " + std::to_string(bits));
    // pos[i] is the column in which program bit i was measured. With measuredQubits [5, 3] and
    // labels [3, 5], pos is [1, 0], so the row [1, 0] sets only bit 1 and the outcome is 2.
    std::vector<std::size_t> pos(bits);
    for (unsigned i = 0; i < bits; ++i) {
        auto it = std::find_if(m.begin(), m.end(), [&](const Json& e) { return json_whole_unsigned(e) == labels[i]; });
        if (it == m.end())
            return ProviderError::counts("qubit " + std::to_string(labels[i]) + ", which the program ended on, is not among those measured");
        pos[i] = static_cast<std::size_t>(it - m.begin());
    }
    const std::size_t width = m.size();
    TaskCounts out;
    auto rows = document.find("measurements");
    // Single shots are preferred when there are any. An empty list falls through to the
    // probabilities.
    if (rows != document.end() && rows->is_array() && !rows->empty()) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
        pairs.reserve(rows->size());
        std::vector<unsigned char> row_bits(width);
        for (const auto& row : *rows) {
            if (!row.is_array() || row.size() != width)
                return ProviderError::counts("a shot's row is not one bit per measured qubit");
            std::size_t c = 0;
            for (const auto& e : row) {
                if (!json_whole_unsigned(e).has_value()) return ProviderError::counts("a shot's row holds something other than bits");
                auto v = *json_whole_unsigned(e);
                if (v > 1) return ProviderError::counts("a shot's row holds something other than bits");
                row_bits[c++] = static_cast<unsigned char>(v);
            }
            std::uint64_t outcome = 0;
            for (unsigned i = 0; i < bits; ++i)
                if (row_bits[pos[i]]) outcome |= std::uint64_t{1} << i;
            pairs.emplace_back(outcome, 1);
        }
        auto table = tally_outcomes(bits, pairs);
        if (!table) return table.error();
        out.counts = std::move(table.value());
        out.source = "shots";
        return out;
    }
    auto probabilities = document.find("measurementProbabilities");
    if (probabilities != document.end() && probabilities->is_object()) {
        // Checked before the table of 2^bits doubles is allocated; 26 bits already take 512 MiB.
        // The message is borrowed from tally_outcomes, so its own limit has to agree with this
        // one.
        if (bits > 26) return tally_outcomes(bits, {}).error();
        std::vector<double> weights(std::size_t{1} << bits, 0.0);
        for (const auto& [name, value] : probabilities->items()) {
            // The -1 only stands in for a value that is not a number, so that get is not called on
            // it; the test below refuses it. Zero is allowed.
            double p = value.is_number() ? value.get<double>() : -1.0;
            if (!value.is_number() || !std::isfinite(p) || p < 0)
                return ProviderError::counts("probability of " + json_quoted(name));
            if (name.size() != width)
                return ProviderError::counts("outcome " + json_quoted(name) + " is not one bit per measured qubit");
            std::uint64_t outcome = 0;
            for (unsigned i = 0; i < bits; ++i)
                if (name[pos[i]] == '1') outcome |= std::uint64_t{1} << i;
            // Added, not assigned: names that differ only in qubits the program did not end on
            // fall on the same outcome. With one bit in column 0, "10" at 0.25 and "11" at 0.25
            // make outcome 1 weigh 0.5.
            weights[outcome] += p;
        }
        // The sum is checked before the weights are spread over the requested shots, as the counts
        // made from them would no longer show that it was off. Only this branch uses shots.
        if (auto one = probabilities_sum_to_one(weights, probabilities->size()); !one) return one.error();
        out.counts = apportion_shots(weights, shots);
        out.source = "probabilities";
        return out;
    }
    return ProviderError::counts("neither measurements nor measurementProbabilities");
}

}  // namespace vop::qpu
