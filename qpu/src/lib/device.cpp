/*
 * Turns a device description into the JSON document carried in its billing statement, and checks
 * single values that arrive as JSON before they become amounts or places. Bad input comes back as
 * an empty optional or a provider error, while a complete map that cannot be built throws. The
 * document takes its moves from device_moves, qubit first and resonator second.
 */
#include "lib/device.hpp"

#include <algorithm>
#include <stdexcept>

namespace vop::qpu {

// The exact text "silicon" is what new_job_record compares with when it decides on the approximate
// mark.
std::string Provenance::text() const {
    switch (kind) {
        case Kind::Silicon: return "silicon";
        case Kind::Emulator: return "emulator:" + name;
        case Kind::Simulator: return "simulator:" + name;
    }
    return "silicon";
}

// Pairs follow the order of the resonators, then of each one's movers: resonator 6 with movers 1
// and 2 gives (1, 6), (2, 6).
std::vector<std::pair<std::uint16_t, std::uint16_t>> device_moves(const targets::DeviceMap& map) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const auto& entry : map.resonators)
        if (const auto* found = map.resonator(entry.id))
            for (auto q : found->movers) out.emplace_back(q, entry.id);
    return out;
}

Json description_document(const DeviceDescription& d) {
    Json connectivity = Json::array();
    const auto n = d.map.places();
    // The ascending lists give the pairs in (a, b) order, a < b, in work that grows with the pairs.
    for (std::size_t a = 0; a < n; ++a)
        for (std::uint16_t b : d.map.adjacency[a])
            if (b > a) connectivity.push_back(Json::array({a, b}));
    Json out = Json::object();
    out["device"] = d.device;
    out["qubits"] = n;
    out["basis"] = std::string(targets::native_basis_name(d.basis));
    out["connectivity"] = std::move(connectivity);
    out["provenance"] = d.provenance.text();
    // A device without resonators has neither member, rather than two empty lists.
    if (!d.map.resonators.empty()) {
        Json resonators = Json::array(), moves = Json::array();
        for (const auto& r : d.map.resonators) resonators.push_back(r.id);
        for (auto [q, r] : device_moves(d.map)) moves.push_back(Json::array({q, r}));
        out["resonators"] = std::move(resonators);
        out["moves"] = std::move(moves);
    }
    return out;
}

BillingStatement builtin_billing_statement(const std::string& kind, const DeviceDescription& description) {
    BillingStatement s;
    s.source = kind;
    s.billing.kind = Billing::Kind::Note;
    s.billing.note = "the service states its prices in the person's account, not through this protocol";
    s.device = description_document(description);
    return s;
}

namespace {

bool digits(std::string_view s, std::size_t most) {
    return !s.empty() && s.size() <= most && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The amount must be text and is kept as it came, so "0.10" is not rounded through a floating
// number; a JSON number is refused.
std::optional<Money> read_money(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto amount = value.find("amount");
    if (amount == value.end() || !amount->is_string()) return std::nullopt;
    const std::string& text = amount->get_ref<const std::string&>();
    std::string_view whole = text, fraction = "0";
    // Only the first dot splits: "12.50" gives "12" and "50", "5" keeps the fraction "0", and
    // "5.", ".5" and "1.2.3" fail the digit check.
    if (auto dot = text.find('.'); dot != std::string::npos) {
        whole = std::string_view(text).substr(0, dot);
        fraction = std::string_view(text).substr(dot + 1);
    }
    if (!digits(whole, 30) || !digits(fraction, 18)) return std::nullopt;
    auto currency = value.find("currency");
    if (currency == value.end() || !currency->is_string() || currency->get_ref<const std::string&>().empty())
        return std::nullopt;
    return Money{text, currency->get<std::string>()};
}

targets::DeviceMap complete_coupling_map(std::uint16_t places) {
    std::vector<targets::PlacePair> pairs;
    // Each pair is listed once, the lower place first, so 4 places give 6 pairs.
    for (std::uint16_t i = 0; i < places; ++i)
        for (std::uint16_t j = i + 1; j < places; ++j) pairs.emplace_back(i, j);
    auto map = targets::coupling_map(places, pairs);
    if (!map) throw std::logic_error("a complete map is valid");
    return std::move(map).value();
}

ProviderOr<std::uint16_t> check_resonator_place(const Json& value, std::size_t places) {
    // A negative number is caught while still signed, and 3.0 is refused as a float. The narrowing
    // cast comes after the bound: of 20 places, 19 passes and 20 does not.
    bool whole = value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    if (whole && value.get<std::uint64_t>() < places) return static_cast<std::uint16_t>(value.get<std::uint64_t>());
    return ProviderError::answer("describe: the resonator " + value.dump() + " is not one of the device's places");
}

ProviderError move_shape_error(const Json& value) {
    return ProviderError::answer("describe: the move " + value.dump() + " is not [qubit, resonator]");
}

}  // namespace vop::qpu
