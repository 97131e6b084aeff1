/*
 * Turns a program into the text of one LLVM module. write_qir first refuses what the chosen
 * profile or the gate mapping cannot take, then fills a QirWriter with the lines of the main
 * function and the declarations they need, and last joins header, globals, body, declarations and
 * attributes into one string. A program without steps becomes straight code: gates, then
 * measurements, then output. A step list is read twice, once to find block starts and count
 * results, once to write it. Calls wait in pending, so they must be flushed before a label or
 * branch is added.
 */
#include "formats/qir/write.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>

#include "formats/dropped_statements.hpp"
#include "formats/qir/names.hpp"

namespace vop::formats {

namespace {

// Chosen by the mere presence of a step list; the steps are not searched for the cases the text
// names.
constexpr const char* base_profile_refusal =
    "this program measures in the middle, resets a qubit after a gate, or branches on measured bits: the base "
    "profile cannot hold it; write the adaptive profile";
// Also given for a step that jumps to itself, since only targets after the jump's own position
// pass.
constexpr const char* loop_refusal =
    "this program's steps jump backwards (a loop): QIR's adaptive profile is written here with forward branches only";

// Index 0 has the null form to itself; index 3 gives "ptr inttoptr (i64 3 to ptr)".
std::string pointer(std::uint64_t index) {
    if (index == 0) return "ptr null";
    return "ptr inttoptr (i64 " + std::to_string(index) + " to ptr)";
}

// The pointer form with a parameter attribute after its first "ptr".
std::string pointer_with(std::uint64_t index, const char* attribute) {
    // Dropping three characters keeps the space that follows them, so index 0 with writeonly gives
    // "ptr writeonly null".
    return std::string("ptr ") + attribute + pointer(index).substr(3);
}

std::string qis(std::string_view name) { return std::string(qir::qis_prefix) + std::string(name); }
std::string rt(std::string_view name) { return std::string(qir::rt_prefix) + std::string(name); }

// Hex digits of the bits are read back by LLVM without rounding: 1.0 gives "double
// 0x3FF0000000000000".
std::string angle(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char buf[32];
    std::snprintf(buf, sizeof buf, "double 0x%016llX", static_cast<unsigned long long>(bits));
    return buf;
}

// Gate, measure and reset calls go to pending; labels, branches and result reads go straight to
// body. Until flush has run, the end of body is therefore not the last instruction written.
struct QirWriter {
    std::vector<std::string> pending;
    std::vector<std::pair<std::string, std::string>> declarations;
    std::vector<std::string> body;

    // The first text given for a name wins, and the order of first use becomes the order of the
    // declare lines.
    void declare_once(const std::string& name, std::string text) {
        for (const auto& [known, _] : declarations) {
            if (known == name) return;
        }
        declarations.emplace_back(name, std::move(text));
    }
    void flush() {
        for (std::string& line : pending) body.push_back(std::move(line));
        pending.clear();
    }
    // Relies on the two-space indent of the branch lines written here, and does not see calls
    // still in pending.
    bool body_ends_with_branch() const { return !body.empty() && body.back().rfind("  br ", 0) == 0; }
};

void write_gate_calls(QirWriter& w, const std::vector<qasm::Op>& ops, std::uint64_t index) {
    const qasm::Op& op = ops[index];
    for (const QirCall& call : qir_gate_calls(op.kind, op.qubits, op.params)) {
        // Names such as s__adj already carry their ending; others get __body, so x becomes
        // x__body. The length test keeps size() - 5 from wrapping on short names.
        const bool adjoint = call.name.size() >= 5 && call.name.compare(call.name.size() - 5, 5, "__adj") == 0;
        const std::string intrinsic = qis(call.name + (adjoint ? "" : "__body"));
        std::string types;
        std::string arguments;
        auto join = [](std::string& list, const std::string& item) {
            if (!list.empty()) list += ", ";
            list += item;
        };
        // Angles come before qubits in both lists, so types and arguments stay paired: one angle
        // and one qubit declare (double, ptr).
        for (double p : call.params) {
            join(types, "double");
            join(arguments, angle(p));
        }
        for (std::uint32_t q : call.qubits) {
            join(types, "ptr");
            join(arguments, pointer(q));
        }
        w.declare_once(intrinsic, "void @" + intrinsic + "(" + types + ")");
        w.pending.push_back("  call void @" + intrinsic + "(" + arguments + ")");
    }
}

void write_measure(QirWriter& w, std::uint32_t qubit, std::uint32_t bit) {
    const std::string mz = qis("mz__body");
    // The #1 refers to the irreversible attribute group that write_qir adds near the end of the
    // module.
    w.declare_once(mz, "void @" + mz + "(ptr, ptr writeonly) #1");
    w.pending.push_back("  call void @" + mz + "(" + pointer(qubit) + ", " + pointer_with(bit, "writeonly") + ")");
}

// The contract the gate mapping relies on: every op carries its kind's qubits and parameters,
// and every gate step names an op.
std::optional<Diagnostic> outside_contract(const Program& program) {
    for (std::size_t i = 0; i < program.ops.size(); ++i) {
        const qasm::Op& op = program.ops[i];
        // Only a shortage is refused; surplus qubits or parameters pass this test.
        if (op.qubits.size() < qasm::gate_arity(op.kind) || op.params.size() < qasm::gate_param_count(op.kind)) {
            return unplaced("gate " + std::to_string(i) + " (" + std::string(qasm::gate_kind_qasm_name(op.kind)) +
                                ") carries fewer qubits or parameters than its kind takes, and QIR cannot hold it",
                            "Q720");
        }
    }
    // write_gate_calls indexes ops without a check of its own, so a bad index has to be stopped
    // here.
    if (program.steps) {
        for (const qasm::Step& step : *program.steps) {
            if (const auto* gate = std::get_if<qasm::Step::Gate>(&step.payload); gate && gate->op >= program.ops.size()) {
                return unplaced("a gate step names gate " + std::to_string(gate->op) + ", past the program's " +
                                    std::to_string(program.ops.size()) + " gates, and QIR cannot hold it",
                                "Q720");
            }
        }
    }
    return std::nullopt;
}

// The conditional jump at `pos`, the n-th of the program; `reads` counts the result reads.
void write_jump_if(QirWriter& w, const qasm::Step::JumpIf& jump, std::uint64_t pos, std::uint64_t n,
                   std::uint64_t& reads, const std::function<std::string(std::uint64_t)>& label) {
    // Compares bit by bit, one basic block per listed bit: a match goes on to the next block, the
    // first mismatch leaves for differ, and the last match goes to equal.
    const std::string read_result = rt("read_result");
    w.declare_once(read_result, "i1 @" + read_result + "(ptr readonly)");
    // With negate the two exits change places: the jump is taken when the value differs, and
    // equality goes on to the next step.
    const std::string equal = jump.negate ? label(pos + 1) : label(jump.target);
    const std::string differ = jump.negate ? label(jump.target) : label(pos + 1);
    // Calls waiting from earlier steps belong to this block and must stand before its branch.
    w.flush();
    const std::size_t count = jump.bits.size();
    // A value with a bit at or above the listed bits never equals them, as the run methods read it.
    const bool beyond = count < 64 && (jump.value >> count) != 0;
    if (count == 0 || beyond) {
        // An empty bit list equals only the value 0. In both cases the outcome is fixed, so no
        // result is read.
        w.body.push_back("  br label %" + (count == 0 && jump.value == 0 ? equal : differ));
        return;
    }
    const std::string prefix = "c" + std::to_string(n) + "_";
    // Bit 0 is tested in the block already open; later bits get labels numbered by n, so two jumps
    // do not share one. Bits {4, 7} with value 2 as jump 0: result 4 must be 0, then block c0_1
    // tests that result 7 is 1.
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) w.body.push_back(prefix + std::to_string(i) + ":");
        const std::string next = i + 1 == count ? equal : prefix + std::to_string(i + 1);
        const std::string r = "%r" + std::to_string(reads);
        w.body.push_back("  " + r + " = call i1 @" + read_result + "(" + pointer_with(jump.bits[i], "readonly") + ")");
        const bool one = ((jump.value >> (i % 64)) & 1u) != 0;
        w.body.push_back("  br i1 " + r + ", label %" + (one ? next : differ) + ", label %" + (one ? differ : next));
        // Counted over the whole function, because LLVM lets each register name be assigned only
        // once.
        ++reads;
    }
}

}  // namespace

QasmResult<QirWritten> write_qir(const Program& program, std::optional<QirProfile> asked) {
    QirWritten out;
    note_dropped_statements(program, out.notes);
    const bool stepped = program.steps.has_value();
    // Adaptive can be asked for without steps too: the body is then the same straight code, and
    // only the profile attribute and module flags differ.
    const QirProfile profile = asked ? *asked : (stepped ? QirProfile::Adaptive : QirProfile::Base);
    if (profile == QirProfile::Base && stepped) return unplaced(base_profile_refusal, "Q720");
    if (auto refused = outside_contract(program)) return *refused;

    QirWriter w;
    const std::string initialize = rt("initialize");
    w.declare_once(initialize, "void @" + initialize + "(ptr)");
    w.body.push_back("entry:");
    w.body.push_back("  call void @" + initialize + "(ptr null)");
    // Each program bit is recorded at the end and so counts as a result even when unmeasured;
    // steps can raise the number further.
    std::uint64_t results = program.num_bits;

    if (!stepped) {
        w.body.push_back("  br label %body");
        w.body.push_back("body:");
        for (std::uint64_t i = 0; i < program.ops.size(); ++i) write_gate_calls(w, program.ops, i);
        w.flush();
        w.body.push_back("  br label %measurements");
        w.body.push_back("measurements:");
        for (const qasm::MeasurementPair& m : program.measurements) write_measure(w, m.qubit, m.bit);
        w.flush();
        w.body.push_back("  br label %output");
    } else {
        const std::vector<qasm::Step>& steps = *program.steps;
        const std::uint64_t d = steps.size();
        // One flag per step plus one for the end, so both j + 1 and a clamped target fit.
        std::vector<bool> marked(d + 1, false);
        for (std::uint64_t j = 0; j < d; ++j) {
            std::uint64_t target = 0;
            if (const auto* jump = std::get_if<qasm::Step::JumpIf>(&steps[j].payload)) {
                target = jump->target;
            } else if (const auto* go = std::get_if<qasm::Step::Goto>(&steps[j].payload)) {
                target = go->target;
            } else {
                if (const auto* m = std::get_if<qasm::Step::Measure>(&steps[j].payload)) {
                    // Widened before adding 1, so the highest 32-bit index does not wrap to 0.
                    results = std::max<std::uint64_t>(results, std::uint64_t{m->bit} + 1);
                }
                continue;
            }
            if (target <= j) return unplaced(loop_refusal, "Q720");
            // A target past the last step means the end of the program, for which label gives
            // "output".
            marked[std::min(target, d)] = true;
            // A branch ends its block, so the step after it needs a label even when nothing jumps
            // there.
            marked[j + 1] = true;
            if (const auto* jump = std::get_if<qasm::Step::JumpIf>(&steps[j].payload)) {
                for (std::uint32_t b : jump->bits) results = std::max<std::uint64_t>(results, std::uint64_t{b} + 1);
            }
        }
        const auto label = [d](std::uint64_t i) { return i < d ? "s" + std::to_string(i) : std::string("output"); };
        std::uint64_t jumps = 0;
        std::uint64_t reads = 0;
        w.body.push_back("  br label %s0");
        w.body.push_back("s0:");
        for (std::uint64_t pos = 0; pos < d; ++pos) {
            if (pos > 0 && marked[pos]) {
                // LLVM has no fall-through, so a block that runs into the next needs an explicit
                // branch. Right after a jump the branch is there and nothing is pending, so the
                // test can come before the flush. With a jump at step 1 to step 3 and a gate at
                // step 2, s2 opens directly, while "br label %s3" is added before s3.
                const bool ends_with_branch = w.body_ends_with_branch();
                w.flush();
                if (!ends_with_branch) w.body.push_back("  br label %" + label(pos));
                w.body.push_back(label(pos) + ":");
            }
            const qasm::Step& step = steps[pos];
            if (const auto* gate = std::get_if<qasm::Step::Gate>(&step.payload)) {
                write_gate_calls(w, program.ops, gate->op);
            } else if (const auto* m = std::get_if<qasm::Step::Measure>(&step.payload)) {
                write_measure(w, m->qubit, m->bit);
            } else if (const auto* r = std::get_if<qasm::Step::Reset>(&step.payload)) {
                const std::string reset = qis("reset__body");
                w.declare_once(reset, "void @" + reset + "(ptr)");
                w.pending.push_back("  call void @" + reset + "(" + pointer(r->qubit) + ")");
            } else if (const auto* go = std::get_if<qasm::Step::Goto>(&step.payload)) {
                w.flush();
                w.body.push_back("  br label %" + label(go->target));
            } else {
                write_jump_if(w, std::get<qasm::Step::JumpIf>(step.payload), pos, jumps, reads, label);
                ++jumps;
            }
        }
        w.flush();
        // Covers an empty step list too: s0 then holds just this branch.
        if (!w.body_ends_with_branch()) w.body.push_back("  br label %output");
    }

    // Output: every bit recorded as a result, measured or not.
    w.body.push_back("output:");
    const std::string array_output = rt("array_record_output");
    const std::string result_output = rt("result_record_output");
    w.declare_once(array_output, "void @" + array_output + "(i64, ptr)");
    w.declare_once(result_output, "void @" + result_output + "(ptr, ptr)");
    std::string globals = "@0 = internal constant [2 x i8] c\"c\\00\"\n";
    for (std::uint64_t k = 0; k < program.num_bits; ++k) {
        const std::string text = "c" + std::to_string(k);
        // The length counts the closing zero byte: "c10" has three characters, so its type is [4 x
        // i8], and LLVM rejects a mismatch. Global 0 labels the array, which shifts bit k to
        // global k + 1.
        globals += "@" + std::to_string(k + 1) + " = internal constant [" + std::to_string(text.size() + 1) +
                   " x i8] c\"" + text + "\\00\"\n";
    }
    w.body.push_back("  call void @" + array_output + "(i64 " + std::to_string(program.num_bits) + ", ptr @0)");
    for (std::uint64_t k = 0; k < program.num_bits; ++k) {
        w.body.push_back("  call void @" + result_output + "(" + pointer(k) + ", ptr @" + std::to_string(k + 1) + ")");
    }
    w.body.push_back("  ret i64 0");

    const bool adaptive = profile == QirProfile::Adaptive;
    std::string& t = out.text;
    t.reserve(w.body.size() * 64 + globals.size() + 1024);
    t += "; QIR 2.0 written by vop-quantum: the same bytes on every platform.\n";
    t += "source_filename = \"vop_rodavar\"\n\n";
    t += "%Qubit = type opaque\n%Result = type opaque\n\n";
    t += globals;
    t += "\ndefine i64 @main() #0 {\n";
    for (const std::string& line : w.body) {
        t += line;
        t += '\n';
    }
    t += "}\n\n";
    for (const auto& [_, text] : w.declarations) t += "declare " + text + "\n";
    t += "\nattributes #0 = { \"entry_point\" \"output_labeling_schema\"=\"vop_rodavar\" \"qir_profiles\"=\"";
    t += adaptive ? "adaptive_profile" : "base_profile";
    t += "\" \"required_num_qubits\"=\"" + std::to_string(program.num_qubits) + "\" \"required_num_results\"=\"" +
         std::to_string(results) + "\" }\n";
    t += "attributes #1 = { \"irreversible\" }\n\n";
    // The list must name exactly the metadata nodes written below: eight for adaptive, four for
    // base.
    t += adaptive ? "!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}\n\n"
                  : "!llvm.module.flags = !{!0, !1, !2, !3}\n\n";
    t += "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n";
    t += "!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n";
    t += "!2 = !{i32 1, !\"dynamic_qubit_management\", i1 false}\n";
    t += "!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n";
    // The body has to keep these promises: no defined function besides main, forward branches
    // only, br as the sole branch instruction, and a single ret.
    if (adaptive) {
        t += "!4 = !{i32 1, !\"ir_functions\", i1 false}\n";
        t += "!5 = !{i32 1, !\"backwards_branching\", i2 0}\n";
        t += "!6 = !{i32 1, !\"multiple_target_branching\", i1 false}\n";
        t += "!7 = !{i32 1, !\"multiple_return_points\", i1 false}\n";
    }
    return out;
}

}  // namespace vop::formats
