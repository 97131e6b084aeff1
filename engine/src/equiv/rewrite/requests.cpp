/*
 * Turns a named request with JSON arguments into one of five rewriting jobs and returns either a
 * JSON document or a failure message. Listing and applying hand the raw text to rewrite_options,
 * while simplifying, proving and explaining first read their programs through one shared reader
 * that also takes the request's inputs. The first argument that fails ends the call, and its
 * message is passed up unchanged. No state is kept here between calls, so each request must carry
 * its full text.
 */
#include "equiv/rewrite/requests.hpp"

#include "compile/circuit_qasm.hpp"
#include "equiv/rewrite/gate_order.hpp"
#include "equiv/rewrite/options.hpp"
#include "equiv/rewrite/proof.hpp"
#include "equiv/rewrite/simplify.hpp"
#include "qasm/elab.hpp"
#include "qasm/inputs_json.hpp"

namespace vop::equiv {

using Json = nlohmann::ordered_json;

namespace {

// Anything but an object counts as lacking the member, so callers need no type test first. The
// pointer leads into args and is valid only while args lives unchanged.
const Json* member_of(const Json& args, std::string_view name) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(std::string(name));
    return it == args.end() ? nullptr : &*it;
}

Result<std::string> string_argument(const Json& args, std::string_view operation, std::string_view name) {
    const Json* value = member_of(args, name);
    if (value == nullptr || !value->is_string()) {
        return fail(std::string(operation) + ": give \"" + std::string(name) + "\"");
    }
    return value->get<std::string>();
}

Result<qasm::ProgramInputs> request_inputs(const Json& args) {
    const Json* value = member_of(args, "inputs");
    // Absent and null inputs mean the same: the program is read with default inputs. Other values
    // go to the parser, whose failure ends the request.
    if (value == nullptr || value->is_null()) return qasm::ProgramInputs{};
    return qasm::program_inputs_of(*value);
}

Result<Json> options_call(const Json& args) {
    auto text = string_argument(args, "options", "qasm");
    if (!text) return std::move(text).take_error();
    return rewrite_options(*text);
}

Result<Json> apply_call(const Json& args) {
    auto id = string_argument(args, "apply", "id");
    if (!id) return std::move(id).take_error();
    auto text = string_argument(args, "apply", "qasm");
    if (!text) return std::move(text).take_error();
    // The options are worked out afresh from the text, so an id matches only if this same text
    // yields it again. Without an options array the loop is skipped and the call ends in the
    // failure below.
    const Json document = rewrite_options(*text);
    const Json* options = member_of(document, "options");
    if (options != nullptr && options->is_array()) {
        for (const Json& option : *options) {
            const Json* option_id = member_of(option, "id");
            if (option_id == nullptr || !option_id->is_string() || option_id->get<std::string>() != *id) continue;
            Json out = Json::object();
            const Json* result = member_of(option, "result");
            const Json* why = member_of(option, "why");
            out["result"] = result != nullptr ? *result : Json(nullptr);
            out["why"] = why != nullptr ? *why : Json(nullptr);
            return out;
        }
    }
    return fail(*id + ": no such rewrite of this program");
}

Result<Json> simplify_call(const Json& args) {
    auto program = read_program_argument(args, "simplify", "qasm");
    if (!program) return std::move(program).take_error();
    const AppliedRewrites rewritten = simplify_ops(program->ops);
    Json out = Json::object();
    out["steps"] = rewrites_to_json(rewritten.applied);
    out["gates"] = Json::array({program->ops.size(), rewritten.ops.size()});
    // Width, measurements and bit count come from the program as read, not from the remaining
    // gates, so a qubit whose gates all went is still declared.
    out["result"] = write_circuit_qasm(rewritten.ops, program->num_qubits, program->measurements, program->num_bits);
    return out;
}

Result<Json> prove_call(const Json& args) {
    auto a = read_program_argument(args, "prove", "a");
    if (!a) return std::move(a).take_error();
    auto b = read_program_argument(args, "prove", "b");
    if (!b) return std::move(b).take_error();
    if (auto proof = prove_by_rewrites(*a, *b)) return std::move(*proof);
    return unproved_document();
}

Result<Json> explain_call(const Json& args) {
    auto a = read_program_argument(args, "explain", "a");
    if (!a) return std::move(a).take_error();
    auto b = read_program_argument(args, "explain", "b");
    if (!b) return std::move(b).take_error();
    // Both programs share one memo, so a pattern checked while rewriting the first is not checked
    // again in the second.
    RewriteMemo memo;
    const AppliedRewrites ra = apply_rewrites(a->ops, memo);
    const AppliedRewrites rb = apply_rewrites(b->ops, memo);
    bool found = false, reordered = false;
    // Differing widths or measurement maps leave found false, but both step lists are still
    // reported.
    if (a->num_qubits == b->num_qubits && measurement_map(*a) == measurement_map(*b)) {
        // The direct comparison of the two ordered lists comes first; the prover runs only when it
        // fails, and its success is what sets reordered.
        if (same_gates(canonical_gate_order(ra.ops), canonical_gate_order(rb.ops))) {
            // Both gate lists take the first program's shape, which is sound because widths and
            // measurement maps were just found equal.
            found = true;
        } else if (prove_by_rewrites(program_with_ops(*a, ra.ops), program_with_ops(*a, rb.ops))) {
            found = reordered = true;
        }
    }
    Json out = Json::object();
    out["ok"] = true;
    out["found"] = found;
    out["reordered"] = reordered;
    out["a_steps"] = rewrites_to_json(ra.applied);
    out["b_steps"] = rewrites_to_json(rb.applied);
    // These are the lengths before rewriting, while form is the length of the first program's
    // rewritten list alone.
    out["gates"] = Json::array({a->ops.size(), b->ops.size()});
    out["form"] = ra.ops.size();
    return out;
}

}  // namespace

Result<qasm::Program> read_program_argument(const Json& args, std::string_view operation, std::string_view member) {
    auto text = string_argument(args, operation, member);
    if (!text) return std::move(text).take_error();
    auto inputs = request_inputs(args);
    if (!inputs) return std::move(inputs).take_error();
    auto program = qasm::qasm_read_with_inputs(*text, *inputs);
    if (!program) return fail(std::string(member) + " does not read: " + program.error());
    return std::move(program).value();
}

Json unproved_document() {
    Json out = Json::object();
    out["verdict"] = "unproved";
    out["how"] = "rewrites";
    out["why"] = "the first followed by the second's inverse does not rewrite to nothing; that concludes nothing";
    return out;
}

qasm::Program program_with_ops(const qasm::Program& shape, std::vector<qasm::Op> ops) {
    qasm::Program out;
    out.op_lines.assign(ops.size(), 0);
    out.ops = std::move(ops);
    out.measurements = shape.measurements;
    out.num_qubits = shape.num_qubits;
    out.num_bits = shape.num_bits;
    return out;
}

Json rewrites_to_json(std::span<const Rewrite> rewrites) {
    Json out = Json::array();
    for (const Rewrite& r : rewrites) {
        Json entry = Json::object();
        entry["rule"] = std::string(rewrite_rule_name(r.rule));
        entry["why"] = r.why;
        out.push_back(std::move(entry));
    }
    return out;
}

Result<Json> rewrite_request(std::string_view name, const Json& args) {
    if (name == "options") return options_call(args);
    if (name == "apply") return apply_call(args);
    if (name == "simplify") return simplify_call(args);
    if (name == "prove") return prove_call(args);
    if (name == "explain") return explain_call(args);
    return fail(std::string(name) + ": no such call on the rewrites");
}

}  // namespace vop::equiv
