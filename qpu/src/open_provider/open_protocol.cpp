/*
 * Builds the open protocol's messages, sends them through the channel and checks the answers.
 * Every operation goes through open_protocol_exchange, which turns a refusal into an error, so an
 * answer it returns has "ok": true. The estimate and cancel readers take the error as well as the
 * answer, because "unsupported" has its own meaning there, while the other readers take the bare
 * answer. The describe answer is kept in OpenProtocol after its first success.
 * read_describe_answer is the largest reader: it checks counts, gates and places before it builds
 * the device's map.
 */
#include "open_provider/open_protocol.hpp"

#include <algorithm>
#include <cmath>

#include "open_provider/native_program.hpp"

namespace vop::qpu {

namespace {

// Bounds the pairs that "all" expands to: 4096 qubits give 4096 * 4095 / 2 = 8,386,560 of them.
constexpr std::size_t kMostAllConnected = 4096;

// A number written with a fraction, such as 3.0, is held as floating point and is not whole here.
bool is_whole(const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); }

// The bound is exclusive. With the qubit count as bound, a value that passes also fits the 16-bit
// place it is later converted to.
bool whole_below(const Json& v, std::uint64_t bound) { return is_whole(v) && v.get<std::uint64_t>() < bound; }

ProviderError describe_error(const std::string& text) { return ProviderError::answer("describe: " + text); }

// A member of the wrong type counts as missing, so callers handle both with one default.
std::optional<std::string> text_at(const Json& v, const char* key) {
    if (!v.is_object()) return std::nullopt;
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// Sends one message and opens the answer's envelope. A failed transport, a malformed envelope and
// a refusal by the provider come back as different kinds of error.
ProviderOr<Json> open_protocol_exchange(OpenProtocol& protocol, const std::string& op, const Json& members) {
    Json message = Json::object();
    message["protocol"] = kOpenProtocol;
    message["op"] = op;
    // Later writes win: a member may replace `protocol` or `op`, and settings that are not empty
    // replace a member called `settings`.
    if (members.is_object())
        for (const auto& [key, value] : members.items()) message[key] = value;
    if (protocol.settings.is_object() && !protocol.settings.empty()) message["settings"] = protocol.settings;
    auto answer = protocol.channel->exchange(message);
    if (!answer) return answer.error();
    const Json& a = answer.value();
    // A value such as 1 or "true" is refused, so the get<bool> below cannot throw.
    if (!a.is_object() || !a.contains("ok") || !a["ok"].is_boolean())
        return ProviderError::answer("an answer carries \"ok\": true or false");
    if (a["ok"].get<bool>()) return answer;
    const Json* error = a.contains("error") ? &a["error"] : nullptr;
    // A refusal with no readable code counts as "internal". Its message is cut to
    // kShownCharacters, since the provider decides how long it is.
    std::string code = error ? text_at(*error, "code").value_or("internal") : "internal";
    std::string text = error ? text_at(*error, "message").value_or("") : "";
    return ProviderError::provider(code, first_characters(text, kShownCharacters));
}

// Hands out a copy of the kept answer. Once an answer is kept the channel is not asked again, so
// later changes at the provider are not seen through this OpenProtocol.
ProviderOr<Json> open_protocol_describe(OpenProtocol& protocol) {
    if (protocol.described) return *protocol.described;
    auto answer = open_protocol_exchange(protocol, "describe", Json::object());
    if (answer) protocol.described = answer.value();
    return answer;
}

Json program_members(const NativeProgram& program, std::uint64_t shots, std::optional<std::uint64_t> seed) {
    Json members = Json::object();
    members["program"] = write_native_program(program);
    members["shots"] = shots;
    // The test is whether a seed was given, not its value, so a seed of 0 is sent.
    if (seed) members["seed"] = *seed;
    return members;
}

Json job_members(const std::string& job) {
    Json members = Json::object();
    members["job"] = job;
    return members;
}

ProviderOr<std::optional<ProviderEstimate>> read_estimate_answer(ProviderOr<Json> answer) {
    if (!answer) {
        // Success with an empty optional tells "this provider gives no estimates" apart from an
        // exchange that failed.
        if (answer.error().kind == ProviderError::Kind::Provider && answer.error().text == "unsupported")
            return std::optional<ProviderEstimate>{};
        return answer.error();
    }
    const Json& a = answer.value();
    if (!a.contains("free") || !a["free"].is_boolean()) return ProviderError::answer("estimate: `free` is true or false");
    ProviderEstimate e;
    e.free = a["free"].get<bool>();
    // `amount` and `currency` stand at the top level of the answer, so the whole answer is read as
    // money. A free job may lack them; any other must have them.
    e.money = read_money(a);
    if (!e.free && !e.money)
        return ProviderError::answer("estimate: a job that is not free has a decimal `amount` and a `currency`");
    e.unit = text_at(a, "unit");
    if (a.contains("seconds") && a["seconds"].is_number()) {
        double s = a["seconds"].get<double>();
        if (std::isfinite(s) && s >= 0) e.seconds = s;
    }
    if (auto note = text_at(a, "note")) e.note = first_characters(*note, kShownCharacters);
    // A lower bound is kept only for a job that costs something; for a free one the flag is
    // ignored.
    e.at_least = !e.free && a.contains("at_least") && a["at_least"] == true;
    return std::optional<ProviderEstimate>(std::move(e));
}

ProviderOr<std::string> read_submit_answer(const Json& answer) {
    auto job = text_at(answer, "job");
    if (!job || job->empty()) return ProviderError::answer("submit: the answer names the `job`");
    return *job;
}

// A missing status or one that is not text becomes "", matches no word and ends in the error at
// the bottom.
ProviderOr<JobStatus> read_status_answer(const Json& answer) {
    auto status = text_at(answer, "status").value_or("");
    JobStatus s;
    // Both words give the default JobStatus, so a caller cannot tell queued from running.
    if (status == "queued" || status == "running") return s;
    if (status == "done") {
        s.kind = JobStatus::Kind::Done;
        return s;
    }
    if (status == "failed" || status == "cancelled") {
        s.kind = JobStatus::Kind::Ended;
        s.state = status;
        s.reason = first_characters(text_at(answer, "reason").value_or(""), kShownCharacters);
        return s;
    }
    return ProviderError::answer("status: `status` is queued, running, done, failed or cancelled");
}

// What a successful cancel says is not read; that it succeeded is enough.
ProviderStatus read_cancel_answer(ProviderOr<Json> answer) {
    if (answer) return {};
    if (answer.error().kind == ProviderError::Kind::Provider && answer.error().text == "unsupported")
        return ProviderError::unsupported(answer.error().reason);
    return answer.error();
}

// The qubit count is checked first because each place below is tested against it. Its top, 65535,
// is the largest 16-bit value, so the conversions of places and of the count itself lose nothing.
ProviderOr<DeviceDescription> read_describe_answer(const Json& a) {
    if (!a.is_object() || !a.contains("qubits") || !is_whole(a["qubits"]) || a["qubits"].get<std::uint64_t>() < 1 ||
        a["qubits"].get<std::uint64_t>() > 65535)
        return describe_error("`qubits` is the device's qubit count");
    const auto qubits = a["qubits"].get<std::uint64_t>();
    if (!a.contains("native_gates") || !a["native_gates"].is_array())
        return describe_error("`native_gates` lists the device's gates");
    std::vector<std::string> names;
    // Entries that are not strings are skipped, not refused; the basis is chosen from the names
    // that remain.
    for (const auto& g : a["native_gates"])
        if (g.is_string()) names.push_back(g.get<std::string>());
    auto basis = basis_from_gates(names);
    if (!basis) {
        std::string listed = "[";
        // Each name is dumped as JSON so that quotes and control characters in it show escaped, as
        // in ["rz", "cz"].
        for (std::size_t i = 0; i < names.size(); ++i) listed += (i ? ", " : "") + Json(names[i]).dump();
        listed += "]";
        return describe_error("the native gates " + listed +
                              " hold none of the sets the compiler targets: rz sx x cz, prx cz, gpi gpi2 zz, or prx rz xx");
    }
    std::vector<std::uint16_t> resonators;
    if (a.contains("resonators")) {
        if (!a["resonators"].is_array()) return describe_error("`resonators` lists the places that are computational resonators");
        for (const auto& r : a["resonators"]) {
            auto place = check_resonator_place(r, qubits);
            if (!place) return place.error();
            resonators.push_back(place.value());
        }
    }
    std::vector<targets::PlacePair> moves;
    // A `moves` that is not a list is treated as absent, but one malformed entry in a list fails
    // the whole description.
    if (a.contains("moves") && a["moves"].is_array()) {
        for (const auto& m : a["moves"]) {
            if (!m.is_array() || m.size() != 2 || !whole_below(m[0], qubits) || !whole_below(m[1], qubits))
                return move_shape_error(m);
            moves.emplace_back(m[0].get<std::uint16_t>(), m[1].get<std::uint16_t>());
        }
    }
    // Looks in the gate names as listed, since the chosen basis does not show whether move was
    // among them.
    if (!resonators.empty() && std::find(names.begin(), names.end(), "move") == names.end())
        return describe_error("a device with resonators lists move among its native gates");
    std::vector<targets::PlacePair> pairs;
    const Json* connectivity = a.contains("connectivity") ? &a["connectivity"] : nullptr;
    if (connectivity && *connectivity == "all") {
        // The limit is tested before any pair is made. It also keeps the 16-bit loop counters far
        // from wrapping.
        if (qubits > kMostAllConnected)
            return describe_error(std::to_string(qubits) + " qubits all connected; at most " +
                                  std::to_string(kMostAllConnected) + " are taken");
        // Each unordered pair is made once, lower place first: 3 qubits give (0,1), (0,2), (1,2).
        for (std::uint16_t i = 0; i < qubits; ++i)
            for (std::uint16_t j = i + 1; j < qubits; ++j) pairs.emplace_back(i, j);
    } else if (connectivity && connectivity->is_array()) {
        for (const auto& p : *connectivity) {
            if (!p.is_array() || p.size() != 2 || !whole_below(p[0], qubits) || !whole_below(p[1], qubits) || p[0] == p[1])
                return describe_error("the pair " + p.dump() + " is not two of the device's qubits");
            pairs.emplace_back(p[0].get<std::uint16_t>(), p[1].get<std::uint16_t>());
        }
    } else {
        return describe_error("`connectivity` is \"all\" or a list of qubit pairs");
    }
    const auto n = static_cast<std::uint16_t>(qubits);
    // Either list alone is enough to need the resonator map; the plain map is used when both are
    // empty.
    auto map = resonators.empty() && moves.empty() ? targets::coupling_map(n, pairs)
                                                   : targets::resonator_map(n, pairs, resonators, moves);
    if (!map) return ProviderError::of_compile(map.error());
    // Resonators are reached by move and cz, so a basis that lacks cz cannot drive such a device.
    if (!resonators.empty() && (*basis == NativeBasis::gpizz || *basis == NativeBasis::prxrzxx))
        return describe_error(std::string("a device with resonators runs move and cz on them; its native gates hold ") +
                              (*basis == NativeBasis::gpizz ? "gpi gpi2 zz" : "prx rz xx"));
    DeviceDescription d;
    auto provenance = text_at(a, "provenance").value_or("");
    if (provenance == "silicon") d.provenance = {Provenance::Kind::Silicon, ""};
    else if (provenance == "simulator")
        d.provenance = {Provenance::Kind::Simulator, text_at(a, "simulator").value_or("a provider's simulator")};
    else if (provenance == "emulator")
        d.provenance = {Provenance::Kind::Emulator, text_at(a, "emulator").value_or("a provider's emulator")};
    else return describe_error("`provenance` is \"silicon\", \"simulator\" or \"emulator\"");
    // Joined as "provider:device", with the plain words standing in for missing names.
    d.device = text_at(a, "provider").value_or("provider") + ":" + text_at(a, "device").value_or("device");
    d.map = std::move(map).value();
    d.basis = *basis;
    return d;
}

}  // namespace vop::qpu
