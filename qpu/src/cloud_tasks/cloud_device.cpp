/*
 * Turns the service's JSON description of a device into the CloudDevice the client compiles for
 * and submits to. read_device_document works in order: it parses the capabilities, takes the qubit
 * count, picks a native basis from the gate names, then builds the sorted qubit labels and the
 * coupling pairs that index into them. What compiling depends on is required, and its absence ends
 * the reading with a ProviderError. Price, limits, status and provider are optional, and leave
 * their field at its default when missing or of the wrong type. No state is kept between calls.
 */
#include "cloud_tasks/cloud_device.hpp"

#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "lib/number_text.hpp"

namespace vop::qpu {

namespace {

// Names are compared exactly, so the gate list must already be lower-case. Further gates in the
// list do not matter.
bool has_all_gates(const std::vector<std::string>& names, std::initializer_list<const char*> wanted) {
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](const char* w) { return std::find(names.begin(), names.end(), w) != names.end(); });
}

// The result points into value, which must outlive it. A member that is JSON null still gives a
// pointer, so callers test the type as well.
const Json* member_or_null(const Json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::vector<targets::PlacePair> all_place_pairs(std::uint64_t q) {
    std::vector<targets::PlacePair> pairs;
    // Each unordered pair appears once, with a < b: q = 4 gives 6 pairs and q = 1 gives none. The
    // caller's limit of 1024 qubits keeps the 16-bit casts lossless.
    for (std::uint64_t a = 0; a < q; ++a)
        for (std::uint64_t b = a + 1; b < q; ++b)
            pairs.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
    return pairs;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> read_device_cost(const Json& value) {
    const Json* price = member_or_null(value, "price");
    const Json* unit = member_or_null(value, "unit");
    if (!price || !unit || !unit->is_string()) return std::nullopt;
    std::string text;
    // Text is passed on as sent, without a check that it is a number; the client's estimate parses
    // it.
    if (price->is_string()) {
        text = price->get<std::string>();
    } else if (price->is_number()) {
        double v = price->get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        text = double_plain_text(v);
    } else {
        return std::nullopt;
    }
    return std::make_pair(text, unit->get<std::string>());
}

ProviderOr<CloudDevice> read_device_document(const Json& document, std::optional<NativeBasis> basis_setting) {
    auto caps_text = answer_string(document, "deviceCapabilities");
    if (!caps_text) return caps_text.error();
    Json caps;
    // The capabilities are a JSON document inside a string, so they need a second parse. It throws
    // on bad text, which becomes an error value here.
    try {
        caps = Json::parse(*caps_text.value());
    } catch (const std::exception& e) {
        return ProviderError::answer("deviceCapabilities: " + std::string(e.what()));
    }
    CloudDevice d;
    const Json* type = member_or_null(document, "deviceType");
    // A missing or different type counts as a processor, which must then state its native gates
    // and connectivity.
    d.simulator = type && type->is_string() && type->get<std::string>() == "SIMULATOR";
    auto name = answer_string(document, "deviceName");
    if (!name) return name.error();
    d.name = *name.value();

    auto paradigm = answer_member(caps, "paradigm");
    if (!paradigm) return paradigm.error();
    auto count = answer_member(*paradigm.value(), "qubitCount");
    if (!count) return count.error();
    const Json& q_value = *count.value();
    // The type test comes first, so text, negative numbers and fractions are refused before get
    // converts the value.
    if (!q_value.is_number_unsigned() || q_value.get<std::uint64_t>() < 1 || q_value.get<std::uint64_t>() > 1024)
        return ProviderError::answer("qubitCount");
    const std::uint64_t q = q_value.get<std::uint64_t>();

    std::vector<std::string> gates;
    if (const Json* set = member_or_null(*paradigm.value(), "nativeGateSet"); set && set->is_array())
        for (const auto& g : *set)
            if (g.is_string()) gates.push_back(ascii_lowercase(g.get<std::string>()));

    if (!d.simulator) {
        // True for rz, rx and cz where neither prx nor x is offered. Such a device still gets the
        // rzsxxcz basis below, and this flag tells it apart.
        d.rx_form = has_all_gates(gates, {"rz", "rx", "cz"}) && !has_all_gates(gates, {"prx"}) && !has_all_gates(gates, {"x"});
        // The first match wins: a device listing prx, cz and xx gets prxcz, not prxrzxx.
        if (has_all_gates(gates, {"prx", "cz"})) d.basis = NativeBasis::prxcz;
        else if (has_all_gates(gates, {"gpi", "gpi2", "zz"})) d.basis = NativeBasis::gpizz;
        else if (has_all_gates(gates, {"prx", "xx"})) d.basis = NativeBasis::prxrzxx;
        else if (has_all_gates(gates, {"rz", "v", "x", "cz"}) || has_all_gates(gates, {"rz", "sx", "x", "cz"}) || d.rx_form)
            d.basis = NativeBasis::rzsxxcz;
        else {
            std::string joined;
            for (const auto& g : gates) joined += (joined.empty() ? "" : ", ") + g;
            return ProviderError::unsupported(d.name + " runs " + joined +
                                              " as its native gates, and none of the bases this client compiles to");
        }
    }

    std::vector<targets::PlacePair> pairs;
    const Json* connectivity = member_or_null(*paradigm.value(), "connectivity");
    // A simulator needs no connectivity. A processor counts as fully connected only on a boolean
    // true; otherwise its graph is required.
    bool all_pairs = d.simulator;
    if (!d.simulator) {
        if (!connectivity) return ProviderError::answer("no connectivityGraph");
        const Json* fully = member_or_null(*connectivity, "fullyConnected");
        all_pairs = fully && fully->is_boolean() && fully->get<bool>();
    }
    if (all_pairs) {
        for (std::uint64_t i = 0; i < q; ++i) d.labels.push_back(i);
        pairs = all_place_pairs(q);
    } else {
        const Json* graph = member_or_null(*connectivity, "connectivityGraph");
        if (!graph || !graph->is_object()) return ProviderError::answer("no connectivityGraph");
        auto label_of = [](const std::string& text) -> ProviderOr<std::uint64_t> {
            auto v = read_decimal_u64(text);
            if (!v) return ProviderError::answer("qubit label " + json_quoted(text));
            return *v;
        };
        std::vector<std::pair<std::uint64_t, std::uint64_t>> raw;
        for (const auto& [key, value] : graph->items()) {
            auto a = label_of(key);
            if (!a) return a.error();
            d.labels.push_back(a.value());
            // A key without a neighbour array remains a place, with no pairs of its own.
            if (!value.is_array()) continue;
            for (const auto& element : value) {
                if (!element.is_string()) continue;
                auto b = label_of(element.get<std::string>());
                if (!b) return b.error();
                // A neighbour becomes a place even if it has no key of its own in the graph.
                d.labels.push_back(b.value());
                raw.emplace_back(a.value(), b.value());
            }
        }
        // index_of searches by halves, so the labels must be sorted and unique before the pairs
        // are built. For {"2": ["5", "9"], "5": ["2"]} the labels are 2, 5, 9 and the pairs (0,1),
        // (0,2), (1,0).
        std::sort(d.labels.begin(), d.labels.end());
        d.labels.erase(std::unique(d.labels.begin(), d.labels.end()), d.labels.end());
        auto index_of = [&](std::uint64_t label) {
            return static_cast<std::uint16_t>(std::lower_bound(d.labels.begin(), d.labels.end(), label) - d.labels.begin());
        };
        for (const auto& [a, b] : raw) pairs.emplace_back(index_of(a), index_of(b));
    }
    // With more labels than this, the 16-bit indexes above could have wrapped, so the return must
    // come before the pairs are used.
    if (d.labels.size() > 65535) return ProviderError::answer("connectivity: more places than a device map holds");
    auto map = targets::coupling_map(static_cast<std::uint16_t>(d.labels.size()), pairs);
    if (!map) return ProviderError::answer("connectivity: " + debug_form(map.error()));
    d.map = std::move(map.value());

    const Json* service = member_or_null(caps, "service");
    if (service) {
        if (const Json* cost = member_or_null(*service, "deviceCost")) d.price = read_device_cost(*cost);
        if (const Json* at = member_or_null(*service, "updatedAt"); at && at->is_string()) d.updated_at = at->get<std::string>();
        // The second element is the upper limit: [1, 1000] gives 1000.
        if (const Json* range = member_or_null(*service, "shotsRange");
            range && range->is_array() && range->size() >= 2 && (*range)[1].is_number_unsigned())
            d.max_shots = (*range)[1].get<std::uint64_t>();
    }
    if (const Json* p = member_or_null(document, "providerName"); p && p->is_string()) d.provider_name = p->get<std::string>();
    if (const Json* s = member_or_null(document, "deviceStatus"); s && s->is_string()) d.status = s->get<std::string>();

    // A processor refuses the setting even when it equals the basis found from its gates.
    if (basis_setting) {
        if (!d.simulator)
            return ProviderError::configuration(d.name +
                                                " is a processor and runs its own native gates: the setting basis is for a simulator");
        d.basis = *basis_setting;
    }
    return d;
}

}  // namespace vop::qpu
