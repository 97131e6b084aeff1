/*
 * Works out, limit by limit, whether a finished job stayed within its contract's deadline, energy
 * and cost, and checks stored records against the same rules. kept_record builds the record and
 * planner_kept_record stores it in the result's planner object. kept_record_holds later reads
 * energy and cost from the result again, through the same helpers as the writer, so a change to a
 * helper changes what is written and what is accepted together. stopped_record_holds checks a run
 * that ended at its energy ceiling. A reading that cannot be made gives a null flag, which is kept
 * apart from false.
 */
#include "planner/kept.hpp"

#include <cmath>

#include "json/json_equal.hpp"
#include "planner/order.hpp"

namespace vop::planner {

namespace {

// The result points into value, so it must not outlive it or be used after the member is replaced.
// A member holding null still gives a pointer; only a missing one gives nullptr.
const Json* kept_at(const Json& value, const char* pointer) {
    const Json::json_pointer path(pointer);
    if (!value.is_object() || !value.contains(path)) return nullptr;
    return &value.at(path);
}

// The JSON library stores parsed non-negative integers as unsigned but integers built from signed
// C++ values as signed, so both forms are read. A negative number or a floating-point one such as
// 12.0 gives nothing.
std::optional<std::uint64_t> unsigned_count(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return std::nullopt;
}

// JSON has no text for infinity or NaN.
Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json flag_json(std::optional<bool> flag) { return flag ? Json(*flag) : Json(nullptr); }

// joules and the flag the result gives for an energy ceiling.
std::pair<std::optional<double>, std::optional<bool>> energy_reading(double max_joules, const Json& result) {
    // A recorded stop comes first: its joules are used and the flag is false, whatever the metered
    // energy says.
    if (const Json* stopped = kept_at(result, "/stopped/joules"); stopped != nullptr && stopped->is_number()) {
        return {stopped->get<double>(), false};
    }
    if (const Json* micro = kept_at(result, "/energy/joules_micro"); micro != nullptr && micro->is_number()) {
        // 2500000 microjoules become 2.5 J, which a ceiling of 2.5 still keeps, since equality
        // counts as kept.
        const double joules = micro->get<double>() / 1000000.0;
        return {joules, max_joules >= joules};
    }
    return {std::nullopt, std::nullopt};
}

// The charged value (null when absent) and the flag the cost table gives.
std::pair<Json, std::optional<bool>> cost_reading(const MoneyCeiling& ceiling, const Json& result) {
    const Json* charged = kept_at(result, "/cost/charged");
    if (charged == nullptr || charged->is_null()) {
        const Json* free = kept_at(result, "/cost/free");
        // With no charge, the limit is kept if "free" is missing or true; any other value of
        // "free" leaves the flag unknown.
        if (free == nullptr || *free == true) return {nullptr, true};
        return {nullptr, std::nullopt};
    }
    const Json* amount = charged->is_object() ? kept_at(*charged, "/amount") : nullptr;
    const std::string* amount_text = amount != nullptr && amount->is_string() ? &amount->get_ref<const std::string&>() : nullptr;
    // A charge that is no decimal text, or is in another currency, cannot be compared. It is still
    // recorded, with an unknown flag.
    const auto within = charged_in_currency(amount_text, *charged, ceiling.currency);
    if (!within) return {*charged, std::nullopt};
    return {*charged, compare_money(*within, ceiling.amount) <= 0};
}

bool has_exactly(const Json& object, std::initializer_list<const char*> names) {
    // Equal size plus every name present rules out extra members, as long as the names passed are
    // distinct.
    if (!object.is_object() || object.size() != names.size()) return false;
    for (const char* name : names) {
        if (!object.contains(name)) return false;
    }
    return true;
}

// Judged by value and not by JSON type, so 12 and 12.0 both pass while 12.5 and -1 do not.
bool whole_non_negative(const Json& value) {
    if (!value.is_number()) return false;
    const double figure = value.get<double>();
    return std::isfinite(figure) && figure >= 0 && std::floor(figure) == figure;
}

}  // namespace

// Hands back the amount unchanged when the currency texts are identical; nothing is converted
// between currencies.
std::optional<std::string> charged_in_currency(const std::string* amount, const Json& charged, const std::string& currency) {
    if (amount == nullptr || !decimal_amount(amount) || !charged.is_object()) return std::nullopt;
    const Json* charged_currency = kept_at(charged, "/currency");
    if (charged_currency == nullptr || !charged_currency->is_string() ||
        charged_currency->get_ref<const std::string&>() != currency) {
        return std::nullopt;
    }
    return *amount;
}

bool kept_flag_matches(const Json* value, std::optional<bool> expected) {
    // An unknown reading must be stored as null or left out, so neither true nor false can stand
    // in for it.
    if (!expected) return value == nullptr || value->is_null();
    return value != nullptr && value->is_boolean() && value->get<bool>() == *expected;
}

Json kept_record(const Contract& contract, const Json& result, std::optional<std::uint64_t> elapsed_ms) {
    Json record = Json::object();
    if (contract.deadline_seconds) {
        if (!elapsed_ms) elapsed_ms = unsigned_count(kept_at(result, "/elapsed_ms"));
        // The earlier record's time lets the record be written again for a result without its own
        // "elapsed_ms".
        if (!elapsed_ms) elapsed_ms = unsigned_count(kept_at(result, "/planner/kept/deadline/elapsed_ms"));
        const double seconds = *contract.deadline_seconds;
        Json deadline = Json::object();
        deadline["seconds"] = finite_or_null(seconds);
        deadline["elapsed_ms"] = elapsed_ms ? Json(*elapsed_ms) : Json(nullptr);
        // A deadline of 1.5 seconds is 1500 ms: 1500 elapsed is kept, 1501 is not. Without a time
        // the flag is null.
        deadline["kept"] = elapsed_ms ? Json(seconds * 1000.0 >= static_cast<double>(*elapsed_ms)) : Json(nullptr);
        record["deadline"] = std::move(deadline);
    }
    if (contract.max_joules) {
        const auto [joules, kept] = energy_reading(*contract.max_joules, result);
        Json energy = Json::object();
        energy["max_joules"] = finite_or_null(*contract.max_joules);
        energy["joules"] = joules ? Json(*joules) : Json(nullptr);
        energy["kept"] = flag_json(kept);
        record["energy"] = std::move(energy);
    }
    if (contract.max_cost) {
        auto [charged, kept] = cost_reading(*contract.max_cost, result);
        Json cost = Json::object();
        // Each inner pair starts with a string, so the JSON library reads these braces as an
        // object and not as an array of arrays.
        cost["max_cost"] = {{"amount", contract.max_cost->amount}, {"currency", contract.max_cost->currency}};
        cost["charged"] = std::move(charged);
        cost["kept"] = flag_json(kept);
        record["cost"] = std::move(cost);
    }
    return record;
}

void planner_kept_record(const Json& request, Json& result, bool elapsed_given, std::uint64_t elapsed_ms) {
    auto contract = read_contract(request);
    if (!contract || !contract->has_value()) return;
    if (!result.is_object()) return;
    auto planner = result.find("planner");
    if (planner == result.end() || !planner->is_object()) return;
    // The new record must be complete before "kept" is replaced, because kept_record may read the
    // elapsed time out of the old one.
    Json record = kept_record(**contract, result, elapsed_given ? std::optional<std::uint64_t>(elapsed_ms) : std::nullopt);
    (*planner)["kept"] = std::move(record);
}

bool kept_record_holds(const Contract& contract, const Json& planner, const Json& result) {
    const Json* kept = kept_at(planner, "/kept");
    if (kept == nullptr || !kept->is_object()) return false;
    const std::size_t limits = (contract.deadline_seconds ? 1 : 0) + (contract.max_joules ? 1 : 0) + (contract.max_cost ? 1 : 0);
    // The size and the three presence tests together require exactly the contract's limits: a
    // contract with only a deadline needs "kept" to hold "deadline" and nothing else.
    if (kept->size() != limits || kept->contains("deadline") != contract.deadline_seconds.has_value() ||
        kept->contains("energy") != contract.max_joules.has_value() ||
        kept->contains("cost") != contract.max_cost.has_value()) {
        return false;
    }
    if (contract.deadline_seconds) {
        const Json& deadline = (*kept)["deadline"];
        if (!has_exactly(deadline, {"seconds", "elapsed_ms", "kept"})) return false;
        const Json& elapsed = deadline["elapsed_ms"];
        std::optional<bool> expected;
        // Worked out from the stored time, so a stored null time calls for a null flag.
        if (elapsed.is_number()) expected = *contract.deadline_seconds * 1000.0 >= elapsed.get<double>();
        bool agree = true;
        const Json* own = kept_at(result, "/elapsed_ms");
        // The stored time is held against the result's own, either equal numbers or neither a
        // number. This is skipped for the method "provider" and for a result that carries no time.
        if (!(kept_at(result, "/method") != nullptr && *kept_at(result, "/method") == "provider") && own != nullptr) {
            agree = own->is_number() && elapsed.is_number() ? own->get<double>() == elapsed.get<double>()
                                                            : !own->is_number() && !elapsed.is_number();
        }
        if (!deadline["seconds"].is_number() || deadline["seconds"].get<double>() != *contract.deadline_seconds) return false;
        // A text or other odd type passes the steps above as "no number"; this is the line that
        // refuses it.
        if (!elapsed.is_null() && !whole_non_negative(elapsed)) return false;
        if (!kept_flag_matches(&deadline["kept"], expected) || !agree) return false;
    }
    if (contract.max_joules) {
        const Json& energy = (*kept)["energy"];
        if (!has_exactly(energy, {"max_joules", "joules", "kept"})) return false;
        const auto [joules, expected] = energy_reading(*contract.max_joules, result);
        if (!energy["max_joules"].is_number() || energy["max_joules"].get<double>() != *contract.max_joules) return false;
        if (energy["joules"].is_number()) {
            // A stored figure needs an equal reading from the result, and a reading that exists
            // may not be stored as anything but a number.
            if (!joules || energy["joules"].get<double>() != *joules) return false;
        } else if (joules) {
            return false;
        }
        if (!kept_flag_matches(&energy["kept"], expected)) return false;
    }
    if (contract.max_cost) {
        const Json& cost = (*kept)["cost"];
        if (!has_exactly(cost, {"max_cost", "charged", "kept"})) return false;
        const auto [charged, expected] = cost_reading(*contract.max_cost, result);
        // The whole charged value is compared, not just its amount, so a charge that could not be
        // judged must still match the result.
        if (!json_values_equal(cost["charged"], charged)) return false;
        const Json& ceiling = cost["max_cost"];
        if (!has_exactly(ceiling, {"amount", "currency"}) || ceiling["amount"] != contract.max_cost->amount ||
            ceiling["currency"] != contract.max_cost->currency) {
            return false;
        }
        if (!kept_flag_matches(&cost["kept"], expected)) return false;
    }
    return true;
}

bool stopped_members_allowed(const Json& result) {
    // Members outside this list, such as "counts", make a stopped result fail. Absent members are
    // not reported here; the caller tests the ones it needs.
    static constexpr const char* allowed[] = {"gates",   "method", "qubits",  "energy",   "engine",    "schema",
                                              "stopped", "planner", "receipt", "accuracy", "elapsed_ms"};
    if (!result.is_object()) return false;
    for (auto it = result.begin(); it != result.end(); ++it) {
        bool known = false;
        for (const char* name : allowed) known = known || it.key() == name;
        if (!known) return false;
    }
    return true;
}

bool stopped_record_holds(bool sets_max_joules, double max_joules, const Json& result) {
    const Json* stopped = kept_at(result, "/stopped");
    if (stopped == nullptr || !has_exactly(*stopped, {"at", "joules", "max_joules", "elapsed_ms", "read"})) return false;
    const Json& s = *stopped;
    if (s["at"] != "max_joules" || !sets_max_joules) return false;
    if (!s["max_joules"].is_number() || s["max_joules"].get<double>() != max_joules) return false;
    // A stop at the ceiling means the reading had reached it, so a figure below the ceiling
    // contradicts the stop.
    if (!s["joules"].is_number() || s["joules"].get<double>() < max_joules) return false;
    if (!whole_non_negative(s["elapsed_ms"])) return false;
    if (!s["read"].is_string()) return false;
    if (const Json* method = kept_at(result, "/method"); method != nullptr && *method == "provider") return false;
    const Json* cls = kept_at(result, "/accuracy/class");
    if (cls == nullptr || *cls != "none" || !stopped_members_allowed(result)) return false;
    if (const Json* micro = kept_at(result, "/energy/joules_micro"); micro != nullptr && micro->is_number()) {
        // The metered total may exceed the reading at the stop but not fall below it, apart from
        // one microjoule for rounding: for 2.5 J, 2499999 passes and 2499998 fails.
        if (micro->get<double>() < s["joules"].get<double>() * 1000000.0 - 1.0) return false;
    }
    const Json* elapsed = kept_at(result, "/elapsed_ms");
    // Here the result's own time is required, unlike in kept_record_holds, where a missing one is
    // let through.
    return elapsed != nullptr && elapsed->is_number() && elapsed->get<double>() == s["elapsed_ms"].get<double>();
}

}  // namespace vop::planner
