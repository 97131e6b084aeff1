/*
 * Checks a price record member by member and answers only yes or no, with no reason for a refusal.
 * price_form_holds looks each part up and passes it to that part's checker as a pointer, null when
 * the member is absent, so each checker decides for itself whether absence is allowed. The local
 * flag matters in two places: the money rule and the closing memory and work rule.
 */
#include "planner/price.hpp"

#include <cmath>
#include <string_view>

#include "core/utf8.hpp"

namespace vop::planner {

namespace {

const Json* price_member(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool money_form_holds(const Json* money, bool local) {
    if (money == nullptr || !money->is_object()) return false;
    const Json* amount = price_member(*money, "amount");
    // The limit of 64 counts code points, not bytes, and holds for a free route's amount too.
    if (amount != nullptr && (!amount->is_string() || utf8_code_points(amount->get_ref<const std::string&>()) > 64)) {
        return false;
    }
    const Json* free = price_member(*money, "free");
    if (free == nullptr || !free->is_boolean()) return false;
    if (!free->get<bool>()) {
        // A local route must be free. Any other needs either a text under "unknown" or an amount
        // with its currency; the amount is already known to be a string here.
        if (local) return false;
        const Json* unknown = price_member(*money, "unknown");
        const Json* currency = price_member(*money, "currency");
        const bool stated = amount != nullptr && currency != nullptr && currency->is_string();
        if (!(unknown != nullptr && unknown->is_string()) && !stated) return false;
    }
    const Json* at_least = price_member(*money, "at_least");
    // May be left out, but when present it must be the boolean true; false, null and 1 all fail.
    return at_least == nullptr || *at_least == true;
}

bool time_form_holds(const Json* time) {
    if (time == nullptr || !time->is_object()) return false;
    const Json* seconds = price_member(*time, "seconds");
    // An absent or null figure is accepted as a time that is not stated.
    if (seconds == nullptr || seconds->is_null()) return true;
    if (!seconds->is_number()) return false;
    const double value = seconds->get<double>();
    // Both ends are included, and a NaN fails since it compares false.
    return value >= 0 && value <= 1e12;
}

bool energy_form_holds(const Json* energy) {
    if (energy == nullptr || !energy->is_object()) return false;
    const Json* joules = price_member(*energy, "joules");
    if (joules != nullptr && !joules->is_null() && !joules->is_number()) return false;
    const Json* watch = price_member(*energy, "watch");
    const Json* unwatched = price_member(*energy, "unwatched");
    if (watch != nullptr && !watch->is_string()) return false;
    if (unwatched != nullptr && !unwatched->is_string()) return false;
    // The two texts exclude each other; having neither is accepted.
    return watch == nullptr || unwatched == nullptr;
}

// The list must be present but may be empty; one item outside these words fails it, while repeats
// pass.
bool leaves_out_form_holds(const Json* leaves_out) {
    static constexpr std::string_view words[] = {"time",    "amount",  "energy",    "cancel",
                                                 "decoder", "charged", "mitigation"};
    if (leaves_out == nullptr || !leaves_out->is_array()) return false;
    for (const Json& item : *leaves_out) {
        if (!item.is_string()) return false;
        bool known = false;
        for (std::string_view word : words) known = known || item.get_ref<const std::string&>() == word;
        if (!known) return false;
    }
    return true;
}

// Accepts a float that holds a whole value, so 4096.0 passes and 1.5 does not.
bool whole_figure(const Json* value) {
    if (value == nullptr || !value->is_number()) return false;
    if (value->is_number_unsigned()) return true;
    if (value->is_number_integer()) return value->get<std::int64_t>() >= 0;
    const double figure = value->get<double>();
    // The finite test is needed because infinity equals its own floor.
    return std::isfinite(figure) && figure >= 0 && std::floor(figure) == figure;
}

}  // namespace

bool price_form_holds(const Json& price, bool local) {
    if (!price.is_object()) return false;
    if (!money_form_holds(price_member(price, "money"), local)) return false;
    if (!time_form_holds(price_member(price, "time"))) return false;
    if (!energy_form_holds(price_member(price, "energy"))) return false;
    if (!leaves_out_form_holds(price_member(price, "leaves_out"))) return false;
    const Json* memory = price_member(price, "memory_bytes");
    const Json* work = price_member(price, "work");
    if (local) return whole_figure(memory) && whole_figure(work);
    // A provider's route must carry both members as explicit nulls; leaving one out fails.
    return memory != nullptr && memory->is_null() && work != nullptr && work->is_null();
}

}  // namespace vop::planner
