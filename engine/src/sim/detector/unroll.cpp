#include "sim/detector/unroll.hpp"

#include <algorithm>

#include "core/double_text.hpp"
#include "core/huge_pages.hpp"
#include "core/saturating.hpp"
#include "sim/detector/text_circuit.hpp"

namespace vop::detector {

namespace {

// What a zero-count block's throwaway pass may change, so it can be undone without copying the
// circuit built so far: the pass only appends, lengthens lists and moves the shift.
struct Mark {
    std::size_t ops, detectors, coords, tags, op_tags, observables;
    std::vector<std::size_t> observable_lengths;
    std::uint32_t qubits, measurements;
    std::vector<double> shift;

    Mark(const DetectorCircuit& c, const std::vector<double>& s)
        : ops(c.ops.size()), detectors(c.detectors.size()), coords(c.detector_coords.size()), tags(c.tags.size()),
          op_tags(c.op_tags.size()), observables(c.observables.size()), qubits(c.qubits),
          measurements(c.measurements), shift(s) {
        for (const auto& list : c.observables) observable_lengths.push_back(list.size());
    }

    void restore(DetectorCircuit& c, std::vector<double>& s) const {
        c.ops.resize(ops);
        c.detectors.resize(detectors);
        c.detector_coords.resize(coords);
        c.tags.resize(tags);
        c.op_tags.resize(op_tags);
        c.observables.resize(observables);
        for (std::size_t i = 0; i < observables; ++i) c.observables[i].resize(observable_lengths[i]);
        c.qubits = qubits;
        c.measurements = measurements;
        s = shift;
    }
};

CircuitError work_limit(std::uint64_t line) {
    return circuit_message("the circuit unrolls to more than 50000000 operations and passes through its blocks", line);
}

CircuitError bytes_limit(std::uint64_t job_bytes, std::uint64_t line) {
    return circuit_message("the circuit unrolls to more than " + std::to_string(job_bytes) +
                               " bytes, the most a job here takes; give fewer passes or a smaller circuit",
                           line);
}

std::size_t observable_records(const DetectorCircuit& c) {
    std::size_t n = 0;
    for (const auto& list : c.observables) n += list.size();
    return n;
}

constexpr std::uint64_t heap_block = 16;  // a heap block's bookkeeping
static_assert(sizeof(FrameOp) == 24);
constexpr std::uint64_t op_bytes = sizeof(FrameOp) + sizeof(std::uint32_t);  // with its tag number

std::uint64_t detector_bytes(std::size_t records, std::size_t coords) {
    return 2 * (sizeof(std::vector<std::uint32_t>) + heap_block) + 4 * records + 8 * coords;
}

// What one line adds to the circuit: its operations, its detectors, its observable records.
class LineBytes {
public:
    LineBytes(LineKind kind, const DetectorCircuit& c)
        : observable_(kind == LineKind::observable_include), ops_(c.ops.size()), detectors_(c.detectors.size()),
          recorded_(observable_ ? observable_records(c) : 0) {}

    std::uint64_t added(const DetectorCircuit& c) const {
        std::uint64_t bytes = (c.ops.size() - ops_) * op_bytes;
        for (std::size_t d = detectors_; d < c.detectors.size(); ++d) {
            bytes += detector_bytes(c.detectors[d].size(), c.detector_coords[d].size());
        }
        if (observable_) bytes += 4 * (observable_records(c) - recorded_);
        return bytes;
    }

private:
    bool observable_;
    std::size_t ops_, detectors_, recorded_;
};

// At most the operations, and exactly the detectors, that the lines unroll to (a block of no
// passes counted once, for its throwaway pass), saturating.
struct UnrolledSize {
    std::uint64_t ops = 0;
    std::uint64_t detectors = 0;
    bool correlated = false;  // some line carries a correlated error
};

void add_unrolled_size(std::span<const CircuitInstruction> lines, std::uint64_t passes, std::uint32_t depth,
                       UnrolledSize& size) {
    if (depth > max_block_depth) return;
    for (const CircuitInstruction& line : lines) {
        if (line.is_block) {
            add_unrolled_size(line.body, sat_mul(passes, line.count == 0 ? 1 : line.count), depth + 1, size);
            continue;
        }
        const LineKind kind = line_kind(line.name);
        size.ops = sat_add(size.ops, sat_mul(passes, line_ops_bound(kind, line.targets.size())));
        if (kind == LineKind::detector) size.detectors = sat_add(size.detectors, passes);
        if (kind == LineKind::correlated_error) size.correlated = true;
    }
}

// At most the operations, and exactly the detectors, that a text's lines unroll to, read from
// the lines alone as add_unrolled_size reads the tree: each line's name and its words as its
// targets, REPEAT counts multiplied, a block ended by its '}'. Only a size to reserve: a line
// this does not read as the reader will (a malformed one) costs a list grown as usual, no more.
UnrolledSize lines_unrolled_size(const std::vector<CircuitLine>& lines) {
    UnrolledSize size;
    std::vector<std::uint64_t> passes{1};  // of each open block, the text's own level first
    const auto name_char = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (const CircuitLine& line : lines) {
        std::string_view text = line.text;
        if (text == "}") {
            if (passes.size() > 1) passes.pop_back();
            continue;
        }
        std::size_t at = 0;
        while (at < text.size() && name_char(text[at])) ++at;
        const std::string_view name = text.substr(0, at);
        for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
            if (at < text.size() && text[at] == open) {
                const std::size_t end = text.find(close, at);
                at = end == std::string_view::npos ? text.size() : end + 1;
            }
        }
        if (name == "REPEAT") {
            std::uint64_t number = 0;
            for (std::size_t i = at; i < text.size(); ++i) {
                if (text[i] >= '0' && text[i] <= '9') number = sat_add(sat_mul(number, 10), static_cast<std::uint64_t>(text[i] - '0'));
            }
            passes.push_back(sat_mul(passes.back(), number == 0 ? 1 : number));
            continue;
        }
        // Words: the places where white space gives way to anything else (the name ends before
        // one), counted without a branch.
        std::uint64_t words = 0;
        unsigned after_space = 0;
        for (std::size_t i = at; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const unsigned space = (byte == ' ') | (static_cast<unsigned char>(byte - '\t') <= '\r' - '\t');
            words += after_space & (space ^ 1u);
            after_space = space;
        }
        if (passes.size() > max_block_depth + 1) continue;
        const LineKind kind = line_kind(name);
        size.ops = sat_add(size.ops, sat_mul(passes.back(), line_ops_bound(kind, words)));
        if (kind == LineKind::detector) size.detectors = sat_add(size.detectors, passes.back());
        if (kind == LineKind::correlated_error) size.correlated = true;
    }
    return size;
}

// The lists sized once before the unroll, up to a cap beyond which they grow as usual: grown by
// doubling, each copy left pages behind that the kernel had cleared for nothing. The cap keeps
// small what a text reserves that its limits will refuse. The whole size, within the job's limits,
// is kept for the blocks' later passes.
void reserve_unrolled(const UnrolledSize& size, UnrollState& state, DetectorCircuit& circuit) {
    const std::uint64_t job_bytes = state.job_bytes;
    state.ops_reserve = std::min({size.ops, max_unrolled_work, job_bytes / op_bytes + 1});
    constexpr std::uint64_t ops_cap = std::uint64_t{1} << 20;        // 28 MB with the tags
    // Sized here once and for all when it fits the cap: then a list of a megabyte or more is on
    // huge pages of its own. A longer one stays on the heap: grown by doubling, each copy would
    // ask for hundreds of fresh huge pages, which a fragmented machine finds only by compacting
    // its memory first (a 10^7-operation circuit took 0.25 to 1.5 s so, 0.4 s on the heap).
    circuit.ops = FrameOps(SwitchedHugePageAllocator<FrameOp>(size.ops <= ops_cap));
    constexpr std::uint64_t detectors_cap = std::uint64_t{1} << 18;  // 12 MB with the coordinates
    const std::uint64_t ops = std::min({size.ops, ops_cap, job_bytes / op_bytes + 1});
    const std::uint64_t detectors = std::min({size.detectors, detectors_cap, job_bytes / detector_bytes(0, 0) + 1});
    circuit.ops.reserve(static_cast<std::size_t>(ops));
    circuit.op_tags.reserve(static_cast<std::size_t>(ops));
    circuit.detectors.reserve(static_cast<std::size_t>(detectors));
    circuit.detector_coords.reserve(static_cast<std::size_t>(detectors));
    back_pages_now(circuit.ops.data(), circuit.ops.capacity() * sizeof(FrameOp));
    back_pages_now(circuit.op_tags.data(), circuit.op_tags.capacity() * sizeof(std::uint32_t));
    back_pages_now(circuit.detectors.data(), circuit.detectors.capacity() * sizeof(std::vector<std::uint32_t>));
    back_pages_now(circuit.detector_coords.data(), circuit.detector_coords.capacity() * sizeof(std::vector<double>));
}

// The correlated errors' carrier given the qubit past the last (only a correlated error puts its
// marker in an op), or why the circuit cannot take it.
enum class CarrierPlaced { yes, past_last_qubit, past_qubit_limit };

CarrierPlaced place_carrier(DetectorCircuit& circuit, bool correlated) {
    bool carried = false;
    for (FrameOp& op : correlated ? std::span<FrameOp>(circuit.ops) : std::span<FrameOp>()) {
        const bool carrier_op = op.kind == FrameOpKind::reset || op.kind == FrameOpKind::cx ||
                                op.kind == FrameOpKind::cz || op.kind == FrameOpKind::pauli_error;
        if (carrier_op && op.a == carrier_marker) {
            op.a = circuit.qubits;
            carried = true;
        }
    }
    if (carried) {
        if (circuit.qubits == carrier_marker) return CarrierPlaced::past_last_qubit;
        circuit.qubits += 1;
    }
    return circuit.qubits > max_circuit_qubits ? CarrierPlaced::past_qubit_limit : CarrierPlaced::yes;
}

// A block without nested blocks: its passes differ only in the measurements their records name
// and in the coordinates' shift, so its later passes are made from the first.
bool repeats_its_first_pass(std::span<const CircuitInstruction> body) {
    for (const CircuitInstruction& line : body) {
        if (line.is_block) return false;
    }
    return true;
}

// Where the first pass of a block began: the lists' lengths and the measurements so far.
struct PassStart {
    bool taken = false;
    std::size_t ops = 0, detectors = 0, observables = 0;
    std::vector<std::size_t> observable_lengths;
    std::uint32_t measurements = 0;

    void take(const DetectorCircuit& c) {
        taken = true;
        ops = c.ops.size();
        detectors = c.detectors.size();
        observables = c.observables.size();
        measurements = c.measurements;
        for (const auto& list : c.observables) observable_lengths.push_back(list.size());
    }
};

// Passes 1 .. passes - 1 of a block that repeats its first, appended as parsing them would: the
// first pass's operations, tags, detectors and observable records again, each record (and each
// measurement's own) moved on by the measurements of the passes before; each detector's
// coordinates and the shift worked out again line by line with the same additions.
void repeat_first_pass(DetectorCircuit& c, const PassStart& from, std::uint64_t passes,
                       std::span<const CircuitInstruction> body, std::vector<double>& shift, std::uint64_t ops_reserve) {
    // The lines that shift the coordinates (true) or add a detector (false), in order.
    std::vector<std::pair<const CircuitInstruction*, bool>> coordinate_lines;
    for (const CircuitInstruction& line : body) {
        const LineKind kind = line_kind(line.name);
        if (kind == LineKind::shift_coords || kind == LineKind::detector) {
            coordinate_lines.emplace_back(&line, kind == LineKind::shift_coords);
        }
    }
    const std::size_t ops = c.ops.size() - from.ops;
    const std::size_t detectors = c.detectors.size() - from.detectors;
    const std::uint32_t m = c.measurements - from.measurements;
    const std::size_t more = static_cast<std::size_t>(passes - 1);
    const std::size_t ops_wanted =
        std::max(c.ops.size() + more * ops, static_cast<std::size_t>(std::min<std::uint64_t>(ops_reserve, SIZE_MAX)));
    c.ops.reserve(ops_wanted);
    c.op_tags.reserve(ops_wanted);
    c.detectors.reserve(c.detectors.size() + more * detectors);
    c.detector_coords.reserve(c.detector_coords.size() + more * detectors);
    std::vector<std::size_t> observable_ends;
    for (const auto& list : c.observables) observable_ends.push_back(list.size());
    // Every later pass's operations and tags at once: the lists grown once, each pass copied in
    // whole and then its measurements' records moved on.
    std::vector<std::size_t> measures;
    for (std::size_t i = 0; i < ops; ++i) {
        if (c.ops[from.ops + i].kind == FrameOpKind::measure) measures.push_back(i);
    }
    const std::size_t ops_end = c.ops.size();
    c.ops.resize(ops_end + more * ops);
    c.op_tags.resize(ops_end + more * ops);
    const FrameOp* first_ops = c.ops.data() + from.ops;
    const std::uint32_t* first_tags = c.op_tags.data() + from.ops;
    for (std::uint64_t pass = 1; pass < passes; ++pass) {
        const auto moved = static_cast<std::uint32_t>(pass * m);
        const std::size_t at = ops_end + static_cast<std::size_t>(pass - 1) * ops;
        FrameOp* out = c.ops.data() + at;
        std::copy_n(first_ops, ops, out);
        for (std::size_t i : measures) out[i].record += moved;
        std::copy_n(first_tags, ops, c.op_tags.data() + at);
        std::size_t d = 0;
        for (const auto& [line, shifts] : coordinate_lines) {
            const std::vector<CircuitArg>& args = line->args;
            if (shifts) {
                if (shift.size() < args.size()) shift.resize(args.size(), 0.0);
                for (std::size_t i = 0; i < args.size(); ++i) shift[i] += args[i].value;
                continue;
            }
            std::vector<std::uint32_t> records = c.detectors[from.detectors + d++];
            for (std::uint32_t& r : records) r += moved;
            c.detectors.push_back(std::move(records));
            std::vector<double> coords;
            coords.reserve(args.size());
            for (std::size_t i = 0; i < args.size(); ++i) coords.push_back(args[i].value + (i < shift.size() ? shift[i] : 0.0));
            c.detector_coords.push_back(std::move(coords));
        }
        for (std::size_t k = 0; k < observable_ends.size(); ++k) {
            std::vector<std::uint32_t>& list = c.observables[k];
            const std::size_t first = k < from.observables ? from.observable_lengths[k] : 0;
            for (std::size_t i = first; i < observable_ends[k]; ++i) list.push_back(list[i] + moved);
        }
        c.measurements += m;
    }
}

}  // namespace

std::uint64_t circuit_bytes(const DetectorCircuit& circuit) {
    std::uint64_t bytes = circuit.ops.size() * op_bytes + 4 * observable_records(circuit);
    for (std::size_t d = 0; d < circuit.detectors.size(); ++d) {
        const std::size_t coords = d < circuit.detector_coords.size() ? circuit.detector_coords[d].size() : 0;
        bytes += detector_bytes(circuit.detectors[d].size(), coords);
    }
    return bytes;
}

std::string fmt_circuit_error(const CircuitError& error) {
    struct Text {
        std::string operator()(const CircuitMessage& e) const { return "line " + std::to_string(e.line) + ": " + e.text; }
        std::string operator()(const RecordOutOfRange& e) const {
            return "line " + std::to_string(e.line) + ": measurement record out of range";
        }
        std::string operator()(const NotDeterministic& e) const {
            return "a detector or observable is not deterministic (it anticommutes with op " + std::to_string(e.op) + ")";
        }
        std::string operator()(const NotDeterministicAtStart& e) const {
            return "a detector or observable is not deterministic (it anticommutes with the start of qubit " +
                   std::to_string(e.qubit) + ", where every qubit is 0)";
        }
        std::string operator()(const ProbabilityOutOfRange& e) const {
            return "probability " + double_plain_text(e.value) + " is out of range";
        }
    };
    return std::visit(Text{}, error);
}

std::optional<CircuitError> frame_unroll(std::span<const CircuitInstruction> lines, DetectorCircuit& circuit,
                                         std::vector<double>& shift, UnrollState& state) {
    for (const CircuitInstruction& line : lines) {
        if (!line.is_block) {
            const LineKind kind = line_kind(line.name);
            const LineBytes bytes(kind, circuit);
            if (auto error = parse_frame_line(line, kind, circuit, shift)) return error;
            state.bytes += bytes.added(circuit);
            if (state.bytes > state.job_bytes) return bytes_limit(state.job_bytes, line.line);
            continue;
        }
        if (state.depth >= max_block_depth) return circuit_message("blocks nested deeper than 32", line.line);
        state.depth += 1;
        if (line.count != 0 || state.in_skip) {
            const std::uint64_t n = state.in_skip ? 1 : line.count;
            const auto work = [&] { return state.passes + state.unbuilt + circuit.ops.size(); };
            const bool repeating = n > 1 && repeats_its_first_pass(line.body);
            PassStart first_pass;
            for (std::uint64_t pass = 0; pass < n; ++pass) {
                const std::uint64_t before = work();
                const std::uint64_t bytes_before = state.bytes;
                if (pass == 0 && repeating) first_pass.take(circuit);
                state.passes += 1;
                if (auto error = frame_unroll(line.body, circuit, shift, state)) {
                    state.depth -= 1;
                    return error;
                }
                if (work() > max_unrolled_work) {
                    state.depth -= 1;
                    return work_limit(line.line);
                }
                if (pass != 0) continue;
                // The first pass tells what each pass adds: if the rest would pass the limit, the
                // passes that still fit are counted, not built, and the one that crosses is run;
                // if they would pass the job's bytes, the block is refused at once.
                const std::uint64_t per_pass = work() - before;
                const std::uint64_t room = max_unrolled_work - work();
                if (n - 1 > room / per_pass) {
                    state.unbuilt += room / per_pass * per_pass;
                    pass = n - 2;  // the next pass crosses
                    continue;
                }
                const std::uint64_t pass_bytes = state.bytes - bytes_before;
                if (pass_bytes != 0 && n - 1 > (state.job_bytes - state.bytes) / pass_bytes) {
                    state.depth -= 1;
                    return bytes_limit(state.job_bytes, line.line);
                }
                // Every later pass fits both limits and would parse as the first did (an error it
                // could meet, the first met), naming the same qubits: made from it, counted alike.
                if (first_pass.taken) {
                    repeat_first_pass(circuit, first_pass, n, line.body, shift, state.ops_reserve);
                    state.passes += n - 1;
                    state.bytes += (n - 1) * pass_bytes;
                    break;
                }
            }
            state.depth -= 1;
        } else {
            state.in_skip = true;
            const Mark mark(circuit, shift);
            const std::uint64_t bytes = state.bytes;
            auto error = frame_unroll(line.body, circuit, shift, state);
            mark.restore(circuit, shift);
            state.bytes = bytes;
            state.in_skip = false;
            state.depth -= 1;
            if (error) return error;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> find_in_blocks(std::span<const std::string_view> names, const CircuitInstruction& line) {
    if (!line.is_block) {
        for (std::string_view name : names) {
            if (line.name == name) return line.line;
        }
        return std::nullopt;
    }
    // Depth first on an explicit stack: a block's body in order, nested blocks before later lines.
    std::vector<std::pair<const CircuitInstruction*, std::size_t>> stack{{&line, 0}};
    while (!stack.empty()) {
        auto& [block, next] = stack.back();
        if (next == block->body.size()) {
            stack.pop_back();
            continue;
        }
        const CircuitInstruction& item = block->body[next++];
        if (item.is_block) {
            stack.emplace_back(&item, 0);
        } else {
            for (std::string_view name : names) {
                if (item.name == name) return item.line;
            }
        }
    }
    return std::nullopt;
}

namespace {

std::uint64_t first_correlated_line(std::span<const CircuitInstruction> lines) {
    static constexpr std::string_view names[] = {"E", "CORRELATED_ERROR"};
    for (const CircuitInstruction& line : lines) {
        if (auto found = find_in_blocks(names, line)) return *found;
    }
    return 0;
}

}  // namespace

CircuitError correlated_error_past_last(std::span<const CircuitInstruction> lines) {
    return circuit_message("a correlated error is carried on a qubit past the text's last, and qubit 4294967294 leaves none",
                           first_correlated_line(lines));
}

CircuitResult<DetectorCircuit> build_detector_circuit(std::span<const CircuitInstruction> instructions,
                                                      std::uint64_t job_bytes) {
    DetectorCircuit circuit;
    std::vector<double> shift;
    UnrollState state;
    state.job_bytes = job_bytes;
    UnrolledSize size;
    add_unrolled_size(instructions, 1, 0, size);
    reserve_unrolled(size, state, circuit);
    if (auto error = frame_unroll(instructions, circuit, shift, state)) return std::move(*error);
    switch (place_carrier(circuit, size.correlated)) {
    case CarrierPlaced::yes: return circuit;
    case CarrierPlaced::past_last_qubit: return correlated_error_past_last(instructions);
    case CarrierPlaced::past_qubit_limit: break;
    }
    return circuit_message(std::to_string(circuit.qubits) +
                               " qubits with the correlated errors' carrier, past the 16777216 a circuit here holds",
                           first_correlated_line(instructions));
}

CircuitResult<DetectorCircuit> read_and_build_detector_circuit(std::string_view text, std::uint64_t job_bytes) {
    // Every error as the two steps give it: the whole text read before anything is built.
    const auto in_two_steps = [&]() -> CircuitResult<DetectorCircuit> {
        auto tree = read_detector_circuit(text);
        if (!tree) return std::move(tree).take_error();
        return build_detector_circuit(*tree, job_bytes);
    };
    const std::vector<CircuitLine> lines = read_circuit_lines(text);
    DetectorCircuit circuit;
    std::vector<double> shift;
    UnrollState state;
    state.job_bytes = job_bytes;
    reserve_unrolled(lines_unrolled_size(lines), state, circuit);
    static constexpr std::string_view correlated_names[] = {"E", "CORRELATED_ERROR"};
    bool correlated = false;
    CircuitInstruction entry;
    std::size_t position = 0;
    while (position < lines.size()) {
        if (lines[position].text == "}" || read_circuit_entry(lines, position, 0, entry)) return in_two_steps();
        correlated = correlated || find_in_blocks(correlated_names, entry).has_value();
        if (frame_unroll(std::span<const CircuitInstruction>(&entry, 1), circuit, shift, state)) return in_two_steps();
    }
    if (place_carrier(circuit, correlated) != CarrierPlaced::yes) return in_two_steps();
    return circuit;
}

}  // namespace vop::detector
