// The "parsed" record of a pulse request, until this build reads OpenPulse programs.
#include "pulse/refused_verdict.hpp"

namespace vop::pulse {

Json pulse_parsed_member(const Json&) {
    return Json{{"ok", false},
                {"text", "a pulse program needs the pulse-level programs, which this build does not have yet"}};
}

}  // namespace vop::pulse
