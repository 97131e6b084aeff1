/*
 * Reads the clock member of a request, returning early for each accepted form so that whatever is
 * left over ends at the single error message.
 */
#include "estimate/request/clock.hpp"

namespace vop::estimate {

Result<EstimateClock> read_clock(const nlohmann::ordered_json& request) {
    EstimateClock clock;
    if (!request.is_object()) return clock;
    const auto it = request.find("clock");
    if (it == request.end() || it->is_null()) return clock;
    const auto& value = *it;
    if (value.is_string() && value.get_ref<const std::string&>() == "steps") return clock;
    // Exactly one member is allowed, so a misspelt or extra key beside reaction_us is refused and
    // not ignored.
    if (value.is_object() && value.size() == 1) {
        const auto reaction = value.find("reaction_us");
        if (reaction != value.end() && reaction->is_number()) {
            const double us = reaction->get<double>();
            if (us > 0 && us < 1e9) {
                clock.reaction_limited = true;
                clock.reaction_us = us;
                // The model works in nanoseconds: a request of 10 µs gives 10000 ns, while
                // reaction_us keeps the 10 as asked.
                clock.reaction_ns = us * 1000.0;
                return clock;
            }
        }
    }
    return fail(
        "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a tick of "
        "the reaction time, t \u00b5s, above 0 and below 1e9 [QE08]");
}

}  // namespace vop::estimate
