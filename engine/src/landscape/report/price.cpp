/*
 * Turns counts of work into an energy price held as JSON, taking no measurement of the run itself.
 * Each figure is a count times a fixed rate in picojoules, given both as a number and inside a
 * sentence that can be shown alone. The sampling flag picks the rate together with its texts, so
 * these must change together. The caller run_report adds the meter's reading, or null, to the
 * object returned.
 */
#include "landscape/report/price.hpp"

#include "landscape/program/number_text.hpp"
#include "landscape/texts.hpp"

namespace vop::landscape {

// Zero takes the plural too: 0 gives "0 sweeps" and 1500 gives "1,500 sweeps". Only an s is added,
// so the word must form its plural that way.
std::string count_phrase(std::uint64_t n, const std::string& word) {
    if (n == 1) return "1 " + word;
    return grouped_decimal(n) + " " + word + "s";
}

nlohmann::ordered_json priced_joules(std::uint64_t accumulates, bool sampling, std::uint64_t sweeps) {
    const double rate = sampling ? 0.41 : 0.16;
    const char* rate_text = sampling ? "0.41" : "0.16";
    const char* source =
        sampling ? "Sampling rate: measured on one FPGA board, as the deterministic rate plus about 0.25 pJ for the "
                   "sampler, from paired readings at one temperature, 0.25. That design updates all its cells at once, "
                   "and this run updates them one by one."
                 : "Deterministic rate: measured on one FPGA board, on a dense 64-cell test design at 100 MHz, as the "
                   "slope of power against clock speed. A second method on the same board agrees. No other board has "
                   "repeated it.";
    const char* reference = sampling
                                ? "It is a reference point, not a model of any processor, and it has no term for sampling."
                                : "It is a reference point, not a model of any processor.";
    // A double holds counts exactly up to 2^53, and larger ones may be rounded. At the
    // deterministic rate 1,000 accumulates price at 160 pJ.
    const double count = static_cast<double>(accumulates);
    const double pj = count * rate;
    const double add_pj = count * 0.03;
    // 3.1 W over 100,000,000 clocks a second is 3.1e-8 J a clock, and 1e12 turns joules into
    // picojoules. With one clock a sweep as the least, 10 sweeps come to 310,000 pJ.
    const double left_pj = (static_cast<double>(sweeps) * 3.1e-8) * 1e12;

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = "priced";
    out["class"] = "ModelBased";
    out["describes"] = "the work on one FPGA board, not the machine that ran this job";
    out["line"] = "Priced, not read from a meter: " + count_phrase(accumulates, "accumulate") + " × about " +
                  rate_text + " pJ = about " + energy_text(pj) + ".";
    out["rate_pj_per_accumulate"] = rate;
    out["rate_source"] = source;
    out["pj"] = pj;
    nlohmann::ordered_json add = nlohmann::ordered_json::object();
    add["class"] = "Estimator";
    add["rate_pj_per_accumulate"] = 0.03;
    add["source"] = "a published 2014 figure for the energy of one 8-bit integer add in 45 nm logic";
    add["pj"] = add_pj;
    add["line"] = "For scale: a published 2014 figure for one 8-bit integer add, about 0.03 pJ, puts this count at "
                  "about " + energy_text(add_pj) + ". " + reference;
    out["published_add"] = std::move(add);
    nlohmann::ordered_json left = nlohmann::ordered_json::object();
    left["board_watts"] = 3.1;
    left["board_hz"] = 100000000.0;
    left["clocks_at_least"] = sweeps;
    left["pj"] = left_pj;
    left["line"] = "Small jobs price low. These rates count only the work: that board also draws about 3.1 W at every "
                   "clock. This run's " + count_phrase(sweeps, "sweep") + " need at least " + grouped_decimal(sweeps) +
                   " clocks, which is about " + energy_text(left_pj) + " of board power that the line above leaves out.";
    out["left_out"] = std::move(left);
    return out;
}

}  // namespace vop::landscape
