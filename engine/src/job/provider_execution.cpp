/*
 * Validates, builds and predicts statements of what was set at a provider. read_execution takes a
 * statement from outside and applies its rules in order, stopping at the first one broken; later
 * rules lean on what earlier ones proved, so their order matters. client_statement assembles a
 * statement from parts without checking it, and expected_statements uses it to give the statements
 * and counts sources that fit a built-in client kind. Nothing changes between calls: the shared
 * data are constant word lists and the switch names, whose array order gives meaning to positional
 * switch values.
 */
#include "job/provider_execution.hpp"

#include <algorithm>

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

// Only a client may say "default", and only a provider "none". Any other stater gets the list for
// nobody, so read_execution settles the stater's name first. The lists are static because a
// reference to one is returned.
const std::vector<std::string>& execution_vocabulary(const std::string& stater) {
    static const std::vector<std::string> client = {"off", "on", "default"};
    static const std::vector<std::string> provider = {"off", "on", "none", "unknown"};
    static const std::vector<std::string> nobody = {"unknown"};
    return stater == "client" ? client : stater == "provider" ? provider : nobody;
}

std::string execution_word_list(const std::vector<std::string>& words) {
    std::string out = "[";
    for (std::size_t i = 0; i < words.size(); ++i) out += (i ? ", \"" : "\"") + words[i] + "\"";
    return out + "]";
}

// Bytes that are not valid UTF-8 become the replacement character; with the default handler dump
// would throw while an error message is being made.
std::string execution_quoted(std::string_view text) { return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace); }

// The first reference token of a JSON pointer, "~1" then "~0" unescaped.
std::string pointer_first_token(std::string_view pointer) {
    // The pointer must not be empty, since substr(1) throws on empty text; read_execution checks
    // that and the leading slash. "/params/options/x" gives "params", and a pointer with one token
    // gives all of the rest.
    std::string_view rest = pointer.substr(1);
    std::string token(rest.substr(0, rest.find('/')));
    std::string out;
    // Two passes, "~1" before "~0": "~01" leaves this pass unchanged and ends as "~1". In the
    // other order it would turn into "~1" and then wrongly into "/".
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size() && token[i + 1] == '1') {
            out += '/';
            ++i;
        } else {
            out += token[i];
        }
    }
    std::string done;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '~' && i + 1 < out.size() && out[i + 1] == '0') {
            done += '~';
            ++i;
        } else {
            done += out[i];
        }
    }
    return done;
}

bool is_execution_switch(const std::string& name) {
    return std::any_of(kExecutionSwitches.begin(), kExecutionSwitches.end(), [&](const char* s) { return name == s; });
}

}  // namespace

std::optional<std::string> provenance_class(std::string_view provenance) {
    if (provenance == "silicon") return std::string("measured");
    // "simulator:x" is cut to "simulator", and text without a colon is kept whole because find
    // gives npos. "silicon" was matched on the full text above, so "silicon:x" has no class.
    const std::string_view head = provenance.substr(0, provenance.find(':'));
    if (head == "simulator" || head == "emulator") return std::string("simulated");
    return std::nullopt;
}

std::optional<CountsSource> parse_counts_source(std::string_view text) {
    if (text == "shots") return CountsSource::Shots;
    if (text == "vendor_counts") return CountsSource::VendorCounts;
    if (text == "probabilities") return CountsSource::Probabilities;
    return std::nullopt;
}

const char* counts_source_name(CountsSource source) {
    switch (source) {
        case CountsSource::Shots: return "shots";
        case CountsSource::VendorCounts: return "vendor_counts";
        case CountsSource::Probabilities: return "probabilities";
    }
    return "shots";
}

Status read_execution(const Json& value) {
    if (!value.is_object()) return Error{"`execution` is an object"};
    auto stated_by = value.find("stated_by");
    if (stated_by == value.end() || !stated_by->is_string() ||
        (*stated_by != "provider" && *stated_by != "client" && *stated_by != "nobody"))
        return Error{"`stated_by` is client, provider or nobody"};
    const std::string stater = stated_by->get<std::string>();
    const auto& words = execution_vocabulary(stater);
    for (const char* name : kExecutionSwitches) {
        auto it = value.find(name);
        if (it == value.end() || !it->is_string() || std::find(words.begin(), words.end(), it->get<std::string>()) == words.end())
            return Error{"`" + std::string(name) + "` is one of " + execution_word_list(words) + " when the " + stater + " states it"};
    }
    auto verbatim = value.find("verbatim");
    const bool verbatim_ok = verbatim != value.end() && (stater == "nobody" ? verbatim->is_null() : verbatim->is_boolean());
    if (!verbatim_ok) return Error{"`verbatim` is true or false, or null when nobody states it"};
    // Indexing a const object needs the key to exist, which the switch loop above has proved. A
    // client cannot say "none", so for it a verbatim run means "off" for both; "default" is
    // refused.
    if (verbatim->is_boolean() && verbatim->get<bool>())
        for (const char* name : {"remapping", "optimisation"})
            if (value[name] != "off" && value[name] != "none") return Error{"a program run as written is neither remapped nor optimised"};

    auto sent = value.find("sent");
    if (stater == "client") {
        if (sent == value.end()) return Error{"a client states what it `sent`"};
        const char* form = "`sent` holds `fields`, the request's members in order, and `settings`";
        if (!sent->is_object() || sent->size() != 2 || !sent->contains("fields") || !sent->contains("settings")) return Error{form};
        const Json& fields = (*sent)["fields"];
        const Json& settings = (*sent)["settings"];
        if (!fields.is_array() || !settings.is_object()) return Error{form};
        std::vector<std::string> names;
        for (const auto& f : fields) {
            if (!f.is_string()) return Error{form};
            // Strictly ascending order, which also refuses a repeat: after "shots", another
            // "shots" is not greater.
            if (!names.empty() && !(names.back() < f.get<std::string>())) return Error{form};
            names.push_back(f.get<std::string>());
        }
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const std::string& name = it.key();
            // With fields ["params"], "/params/options/x" passes and "/other/x" fails. A key
            // without a leading slash, such as "verbatim_box", passes as a plain name; an empty
            // key fails.
            const bool pointer_ok =
                !name.empty() && (name[0] != '/' || std::find(names.begin(), names.end(), pointer_first_token(name)) != names.end());
            if (!pointer_ok) return Error{"the setting " + execution_quoted(name) + " is neither a pointer into a member sent nor a name"};
        }
        const bool turns_something =
            std::any_of(kExecutionSwitches.begin(), kExecutionSwitches.end(),
                        [&](const char* s) { return value[s] == "off" || value[s] == "on"; });
        if (turns_something && settings.empty()) return Error{"a client that turns something off or on says by which setting"};
    } else if (sent != value.end()) {
        return Error{"only a client states what it `sent`"};
    }
    if (auto note = value.find("note"); note != value.end() && !note->is_string()) return Error{"`note` is a sentence"};
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& name = it.key();
        if (name != "stated_by" && name != "sent" && name != "verbatim" && name != "note" && !is_execution_switch(name))
            return Error{"`" + name + "` is not a member of execution"};
    }
    return {};
}

Json client_statement(const std::vector<std::string>& fields, const Json& settings, const std::array<const char*, 5>& switches,
                      bool verbatim) {
    Json out = Json::object();
    out["stated_by"] = "client";
    out["sent"] = Json{{"fields", fields}, {"settings", settings}};
    out["verbatim"] = verbatim;
    // Values go by position: the first is mitigation, the last optimisation. Reordering
    // kExecutionSwitches would shift the meaning of each list passed in.
    for (std::size_t i = 0; i < kExecutionSwitches.size(); ++i) out[kExecutionSwitches[i]] = switches[i];
    return out;
}

// on_silicon changes the answer for cloud-tasks and native-turns only. stated may be unchecked
// JSON: the check of a result calls this before read_execution.
std::optional<ExpectedStatements> expected_statements(std::string_view kind, bool on_silicon, const Json& stated) {
    ExpectedStatements out;
    if (kind == "sampler-v2") {
        out.sources = {CountsSource::Shots};
        out.statements.push_back(client_statement(
            {"backend", "params", "program_id"},
            Json{{"/params/options/dynamical_decoupling/enable", false},
                 {"/params/options/twirling/enable_gates", false},
                 {"/params/options/twirling/enable_measure", false}},
            {"default", "off", "off", "default", "default"}, false));
        return out;
    }
    if (kind == "cloud-tasks") {
        out.sources = {CountsSource::Shots, CountsSource::Probabilities};
        const std::vector<std::string> fields = {"action", "clientToken", "deviceArn", "outputS3Bucket", "outputS3KeyPrefix", "shots"};
        // On silicon the statement is verbatim, so remapping and optimisation are "off", as
        // read_execution demands, and a setting is named to account for them.
        if (on_silicon)
            out.statements.push_back(
                client_statement(fields, Json{{"verbatim_box", true}}, {"default", "default", "default", "off", "off"}, true));
        else
            out.statements.push_back(
                client_statement(fields, Json::object(), {"default", "default", "default", "default", "default"}, false));
        return out;
    }
    if (kind == "prx-circuits") {
        out.sources = {CountsSource::VendorCounts};
        out.statements.push_back(
            client_statement({"circuits", "shots"}, Json::object(), {"default", "default", "default", "default", "default"}, false));
        return out;
    }
    if (kind == "native-turns") {
        out.sources = {CountsSource::Probabilities};
        const Json settings = {{"/input/gateset", "native"}, {"/settings/error_mitigation/debiasing", false}};
        const std::array<const char*, 5> switches = {"off", "default", "default", "default", "default"};
        out.statements.push_back(client_statement({"backend", "input", "settings", "shots", "type"}, settings, switches, false));
        // Each level is tested before it is indexed, because the statement has not been validated
        // yet and indexing a const object by an absent key is undefined.
        if (!on_silicon && stated.is_object() && stated.contains("sent") && stated["sent"].is_object() &&
            stated["sent"].contains("settings") && stated["sent"]["settings"].is_object()) {
            const Json& s = stated["sent"]["settings"];
            // "/noise/model" is looked up as a plain key, not resolved as a pointer. The stated
            // model name is copied into the expectation, so any non-empty name matches while the
            // rest of the statement stays fixed.
            if (auto model = s.find("/noise/model"); model != s.end() && model->is_string() && !model->get<std::string>().empty()) {
                Json with_noise = settings;
                with_noise["/noise/model"] = *model;
                out.statements.push_back(
                    client_statement({"backend", "input", "noise", "settings", "shots", "type"}, with_noise, switches, false));
            }
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace vop
