// The commands that hand their arguments to the engine and its answer back: the program check,
// a program written out at its inputs, the run methods under the budget, the verification of a
// stored job, and the identity that signs the user's results.
#include "main/dispatcher.hpp"
#include "main/inputs.hpp"
#include "qasm/lint.hpp"
#include "qasm/unroll.hpp"
#include "job/verify.hpp"
#include "receipt/did_key.hpp"
#include "registry/registry.hpp"
#include "catalog/run_method.hpp"

namespace vop::desktop {

using shell::CommandReply;

CommandReply lint_command(Caldra&, const CallArgs& args) {
    auto inputs = read_inputs(args.optional_text(1));
    if (!inputs) {
        Json reply = Json::object();
        reply["ok"] = false;
        reply["error"] = inputs.error();
        return {true, compact_json_text(reply)};
    }
    return {true, compact_json_text(qasm::lint_program(args.text(0), *inputs))};
}

CommandReply instantiate_command(Caldra&, const CallArgs& args) {
    auto inputs = read_inputs(&args.text(1));
    if (!inputs) return {true, error_reply(inputs.error())};
    auto text = qasm::qasm_instantiate(args.text(0), *inputs);
    if (!text) return {true, error_reply(text.error())};
    Json reply = Json::object();
    reply["text"] = std::move(*text);
    return {true, compact_json_text(reply)};
}

CommandReply methods_command(Caldra& caldra, const CallArgs&) {
    Json list = Json::array();
    for (const registry::Component& method : registry::builtin_registry().methods) {
        if (method.method != nullptr) list.push_back(method.method->describe(caldra.job_bytes));
    }
    Json reply = Json::object();
    reply["methods"] = std::move(list);
    return {true, compact_json_text(reply)};
}

CommandReply verify_job_command(Caldra&, const CallArgs& args) {
    return {true, compact_json_text(verify_command(args.text(0)))};
}

CommandReply signer_command(Caldra& caldra, const CallArgs&) {
    Json reply = Json::object();
    reply["did"] = did_key_text(caldra.signing_key.key().public_key);
    return {true, compact_json_text(reply)};
}

}  // namespace vop::desktop
