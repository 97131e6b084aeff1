// Rule 36 on one energy record: the unmetered form, a reading, its provenance and uncertainty.
#include "job/wasmq/energy.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;

// The phrase handed to check_energy_figures becomes the subject of the texts, which is why each
// expected text below speaks of "the run's energy". The record is given as JSON text, so the cases
// can write odd shapes directly.
Texts energy_texts(const char* record) {
    Texts texts;
    vop::wasmq::check_energy_figures(Json::parse(record), "the run's energy", texts);
    return texts;
}

// Builds a metered record with a valid provenance, leaving the three numbers to the caller. The
// closing braces in the last piece end the uncertainty object and then the record.
std::string reading(std::uint64_t joules, std::uint64_t ppm, std::uint64_t window = 1000) {
    return R"({"joules_micro": )" + std::to_string(joules) + R"(, "energy_provenance": "HwShunt", "energy_uncertainty": )" +
           R"({"relative_ppm": )" + std::to_string(ppm) + R"(, "window_us": )" + std::to_string(window) + "}}";
}

TEST(WasmqEnergy, Records) {
    // The declared ppm times the microjoules must reach 288676. For 1000 microjoules, 289 gives
    // 289000 and passes, while 288 gives 288000 and does not.
    const std::string ok_289 = reading(1000, 289);
    const std::string low_288 = reading(1000, 288);
    // At one microjoule the bound is met exactly by 288676, and one ppm less falls short.
    const std::string one_uj = reading(1, 288676);
    const std::string one_uj_low = reading(1, 288675);
    // Zero microjoules gives two texts: the reading itself is refused, and no declared ppm can
    // lift a product with zero up to the bound.
    const std::string zero = reading(0, 1000000);
    const std::string no_window = reading(1000, 289, 0);
    // A record with `unmetered` must hold that member alone, with a string that is not empty;
    // adding joules_micro does not turn it into a reading. A value that is no object gets a single
    // text, while {} is taken for a reading and is told of its figure, provenance and uncertainty
    // in that order. An uncertainty of the wrong shape is not also measured against the bound. The
    // last case multiplies two values of 2^53 - 1, a product far past 64 bits, and must pass.
    const struct {
        std::string record;
        Texts want;
    } cases[] = {
        {R"({"unmetered": "the runner reads no energy meter; fuel is the profile's measure of work"})", {}},
        {R"({"unmetered": "x", "joules_micro": 1})",
         {"rule 36: the run's energy is unmetered and says {\"unmetered\":\"x\",\"joules_micro\":1}, where the unmetered "
          "form is exactly a reason"}},
        {R"({"unmetered": ""})",
         {"rule 36: the run's energy is unmetered and says {\"unmetered\":\"\"}, where the unmetered form is exactly a "
          "reason"}},
        {R"({"unmetered": 3})",
         {"rule 36: the run's energy is unmetered and says {\"unmetered\":3}, where the unmetered form is exactly a reason"}},
        {"5", {"rule 36: the run's energy is 5, not a figure"}},
        {"null", {"rule 36: the run's energy is null, not a figure"}},
        {ok_289, {}},
        {low_288,
         {"rule 36: the run's energy declares 288 ppm of 1000 microjoules, below the 288676 its rounding to whole "
          "microjoules gives"}},
        {one_uj, {}},
        {one_uj_low,
         {"rule 36: the run's energy declares 288675 ppm of 1 microjoules, below the 288676 its rounding to whole "
          "microjoules gives"}},
        {zero,
         {"rule 36: the run's energy reads 0 microjoules: a reading is at least one, and a run with none is unmetered, "
          "never zero",
          "rule 36: the run's energy declares 1000000 ppm of 0 microjoules, below the 288676 its rounding to whole "
          "microjoules gives"}},
        {no_window,
         {"rule 36: the run's energy's declared uncertainty is {\"relative_ppm\":289,\"window_us\":0}, not a relative_ppm "
          "and a window_us of at least one"}},
        {R"({"joules_micro": 1000, "energy_provenance": "hwshunt", "energy_uncertainty": 5})",
         {"rule 36: the run's energy's provenance is \"hwshunt\", not a reading's (CalibratedInstrument, OnChipCounter, "
          "HwShunt)",
          "rule 36: the run's energy's declared uncertainty is 5, not a relative_ppm and a window_us of at least one"}},
        {R"({"joules_micro": 1.5, "energy_provenance": "OnChipCounter",
             "energy_uncertainty": {"relative_ppm": 1000000, "window_us": 1}})",
         {"rule 36: the run's energy reads 1.5 microjoules: a reading is at least one, and a run with none is unmetered, "
          "never zero"}},
        {R"({})",
         {"rule 36: the run's energy reads null microjoules: a reading is at least one, and a run with none is unmetered, "
          "never zero",
          "rule 36: the run's energy's provenance is null, not a reading's (CalibratedInstrument, OnChipCounter, HwShunt)",
          "rule 36: the run's energy's declared uncertainty is null, not a relative_ppm and a window_us of at least one"}},
        {R"({"joules_micro": 9007199254740991, "energy_provenance": "CalibratedInstrument",
             "energy_uncertainty": {"relative_ppm": 9007199254740991, "window_us": 1}})",
         {}},
    };
    // The record doubles as the case's label on failure, since these cases have no names.
    for (const auto& c : cases) EXPECT_EQ(energy_texts(c.record.c_str()), c.want) << c.record;
}

}  // namespace
