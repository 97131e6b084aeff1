/*
 * Turns compiled programs into JSON circuits for an HTTP job service, follows the jobs, and reads
 * their counts back into a table indexed by classical bit. A successful describe() has to come
 * first: it fills place_names_, through which place numbers become the service's own qubit names,
 * and until then any program that names a place is refused. The measurement keys written at
 * submission ("c0", "c1" and so on) are what parse_result later uses to put the outcome characters
 * back in bit order. Requests share one send(), which adds the token.
 */
#include "prx_circuits/prx_client.hpp"

#include <cmath>
#include <set>

#include "service_core/service_core.hpp"
#include "lib/execution.hpp"
#include "lib/number_text.hpp"
#include "lib/percent_encode.hpp"
#include "lib/redaction.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

// Null stands both for a value that is not an object and for a missing key, so callers can chain
// lookups. The pointer refers into v and must not outlive it.
const Json* object_member(const Json& v, const char* key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Items that are not strings are skipped without an error, so the result can be shorter than the
// list. Null or a non-list gives an empty result.
std::vector<std::string> string_items(const Json* v) {
    std::vector<std::string> out;
    if (v && v->is_array())
        for (const auto& e : *v)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// Reads back the keys that prx_circuit_body writes: "c12" gives 12, while "c" alone or "x3" gives
// nothing. The caller still has to check the number against its bit count.
std::optional<std::uint64_t> key_bit_number(const std::string& key) {
    if (key.size() < 2 || key[0] != 'c') return std::nullopt;
    return read_decimal_u64(std::string_view(key).substr(1));
}

Json instruction(const char* name, Json locus, Json args) {
    Json o = Json::object();
    o["name"] = name;
    o["locus"] = std::move(locus);
    o["args"] = std::move(args);
    return o;
}

}  // namespace

// Fractions above half a turn are wrapped to the negative side. For m=3, k=2 the whole is 4, 3
// exceeds 2 and becomes -1, and the result is -pi/2; m=2 is exactly half and stays +pi. One turn
// at most is subtracted, so m must be below 2^k for the range to hold.
double prx_radians(Dyadic t) {
    if (t.k == 0) return 0.0;
    double m = static_cast<double>(t.m);
    const double whole = std::ldexp(1.0, t.k);
    if (m > whole / 2) m -= whole;
    return m / whole * 6.283185307179586;
}

// A place number is the index of a name in `names`. Pairs are gathered over all implementations of
// the gate, so one that two implementations share appears twice. A missing gate or implementation
// table gives an empty list, not an error.
std::vector<targets::PlacePair> gate_loci(const Json& gates, const std::vector<std::string>& names, const std::string& gate) {
    std::vector<targets::PlacePair> pairs;
    const Json* g = object_member(gates, gate.c_str());
    const Json* impls = g ? object_member(*g, "implementations") : nullptr;
    if (!impls || !impls->is_object()) return pairs;
    // The cast keeps its value only while `names` has at most 65536 entries; describe() checks the
    // size before it calls.
    auto place_of = [&](const std::string& n) -> std::optional<std::uint16_t> {
        auto it = std::find(names.begin(), names.end(), n);
        if (it == names.end()) return std::nullopt;
        return static_cast<std::uint16_t>(it - names.begin());
    };
    for (const auto& [impl_name, impl] : impls->items()) {
        const Json* loci = object_member(impl, "loci");
        if (!loci || !loci->is_array()) continue;
        for (const auto& locus : *loci) {
            if (!locus.is_array() || locus.empty()) continue;
            auto strings = string_items(&locus);
            if (strings.size() != 2) continue;
            auto a = place_of(strings[0]), b = place_of(strings[1]);
            if (a && b) pairs.emplace_back(*a, *b);
        }
    }
    return pairs;
}

// Relies on the resonators being numbered straight after the qubits: q=3, n=5 gives places 3 and
// 4.
std::vector<std::uint16_t> resonator_places(std::size_t q, std::size_t n) {
    std::vector<std::uint16_t> out;
    for (std::size_t p = q; p < n; ++p) out.push_back(static_cast<std::uint16_t>(p));
    return out;
}

// With positions {1, 0} the key "01" gives 1: bit 0 reads key[1], a '1', and bit 1 reads key[0], a
// '0'. Nothing is bounds-checked here, so every position must lie inside the key and there may be
// at most 64 of them; parse_result ensures both.
std::uint64_t outcome_from_bits(const std::string& key, const std::vector<std::size_t>& positions) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (key[positions[i]] == '1') v |= std::uint64_t{1} << i;
    return v;
}

ProviderOr<Json> PrxCircuitsClient::send(HttpRequest request, std::vector<std::pair<std::string, std::string>> trailing) const {
    HeaderList headers = {{"Authorization", "Bearer " + s_.token}, {"Accept", "application/json"}};
    for (auto& h : trailing) headers.push_back(std::move(h));
    return service_exchange(transport_, std::move(request), headers, secrets_);
}

// Before the first successful describe() the table is empty, so every place ends in this error.
ProviderOr<std::string> PrxCircuitsClient::place_name(std::uint16_t place) const {
    if (place >= place_names_.size())
        return ProviderError::configuration("physical qubit " + std::to_string(place) + " has no name; read the device first");
    return place_names_[place];
}

// Place numbers are fixed here, qubits first and resonators after them, in the order of the
// service's lists. The new names replace the old ones only once the map has been built, so a
// failed call leaves the earlier table usable.
ProviderOr<DeviceDescription> PrxCircuitsClient::describe() {
    auto answer = send(HttpRequest{s_.base_url + "/calibration-sets/" + s_.qc + "/default/dynamic-quantum-architecture", {},
                                   std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    const Json& a = answer.value();
    auto qubits = answer_member(a, "qubits");
    if (!qubits) return qubits.error();
    if (!qubits.value()->is_array()) return ProviderError::answer("qubits is not a list");
    std::vector<std::string> names = string_items(qubits.value());
    // A device without resonators is valid, so a missing list counts as empty, whereas missing
    // qubits are an error.
    std::vector<std::string> resonators = string_items(object_member(a, "computational_resonators"));
    const std::size_t q = names.size(), r = resonators.size(), n = q + r;
    // Places and the total itself are held in 16 bits, so n may be 65535 at most.
    if (q == 0 || n >= 65536)
        return ProviderError::answer(std::to_string(q) + " qubits and " + std::to_string(r) + " resonators");
    // Keeps places 0 to q-1 for qubits and q to n-1 for resonators, which the move filter and
    // resonator_places depend on.
    names.insert(names.end(), resonators.begin(), resonators.end());
    auto gates = answer_member(a, "gates");
    if (!gates) return gates.error();
    // "move" is not demanded here, because it is looked up only when the device has resonators.
    for (const char* g : {"prx", "cz", "measure"})
        if (!object_member(*gates.value(), g)) return ProviderError::answer(s_.qc + " has no `" + g + "` gate");
    auto cz = gate_loci(*gates.value(), names, "cz");
    targets::NativeResult<targets::DeviceMap> map = targets::DeviceMap{};
    if (r > 0) {
        std::vector<targets::PlacePair> moves;
        // Only loci written qubit first, resonator second are kept: with q=3, (1, 4) stays while
        // (4, 1) and (0, 1) are dropped.
        for (auto [x, y] : gate_loci(*gates.value(), names, "move"))
            if (x < q && y >= q) moves.emplace_back(x, y);
        map = targets::resonator_map(static_cast<std::uint16_t>(n), cz, resonator_places(q, n), moves);
    } else {
        map = targets::coupling_map(static_cast<std::uint16_t>(n), cz);
    }
    if (!map) return ProviderError::of_compile(map.error());
    place_names_ = std::move(names);
    DeviceDescription d;
    // The length test comes first because size() - 5 would wrap around on a shorter name.
    if (s_.qc.size() >= 5 && s_.qc.compare(s_.qc.size() - 5, 5, ":mock") == 0) {
        d.provenance.kind = Provenance::Kind::Simulator;
        d.provenance.name = "prx-circuits " + s_.qc;
    }
    d.device = "prx-circuits:" + s_.qc;
    d.map = std::move(map.value());
    d.basis = NativeBasis::prxcz;
    return d;
}

// Reads the device anew on each call, which costs a request and also refreshes place_names_.
ProviderOr<BillingStatement> PrxCircuitsClient::billing() {
    auto d = describe();
    if (!d) return d.error();
    return builtin_billing_statement("prx-circuits", d.value());
}

// Gates keep the program's order and all measurements follow them. The first gate or place that
// cannot be expressed fails the whole body, so a partial circuit is never returned.
ProviderOr<Json> PrxCircuitsClient::prx_circuit_body(const NativeProgram& program, std::uint64_t shots) const {
    if (program.basis != NativeBasis::prxcz) return ProviderError::configuration("this service runs prx and cz");
    Json instructions = Json::array();
    for (const auto& g : program.gates) {
        if (g.kind != NativeGateKind::Prx && g.kind != NativeGateKind::Cz && g.kind != NativeGateKind::Move)
            return ProviderError::configuration(debug_form(g) + " is not one of this service's instructions");
        auto a = place_name(g.a);
        if (!a) return a.error();
        if (g.kind == NativeGateKind::Prx) {
            Json args = Json::object();
            // `first` is the rotation angle and `second` the phase, both fractions of a turn: a
            // quarter turn is sent as about 1.5708.
            args["angle"] = prx_radians(g.first);
            args["phase"] = prx_radians(g.second);
            instructions.push_back(instruction("prx", Json::array({a.value()}), std::move(args)));
            continue;
        }
        // Only cz and move reach this point, and only they have a second place to name. The order
        // of the two places is kept in the locus.
        auto b = place_name(g.b);
        if (!b) return b.error();
        instructions.push_back(instruction(g.kind == NativeGateKind::Cz ? "cz" : "move", Json::array({a.value(), b.value()}),
                                           Json::object()));
    }
    // Classical bit i is read from place final_layout[i]. A final layout of {4, 2} measures place
    // 4 under "c0" and place 2 under "c1", whatever places the bits began on.
    for (std::size_t i = 0; i < program.final_layout.size(); ++i) {
        auto m = place_name(program.final_layout[i]);
        if (!m) return m.error();
        instructions.push_back(instruction("measure", Json::array({m.value()}), Json{{"key", "c" + std::to_string(i)}}));
    }
    Json circuit = Json::object();
    circuit["name"] = "vop";
    circuit["instructions"] = std::move(instructions);
    Json body = Json::object();
    // One circuit is sent per job, which is why parse_result reads only the first element of the
    // answer.
    body["circuits"] = Json::array({std::move(circuit)});
    body["shots"] = shots;
    return body;
}

ProviderOr<std::string> PrxCircuitsClient::submit(const NativeProgram& program, std::uint64_t shots) {
    auto body = prx_circuit_body(program, shots);
    if (!body) return body.error();
    // The replace handler puts a substitute character where a string is not valid UTF-8; the
    // default handler would throw out of this function instead.
    auto answer = send(HttpRequest{s_.base_url + "/jobs/" + s_.qc + "/circuit", {{"Content-Type", "application/json; charset=UTF-8"}},
                                   body.value().dump(-1, ' ', false, Json::error_handler_t::replace), HttpMethod::Post});
    if (!answer) return answer.error();
    return submitted_job_id(answer.value(), "id");
}

// Only "completed", "failed" and "cancelled" are final. Any other text, including a state unknown
// here, is reported as waiting.
ProviderOr<JobStatus> PrxCircuitsClient::status(const std::string& job) {
    auto url = job_url(s_.base_url + "/jobs/", job);
    if (!url) return url.error();
    auto answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    auto s = answer_string(answer.value(), "status");
    if (!s) return s.error();
    const std::string& text = *s.value();
    JobStatus out;
    if (text == "completed") {
        out.kind = JobStatus::Kind::Done;
    } else if (text == "failed" || text == "cancelled") {
        out.kind = JobStatus::Kind::Ended;
        out.state = text;
        // The service's error value is free-form JSON, so it is compacted and redacted before it
        // can reach a message. Without an "errors" member the reason stays unset.
        if (auto e = answer.value().find("errors"); e != answer.value().end()) out.reason = redacted_compact(*e, secrets_);
    } else {
        out.kind = JobStatus::Kind::Waiting;
    }
    return out;
}

// The service orders the characters of an outcome by its own key list, which need not follow the
// bit numbers, so the order is worked out from that list before any count is stored.
ProviderOr<ProviderResult> PrxCircuitsClient::parse_result(const std::string& job, const NativeProgram& program, std::uint64_t,
                                                           const std::optional<QubitNames>&) {
    const std::size_t bits = program.final_layout.size();
    // The table holds 2^bits counts; the counting everywhere else stops at 26 bits.
    if (bits > 26) return tally_outcomes(static_cast<unsigned>(bits), {}).error();
    auto url = job_url(s_.base_url + "/jobs/", job, "/artifacts/measurement_counts");
    if (!url) return url.error();
    auto answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get},
                       {{"Accept-Encoding", "identity"}});
    if (!answer) return answer.error();
    if (!answer.value().is_array() || answer.value().empty()) return ProviderError::answer("no circuit's counts");
    const Json& first = answer.value()[0];
    auto keys_member = answer_member(first, "measurement_keys");
    if (!keys_member) return keys_member.error();
    std::vector<std::string> keys = string_items(keys_member.value());
    // position[i] is the index of bit i's character within an outcome string. Keys ["c1", "c0"]
    // give {1, 0}.
    std::vector<std::optional<std::size_t>> position(bits);
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (auto i = key_bit_number(keys[k]); i && *i < bits) position[*i] = k;
    // Both tests are needed. ["c0", "c0"] for two bits has the right length but leaves bit 1
    // without a position, and ["c0", "c1", "x"] fills both positions but has one key too many.
    // Together they make the positions a permutation.
    bool complete = keys.size() == bits && std::all_of(position.begin(), position.end(), [](const auto& p) { return p.has_value(); });
    if (!complete) {
        std::string list = "[";
        for (std::size_t k = 0; k < keys.size(); ++k) list += (k ? ", " : "") + redacted_quoted(keys[k], secrets_);
        return ProviderError::answer("measurement keys " + list + "] for " + std::to_string(bits) + " classical bits");
    }
    std::vector<std::size_t> positions;
    for (const auto& p : position) positions.push_back(*p);
    auto counts = answer_member(first, "counts");
    if (!counts) return counts.error();
    if (!counts.value()->is_object()) return ProviderError::answer("counts is not a map");
    // Outcomes the service leaves out stay at zero. At the limit of 26 bits the table has 67108864
    // slots of 8 bytes, 512 MiB.
    std::vector<std::uint64_t> table(std::size_t{1} << bits, 0);
    for (const auto& [key, value] : counts.value()->items()) {
        // Has to precede outcome_from_bits, which indexes the key unchecked and would read any
        // character other than '1' as a zero.
        if (key.size() != bits || key.find_first_not_of("01") != std::string::npos)
            return ProviderError::counts("outcome " + redact_secrets(key, secrets_) + " for " + std::to_string(bits) + " bits");
        std::optional<std::uint64_t> n = json_whole_unsigned(value);
        if (!n) return ProviderError::counts("count of " + key);
        auto& slot = table[outcome_from_bits(key, positions)];
        // Tested before the addition because unsigned overflow would wrap silently to a small
        // count.
        if (slot > UINT64_MAX - *n) return ProviderError::counts("count of " + key);
        slot += *n;
    }
    ProviderResult out;
    out.counts = std::move(table);
    out.counts_source = "vendor_counts";
    return out;
}

// Builds the same body as submit, with one shot. A program that cannot be expressed, or a device
// not yet described, gives no record rather than an error.
std::optional<Json> PrxCircuitsClient::execution(const NativeProgram& program) {
    auto body = prx_circuit_body(program, 1);
    if (!body) return std::nullopt;
    return execution_record(body.value(), {}, {}, {"default", "default", "default", "default", "default"}, false,
                            "this client sends only circuits and shots: it sets nothing, so every step is the service's "
                            "default, whatever that is");
}

// The set merges starting places, final places and gate places, so each is looked up once. A
// single place without a name fails the whole call.
ProviderOr<std::optional<QubitNames>> PrxCircuitsClient::qubit_names(const NativeProgram& program) {
    std::set<std::uint16_t> places(program.layout.begin(), program.layout.end());
    places.insert(program.final_layout.begin(), program.final_layout.end());
    // Every place the compiled text names is named, the resonators a move reaches included.
    for (const auto& g : program.gates) {
        places.insert(g.a);
        // For a gate on one qubit, b is not a place it acts on, and naming it would add an
        // unrelated qubit.
        if (targets::native_gate_is_pair(g.kind)) places.insert(g.b);
    }
    QubitNames names;
    for (auto p : places) {
        auto n = place_name(p);
        if (!n) return n.error();
        names[p] = n.value();
    }
    return std::optional<QubitNames>(std::move(names));
}

// Settings are resolved in order, token first and then qc, and the first one missing ends the
// build. The default base address stands unless the entry gives an endpoint.
Result<BuiltPrx> build_prx_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                  CurlTransport transport) {
    PrxSettings s;
    auto given = credential_or_env(entry, credential, "VOP_QPU_PRX_TOKEN",
                                   "prx-circuits needs its token: --credential-stdin, or VOP_QPU_PRX_TOKEN");
    if (!given) return Error{given.error()};
    s.token = given.value();
    auto qc = setting_or_env(entry, "qc", "VOP_QPU_PRX_QC");
    if (!qc) return Error{"prx-circuits needs the setting qc (or VOP_QPU_PRX_QC)"};
    s.qc = *qc;
    if (entry.endpoint) s.base_url = *entry.endpoint;
    // Checked before a client exists, since the token is sent with its requests to this address.
    if (auto ok = check_credential_url(s.base_url); !ok) return Error{ok.error()};
    // Copied before `s` is moved into the client, because the caller receives the token as well.
    std::string token = s.token;
    return BuiltPrx{std::make_unique<PrxCircuitsClient>(std::move(transport), std::move(s)), std::move(token)};
}

}  // namespace vop::qpu
