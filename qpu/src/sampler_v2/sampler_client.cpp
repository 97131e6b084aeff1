/*
 * Runs programs on the sampler service over HTTP. The calls that talk to it build a request and
 * pass it to send, which adds a bearer token and the service headers and gives back JSON or an
 * error. The token, its expiry and the list of secrets are shared by these calls, so one of them
 * may cost a token request first. A job starts in submit, which gives its id, is asked about
 * through status, and once done is read by parse_result, which turns its hex samples into counts.
 * The readers of samples and coupling maps are free functions without state.
 */
#include "sampler_v2/sampler_client.hpp"

#include <chrono>

#include "service_core/service_core.hpp"
#include "lib/execution.hpp"
#include "lib/number_text.hpp"
#include "lib/percent_encode.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {

namespace {

// Joins the names for an error message: rz and cz give ["rz", "cz"], and an empty list gives [].
std::string debug_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + json_quoted(names[i]);
    return out + "]";
}

}  // namespace

std::uint64_t unix_seconds() {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 gives a negative count, which the cast would turn into a huge time
    // that makes any kept token look expired.
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

std::optional<std::uint64_t> read_hex_sample(std::string_view text) {
    // At least one character must follow the prefix, so "0x" alone fails here; "0X" is refused
    // too.
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x') return std::nullopt;
    std::size_t i = 2;
    if (text[i] == '+') ++i;
    // Catches "0x+", which passes the length check but has no digit after its sign.
    if (i == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Another digit shifts the value left by four bits, so a value already using its top four
        // would lose them. Sixteen f digits still fit, a seventeenth is refused, and leading zeros
        // may be of any number. "0x1f" goes from 1 to 1 * 16 + 15 = 31.
        if (value >> 60) return std::nullopt;
        value = (value << 4) | digit;
    }
    return value;
}

// Takes the list from the first gate named cz, since that is the two-qubit gate the programs use,
// and falls back to the configuration's own list. Entries of gates that are not objects or have no
// string name are passed over, but one malformed pair in the chosen list fails the whole reading.
ProviderOr<std::vector<targets::PlacePair>> read_backend_coupling(const Json& configuration) {
    if (!configuration.is_object()) return ProviderError::answer("no coupling_map");
    const Json* list = nullptr;
    if (auto gates = configuration.find("gates"); gates != configuration.end() && gates->is_array()) {
        for (const auto& g : *gates) {
            if (!g.is_object()) continue;
            auto name = g.find("name");
            if (name == g.end() || !name->is_string() || name->get<std::string>() != "cz") continue;
            if (auto map = g.find("coupling_map"); map != g.end()) list = &*map;
            // The search ends at the first cz even when it has no map; the top-level list is then
            // used.
            break;
        }
    }
    if (!list) {
        auto own = configuration.find("coupling_map");
        if (own == configuration.end()) return ProviderError::answer("no coupling_map");
        list = &*own;
    }
    if (!list->is_array()) return ProviderError::answer("coupling_map is not a list");
    std::vector<targets::PlacePair> pairs;
    for (const auto& e : *list) {
        std::optional<std::uint64_t> a, b;
        if (e.is_array() && e.size() == 2) {
            a = json_whole_unsigned(e[0]);
            b = json_whole_unsigned(e[1]);
        }
        // Places are kept in 16 bits, so 65535 is the last index accepted; 65536 would become 0 in
        // the casts below. An entry that is not a list of two leaves both numbers unset and fails
        // here as well.
        if (!a || !b || *a >= 65536 || *b >= 65536) return ProviderError::answer("a coupling pair " + e.dump());
        pairs.emplace_back(static_cast<std::uint16_t>(*a), static_cast<std::uint16_t>(*b));
    }
    return pairs;
}

// Walks down to results[0].data.c.samples, checking the kind of each level, so an answer of
// another shape gives an error instead of a wrong access. Only the first result is read, which
// matches the single program that sampler_job_body sends.
ProviderOr<std::vector<std::uint64_t>> read_sample_counts(const Json& answer, unsigned bits) {
    auto results = answer_member(answer, "results");
    if (!results) return results.error();
    const Json& r = *results.value();
    const Json* samples = nullptr;
    if (r.is_array() && !r.empty() && r[0].is_object())
        if (auto data = r[0].find("data"); data != r[0].end() && data->is_object())
            if (auto c = data->find("c"); c != data->end() && c->is_object())
                if (auto s = c->find("samples"); s != c->end() && s->is_array()) samples = &*s;
    if (!samples) return ProviderError::answer("no results[0].data.c.samples");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    pairs.reserve(samples->size());
    for (const auto& s : *samples) {
        if (!s.is_string()) return ProviderError::answer("a sample is not a string");
        const auto& text = s.get_ref<const std::string&>();
        auto v = read_hex_sample(text);
        if (!v) return ProviderError::answer("sample " + json_quoted(text) + " is not hex");
        // Each sample enters as one shot of its value, repeats included; adding them up is left to
        // tally_outcomes. An empty sample list is passed on as no pairs.
        pairs.emplace_back(*v, 1);
    }
    return tally_outcomes(bits, pairs);
}

ProviderOr<HttpRequest> SamplerClient::authorize_sampler_request(HttpRequest request) {
    const std::uint64_t now = clock_();
    // The minute's margin keeps a token from running out on its way to the service. With the clock
    // at 1000, a token expiring at 1060 is replaced and one expiring at 1061 is kept.
    if (!token_ || token_->second <= now + 60) {
        HttpRequest exchange{s_.iam_url,
                             {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                             "grant_type=urn%3Aibm%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=" + percent_encode(s_.api_key),
                             HttpMethod::Post};
        // Sent with json_exchange directly: going through send would ask for authorization again
        // and never end. A failure here returns before the kept token is touched.
        auto answer = json_exchange(transport_, exchange, secrets_);
        if (!answer) return answer.error();
        auto token = answer_string(answer.value(), "access_token");
        if (!token) return token.error();
        // Added before the token is first used, so that the exchange which send makes next already
        // has it among the secrets to take out.
        secrets_.push_back(*token.value());
        // An absolute "expiration" is preferred, then a relative "expires_in", then an hour is
        // assumed. The relative forms count from the time read before the exchange, so they err on
        // the early side: at 1000, an expires_in of 3600 gives 4600, and the token is replaced
        // from 4540 on.
        std::uint64_t expiry = now + 3600;
        if (auto at = answer.value().find("expiration"); at != answer.value().end() && json_whole_unsigned(*at)) {
            expiry = *json_whole_unsigned(*at);
        } else if (auto in = answer.value().find("expires_in"); in != answer.value().end() && json_whole_unsigned(*in)) {
            expiry = now + *json_whole_unsigned(*in);
        }
        token_ = std::make_pair(*token.value(), expiry);
    }
    request.headers.emplace_back("Authorization", "Bearer " + token_->first);
    request.headers.emplace_back("Service-CRN", s_.crn);
    request.headers.emplace_back("IBM-API-Version", "2026-04-15");
    request.headers.emplace_back("Accept", "application/json");
    return request;
}

ProviderOr<Json> SamplerClient::send(HttpRequest request) {
    auto authorized = authorize_sampler_request(std::move(request));
    if (!authorized) return authorized.error();
    // The header list is empty because authorization has already put the headers on the request.
    // It must run first, since it may also extend the secrets passed here.
    return service_exchange(transport_, std::move(authorized).value(), {}, secrets_);
}

// Builds the body without sending it. Both submit and execution use it, so the options recorded
// for a program are the ones its job is posted with.
Json SamplerClient::sampler_job_body(const NativeProgram& program, std::uint64_t shots) const {
    Json pub = Json::array();
    // The members of this list go by position: 100 shots give [program text, null, 100], and the
    // null keeps the count in third place.
    pub.push_back(targets::write_native_qasm(program));
    pub.push_back(nullptr);
    pub.push_back(shots);
    Json options = Json::object();
    options["dynamical_decoupling"] = Json{{"enable", false}};
    Json twirling = Json::object();
    twirling["enable_gates"] = false;
    twirling["enable_measure"] = false;
    options["twirling"] = std::move(twirling);
    Json params = Json::object();
    params["version"] = 2;
    // Wraps the one program in an outer list, giving a list that holds a single three-member list.
    params["pubs"] = Json::array({pub});
    params["options"] = std::move(options);
    Json body = Json::object();
    body["program_id"] = "sampler";
    body["backend"] = s_.backend;
    body["params"] = std::move(params);
    return body;
}

ProviderOr<DeviceDescription> SamplerClient::describe() {
    auto config = send(HttpRequest{s_.base_url + "/backends/" + s_.backend + "/configuration", {}, std::nullopt, HttpMethod::Get});
    if (!config) return config.error();
    const Json& c = config.value();
    auto n = answer_member(c, "n_qubits");
    if (!n) return n.error();
    auto places = json_whole_unsigned(*n.value());
    // The count must fit the 16 bits it is cast to below, and a device without qubits is refused.
    if (!places || *places < 1 || *places > 65535) return ProviderError::answer("n_qubits");
    auto basis_gates = answer_member(c, "basis_gates");
    if (!basis_gates) return basis_gates.error();
    std::vector<std::string> names;
    // Anything but a list leaves the names empty, so the check below fails at rz and shows [].
    if (basis_gates.value()->is_array())
        for (const auto& g : *basis_gates.value())
            if (g.is_string()) names.push_back(g.get<std::string>());
    // Programs are written in exactly these four gates, so a backend lacking one is refused here,
    // before a job is submitted. Further gates in its list do no harm.
    for (const char* wanted : {"rz", "sx", "x", "cz"})
        if (std::find(names.begin(), names.end(), wanted) == names.end())
            return ProviderError::answer(s_.backend + " has no `" + wanted + "` among its basis gates " + debug_list(names));
    auto pairs = read_backend_coupling(c);
    if (!pairs) return pairs.error();
    auto map = targets::coupling_map(static_cast<std::uint16_t>(*places), pairs.value());
    if (!map) return ProviderError::of_compile(map.error());
    DeviceDescription d;
    auto simulator = c.find("simulator");
    // Only a boolean true marks a simulator; a missing member or another type leaves the
    // provenance at its default.
    if (simulator != c.end() && simulator->is_boolean() && simulator->get<bool>()) {
        d.provenance.kind = Provenance::Kind::Simulator;
        d.provenance.name = "the service's " + s_.backend + " simulator";
    }
    d.device = "sampler-v2:" + s_.backend;
    d.map = std::move(map.value());
    d.basis = NativeBasis::rzsxxcz;
    return d;
}

// Describes the device anew, so each call costs a configuration request, and a failure there is
// the answer.
ProviderOr<BillingStatement> SamplerClient::billing() {
    auto d = describe();
    if (!d) return d.error();
    return builtin_billing_statement("sampler-v2", d.value());
}

ProviderOr<std::string> SamplerClient::submit(const NativeProgram& program, std::uint64_t shots) {
    // Checked before anything is sent, so a program in another basis costs neither a token nor a
    // job.
    if (program.basis != NativeBasis::rzsxxcz) return ProviderError::configuration("this service runs rz, sx, x and cz");
    HttpRequest post{s_.base_url + "/jobs", {{"Content-Type", "application/json"}},
                     sampler_job_body(program, shots).dump(-1, ' ', false, Json::error_handler_t::replace), HttpMethod::Post};
    auto answer = send(std::move(post));
    if (!answer) return answer.error();
    return submitted_job_id(answer.value(), "id");
}

ProviderOr<JobStatus> SamplerClient::status(const std::string& job) {
    auto url = job_url(s_.base_url + "/jobs/", job, "?exclude_params=true");
    if (!url) return url.error();
    auto answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    const Json& a = answer.value();
    const Json* found = nullptr;
    const Json* state = nullptr;
    if (a.is_object()) {
        if (auto st = a.find("state"); st != a.end() && st->is_object()) {
            state = &*st;
            if (auto s = st->find("status"); s != st->end()) found = &*s;
        }
        // The top-level status counts only when the state object gave none. A state.status that is
        // not a string is therefore an error, even beside a usable top-level one.
        if (!found)
            if (auto s = a.find("status"); s != a.end()) found = &*s;
    }
    if (!found || !found->is_string()) return ProviderError::answer("no job status");
    const std::string text = found->get<std::string>();
    JobStatus out;
    // The words are compared with their exact case. Any word outside these three ends the job here
    // and is kept as its state, so "Failed" gives Ended with state "Failed" and the reason, if
    // that is a string.
    if (text == "Queued" || text == "Running") {
        out.kind = JobStatus::Kind::Waiting;
    } else if (text == "Completed") {
        out.kind = JobStatus::Kind::Done;
    } else {
        out.kind = JobStatus::Kind::Ended;
        out.state = text;
        if (state)
            if (auto r = state->find("reason"); r != state->end() && r->is_string()) out.reason = r->get<std::string>();
    }
    return out;
}

// Reads the results of a job that is done; it does not ask for the status itself. The width of the
// counts comes from the program's final layout, and neither the shots nor the names are used.
ProviderOr<ProviderResult> SamplerClient::parse_result(const std::string& job, const NativeProgram& program, std::uint64_t,
                                                       const std::optional<QubitNames>&) {
    auto url = job_url(s_.base_url + "/jobs/", job, "/results");
    if (!url) return url.error();
    auto answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    auto table = read_sample_counts(answer.value(), static_cast<unsigned>(program.final_layout.size()));
    if (!table) return table.error();
    ProviderResult out;
    out.counts = std::move(table.value());
    out.counts_source = "shots";
    return out;
}

std::optional<Json> SamplerClient::execution(const NativeProgram& program) {
    // One shot is enough, as the pointers name only option switches, which sampler_job_body sets
    // alike for any count. Nothing is sent.
    return execution_record(sampler_job_body(program, 1),
                            {"/params/options/dynamical_decoupling/enable", "/params/options/twirling/enable_gates",
                             "/params/options/twirling/enable_measure"},
                            {}, {"default", "off", "off", "default", "default"}, false,
                            "dynamical decoupling and twirling of gates and measurements are sent off; the request sets "
                            "nothing for mitigation, remapping or optimisation, so the service's defaults stand; the program "
                            "is sent on physical qubits in the backend's own gates");
}

}  // namespace vop::qpu
