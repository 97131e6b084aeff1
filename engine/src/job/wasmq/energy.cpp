/*
 * Sorts an energy record into one of two forms and judges it by that form alone. The presence of
 * `unmetered` decides: with it the record must hold nothing but a reason, without it the record is
 * read as a measurement. The parts of a measurement are judged separately, so one record can give
 * several texts.
 */
#include "job/wasmq/energy.hpp"

namespace vop::wasmq {

void check_energy_figures(const Json& record, std::string_view subject, Problems& problems) {
    const std::string head = "rule 36: " + std::string(subject);
    if (!record.is_object()) {
        problems.push_back(head + " is " + json_form(record) + ", not a figure");
        return;
    }
    // Testing for the key first also guards the lookup below, as operator[] on a const object
    // needs the key to exist.
    if (record.contains("unmetered")) {
        const Json& reason = record["unmetered"];
        if (!(record.size() == 1 && reason.is_string() && !reason.get_ref<const std::string&>().empty()))
            problems.push_back(head + " is unmetered and says " + json_form(record) +
                               ", where the unmetered form is exactly a reason");
        return;
    }
    const Json& joules = member(record, "joules_micro");
    const Count reading = exact_count(joules);
    if (!reading.whole || reading.value < 1)
        problems.push_back(head + " reads " + json_form(joules) +
                           " microjoules: a reading is at least one, and a run with none is unmetered, never zero");
    const Json& provenance = member(record, "energy_provenance");
    if (!is_text(provenance, "HwShunt") && !is_text(provenance, "OnChipCounter") &&
        !is_text(provenance, "CalibratedInstrument"))
        problems.push_back(head + "'s provenance is " + json_form(provenance) +
                           ", not a reading's (CalibratedInstrument, OnChipCounter, HwShunt)");
    const Json& uncertainty = member(record, "energy_uncertainty");
    const Count ppm = exact_count(member(uncertainty, "relative_ppm"));
    const Count window = exact_count(member(uncertainty, "window_us"));
    if (ppm.whole && ppm.value >= 1 && window.whole && window.value >= 1) {
        // The finer the claim, the larger the reading has to be: 1000 ppm of 288 microjoules gives
        // 288000 and is refused, 1000 ppm of 289 gives 289000 and passes. The product is taken in
        // 128 bits because two large counts can pass 64. A reading of zero fails here as well as
        // above.
        if (reading.whole && static_cast<u128>(ppm.value) * reading.value < kRoundingFloorPpm)
            problems.push_back(head + " declares " + std::to_string(ppm.value) + " ppm of " + std::to_string(reading.value) +
                               " microjoules, below the " + std::to_string(kRoundingFloorPpm) +
                               " its rounding to whole microjoules gives");
    } else {
        problems.push_back(head + "'s declared uncertainty is " + json_form(uncertainty) +
                           ", not a relative_ppm and a window_us of at least one");
    }
}

}  // namespace vop::wasmq
