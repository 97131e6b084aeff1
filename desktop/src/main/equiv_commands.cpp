// The commands of the equivalence and rewriting: two programs compared, a program's critique,
// its simplified variants, its rewrites and its mechanical repair. Each answers one compact JSON
// text in its own shape, failures included.
#include "core/unicode_props.hpp"
#include "equiv/critique/document.hpp"
#include "equiv/critique/variants.hpp"
#include "equiv/ladder/texts.hpp"
#include "equiv/repair/request.hpp"
#include "equiv/rewrite/requests.hpp"
#include "job/refusal.hpp"
#include "main/dispatcher.hpp"
#include "main/inputs.hpp"

namespace vop::desktop {

using shell::CommandReply;

namespace {

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

CommandReply equivalent_command(Caldra&, const CallArgs& args) {
    return {true, compact(equiv::check_equivalent_texts(args.text(0), args.text(1)))};
}

CommandReply critique_command(Caldra&, const CallArgs& args) {
    auto inputs = read_inputs(args.optional_text(1));
    if (!inputs) {
        Json reply = Json::object();
        reply["ok"] = false;
        reply["error"] = inputs.error();
        return {true, compact(reply)};
    }
    return {true, compact(equiv::critique_with_inputs(args.text(0), *inputs))};
}

CommandReply variants_command(Caldra&, const CallArgs& args) {
    return {true, compact(equiv::critique_variants(args.text(0)))};
}

CommandReply rewrite_command(Caldra&, const CallArgs& args) {
    const std::string& name = args.text(0);
    auto value = read_json_text(args.text(1));
    if (!value) return {true, error_reply(name + ": the arguments are not JSON: " + value.error())};
    auto answer = equiv::rewrite_request(name, *value);
    if (!answer) return {true, error_reply(answer.error())};
    return {true, compact(*answer)};
}

CommandReply repair_command(Caldra&, const CallArgs& args) {
    // Options that are blank or not JSON stand for the default choices.
    const std::string_view options = trim_white_space(args.text(1));
    Json choices = true;
    if (!options.empty()) {
        if (auto value = read_json_text(options)) choices = std::move(value).value();
    }
    auto answer = equiv::repair_program(args.text(0), choices);
    if (answer) return {true, compact(*answer)};
    Json reply = refusal_json(answer.error());
    reply["error"] = answer.error();
    return {true, compact(reply)};
}

}  // namespace vop::desktop
