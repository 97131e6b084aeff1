/*
 * Builds the account of one finished run as an ordered JSON object, so fields appear in the order
 * they are first assigned. The job supplies the program, the problem and, where present, the
 * exhaustive truths and kept hashes; the outcome supplies the state, energy and work. Comparisons
 * and checks come before the verdict because it draws on what they leave behind: reached,
 * declared_energy and first_failed. The helpers only format or test values and share no state.
 * Many of these fields are tested again by check_run in stored/answer.cpp, so the two must agree.
 */
#include "landscape/report/run_report.hpp"

#include <cmath>
#include <cstdio>

#include "core/double_text.hpp"
#include "landscape/member/listing.hpp"
#include "landscape/program/check_lines.hpp"
#include "landscape/program/number_text.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/report/price.hpp"
#include "landscape/texts.hpp"
#include "landscape/truth.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {

namespace report_detail {

using Json = nlohmann::ordered_json;

// JSON has no form for NaN or infinity, so such a value is written as null.
Json finite_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The passing count arrives as JSON so that a caller with no checks to count can hand in null.
Json truth_json(std::uint64_t arrangements, double lowest, std::uint64_t count, Json passing, const State& example) {
    Json out = Json::object();
    out["arrangements"] = arrangements;
    out["lowest"] = finite_or_null(lowest);
    out["at_lowest"] = count;
    out["at_lowest_passing"] = std::move(passing);
    out["example"] = state_text(example);
    return out;
}

// The verdict in run_report tests codes 1 and 2 as failures, so the numbers must keep the same
// meaning in both places.
const char* ending_word(std::uint8_t ending) {
    switch (ending) {
    case 0: return "came to rest";
    case 1: return "kept flipping between two states";
    case 2: return "ran out of sweeps";
    default: return "every sweep run";
    }
}

// Whatever is neither settle nor quench falls through to std::get, which throws if it is not a
// SampleMode. A new mode therefore needs its own branch here.
std::string mode_words(const RunMode& mode) {
    if (const auto* settle = std::get_if<SettleMode>(&mode))
        return "Deterministic (temperature 0): every variable starts at 0, then settles, for at most " +
               count_phrase(settle->sweeps, "sweep") + ".";
    if (const auto* quench = std::get_if<QuenchMode>(&mode))
        return "Deterministic (temperature 0): " + count_phrase(quench->restarts, "random start") + " of " +
               count_phrase(quench->steps, "sweep") + " each. The lowest energy found is kept.";
    const auto& sample = std::get<SampleMode>(mode);
    // This wording stands for any source other than "landscape" and "program".
    std::string why = "The request asks for that temperature.";
    if (sample.temperature_from == "landscape")
        why = "That temperature is the default: the square root of the mean couplings a variable has, and at least 1.";
    else if (sample.temperature_from == "program")
        why = "The program asks for that temperature.";
    return "Sampling (above temperature 0): " + count_phrase(sample.restarts, "random start") + " of " +
           count_phrase(sample.steps, "sweep") + " each, cooling from temperature " +
           temperature_text(sample.temperature) + " to 0. " + why +
           " The lowest energy found is kept. The randomness is classical, from a seeded generator.";
}

// True when the state is a fixed point: each cell already has the resting value that its local
// field and the cost give. The question is asked for every mode, so a sampling run states it too.
bool state_rests(const LandscapeProblem& problem, const State& s) {
    // The sizes are compared first so that s[i] stays inside the state.
    if (s.size() != problem.variables) return false;
    for (std::uint64_t i = 0; i < problem.variables; ++i)
        if (s[i] != resting_value(problem.local_field(i, s), problem.cost)) return false;
    return true;
}

}  // namespace report_detail

std::string temperature_text(double t) {
    // The largest double has 309 digits before the point, so even with a sign, the point and three
    // decimals the text fits.
    char text[400];
    std::snprintf(text, sizeof text, "%.3f", t);
    std::string out = text;
    // Text without a point, such as that of an infinity, is left alone. 2 is printed as "2.000",
    // cut to "2." and then to "2"; 0.0004 is printed as "0.000" and ends as "0".
    if (out.find('.') != std::string::npos) {
        while (!out.empty() && out.back() == '0') out.pop_back();
        if (!out.empty() && out.back() == '.') out.pop_back();
    }
    return out;
}

std::string state_hash(const State& state) {
    // An empty state returns this starting value unchanged.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::int8_t cell : state) {
        // The shift by one maps -1, 0 and 1 to the bytes 0, 1 and 2. The exclusive or must come
        // before the multiply, as FNV-1a has it, or stored hashes would no longer match in
        // check_run.
        h ^= static_cast<std::uint8_t>(cell + 1);
        h *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string plain_double(double value) { return double_plain_text(value); }

// Parts of the job that may be absent decide what is filled in: without a truth, a declaration or
// a meter the matching field is written as null, not left out, and check_run relies on finding
// some of those nulls.
nlohmann::ordered_json run_report(MemberHandle& member, const LandscapeJob& job, const RunMode& mode,
                                  std::uint64_t seed, const RunOutcome& outcome) {
    using namespace report_detail;
    const auto& program = job.program;
    const auto& model = program.model;
    const auto& d = program.directives;
    const bool settle = std::holds_alternative<SettleMode>(mode);
    const State& s = outcome.state;
    const std::string e_text = std::to_string(outcome.energy);

    Json report = Json::object();
    report["protocol"] = "vop.rodavar.landscape/1";
    std::string label = describe_capacity(member);
    if (outcome.meter)
        label += " Beside the priced figures is a reading of " + outcome.meter->scope.value_or("this run alone") + ".";
    report["label"] = label;
    // Quench runs on the sample kernel although it is deterministic; check_run expects the same
    // pairing of mode and kernel.
    report["member"] = kernel_entry_json(member, settle ? kSettleKernel : kSampleKernel);
    report["program_digest"] = job.hashes ? job.hashes->digest : hex_digest(blake3(program.source));
    report["title"] = optional_text(d.title);
    report["about"] = optional_text(d.about);
    report["item"] = optional_text(d.item);
    report["expect"] = d.expect ? Json(*d.expect == Expectation::works ? "works" : "fails") : Json(nullptr);
    report["variables"] = model.variables;
    std::uint64_t nonzero = 0;
    // A pair stands twice in the couplings, once from either side, so the count is halved below: 3
    // coupled pairs give 6 nonzero entries.
    for (std::int8_t c : model.couplings) nonzero += c != 0;
    report["pairs"] = nonzero / 2;
    // Written as text, because a reader that holds JSON numbers as doubles would round many seeds
    // above 2^53.
    report["seed"] = std::to_string(seed);
    report["mode"] = run_mode_name(mode);
    report["mode_words"] = mode_words(mode);
    if (const auto* sample = std::get_if<SampleMode>(&mode)) {
        report["temperature"] = finite_or_null(sample->temperature);
        report["temperature_from"] = sample->temperature_from;
        report["restarts"] = sample->restarts;
        report["sweeps"] = sample->steps;
    } else if (const auto* quench = std::get_if<QuenchMode>(&mode)) {
        report["temperature"] = 0.0;
        report["temperature_from"] = nullptr;
        report["restarts"] = quench->restarts;
        report["sweeps"] = quench->steps;
    } else {
        report["temperature"] = 0.0;
        report["temperature_from"] = nullptr;
        // A settle has one fixed start, and check_run accepts no other count for it.
        report["restarts"] = 1;
        report["sweeps"] = std::get<SettleMode>(mode).sweeps;
    }
    report["state"] = state_text(s);
    Json groups = Json::array();
    // Only values the program names become groups. If plus alone is named, the cells 1, 0, -1, 1
    // give one group with items 0 and 3, counted from 0.
    const std::pair<const std::optional<std::string>*, std::int8_t> named[] = {{&d.plus, 1}, {&d.minus, -1}, {&d.zero, 0}};
    for (const auto& [name, value] : named) {
        if (!*name) continue;
        Json items = Json::array();
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i] == value) items.push_back(i);
        groups.push_back({{"name", **name}, {"items", std::move(items)}});
    }
    report["groups"] = std::move(groups);
    report["energy"] = outcome.energy;

    std::optional<bool> reached;
    if (job.truth) {
        const auto& t = *job.truth;
        report["truth"] = truth_json(t.arrangements, t.lowest_energy, t.lowest_count,
                                     t.has_checks ? Json(t.lowest_passing) : Json(nullptr), t.lowest_state);
        // The integer energy is compared exactly, as a double, and check_run repeats the same
        // comparison on the stored numbers.
        reached = static_cast<double>(outcome.energy) == t.lowest_energy;
        report["reached"] = *reached;
    } else {
        report["truth"] = nullptr;
        report["reached"] = nullptr;
    }

    std::optional<double> declared_energy;
    if (program.declared) {
        declared_energy = weighted_energy_of_state(*program.declared, s);
        Json declared = Json::object();
        declared["energy"] = finite_or_null(*declared_energy);
        if (job.weighted_truth) {
            const auto& w = *job.weighted_truth;
            declared["truth"] = truth_json(w.arrangements, w.lowest_energy, w.lowest_count, nullptr, w.lowest_state);
            // Sums of fractional weights carry rounding, so a small margin stands in for equality.
            // The verdict below uses the same 1e-9; if the two differed, an answer could be marked
            // as reached and still fail on the weights.
            declared["reached"] = std::abs(*declared_energy - w.lowest_energy) <= 1e-9;
        } else {
            declared["truth"] = nullptr;
            declared["reached"] = nullptr;
        }
        Json quantised = Json::object();
        // A declaration without a recorded quantisation reports the default values.
        const Quantisation q = program.quantisation.value_or(Quantisation{});
        quantised["scale"] = finite_or_null(q.unit);
        quantised["declared"] = q.weights;
        quantised["kept"] = q.kept;
        quantised["dropped"] = q.dropped;
        quantised["relative_error"] = finite_or_null(q.relative_error);
        // The limit is strict: a relative error of exactly 0.35 does not fit, and neither does
        // NaN, since the comparison is then false.
        quantised["fits"] = q.relative_error < 0.35;
        declared["quantised"] = std::move(quantised);
        report["declared"] = std::move(declared);
    } else {
        report["declared"] = nullptr;
    }

    Json warnings = Json::array();
    for (const auto& lint : program.lints)
        warnings.push_back({{"code", lint.code}, {"line", lint.line ? Json(*lint.line) : Json(nullptr)}, {"text", lint.message}});
    report["warnings"] = std::move(warnings);

    Json checks = Json::array();
    std::optional<std::string> first_failed;
    for (const auto& line : d.checks) {
        auto result = evaluate_check_line(line, s);
        if (!result.passed) {
            // A failed match also states the planted state's energy in the model, which shows
            // whether the planted answer lies above or below the one found. It is added before the
            // message is kept, so the summary carries it as well.
            if (const auto* planted = std::get_if<MatchesCheck>(&line))
                result.message += " The planted answer has energy " +
                                  std::to_string(energy_of_state(model, planted->planted)) + ".";
            // Only the first failure reaches the summary; the others stay in the list of checks.
            if (!first_failed) first_failed = result.message;
        }
        checks.push_back({{"kind", result.kind}, {"passed", result.passed}, {"detail", result.message}});
    }
    report["checks"] = std::move(checks);

    // Adds the first failed check to a sentence, or leaves the sentence as it is when no check
    // failed. It must be used after the loop above, which fills first_failed.
    const auto with_f = [&first_failed](std::string sentence) {
        if (first_failed) sentence += " " + *first_failed;
        return sentence;
    };
    // The first branch that matches decides, so the order is the rule: a run that did not come to
    // rest, then the declared weights, then a landscape whose lowest states do not all pass, then
    // this answer's own checks. Only after those can the result be solved, missed or unchecked.
    std::string verdict;
    std::string summary;
    if (outcome.ending == 1) {
        verdict = "failed";
        summary = with_f("It never came to rest: the deterministic mode kept flipping between two states, so this "
                         "answer means nothing. Try a temperature above 0.");
    } else if (outcome.ending == 2) {
        verdict = "failed";
        summary = with_f("It ran out of sweeps before coming to rest.");
    } else if (job.weighted_truth && declared_energy &&
               std::abs(*declared_energy - job.weighted_truth->lowest_energy) > 1e-9) {
        // The weights outrank the signs kept from them: an answer may have the lowest energy on
        // the signs and still fail here.
        verdict = "failed";
        summary = with_f("It reached energy " + e_text + " on the signs its couplings could keep. On the weights as you "
                         "declared them, this answer has energy " + plain_double(*declared_energy) +
                         " and the lowest possible is " + plain_double(job.weighted_truth->lowest_energy) + ".");
    } else if (job.truth && job.truth->has_checks && job.truth->lowest_passing < job.truth->lowest_count) {
        // With k = 4 and p = 1 the text reads "4 arrangements share the lowest energy, and only 1
        // of them solves the problem". Since p is below k, k = 1 leaves only p = 0. The run fails
        // here even if its own answer passes, because the fault lies in the landscape.
        const std::uint64_t k = job.truth->lowest_count;
        const std::uint64_t p = job.truth->lowest_passing;
        const std::string p1 = k == 1 ? std::string("Only one arrangement has the lowest energy")
                                      : grouped_decimal(k) + " arrangements share the lowest energy";
        std::string p2;
        if (p == 0) p2 = k == 1 ? "and it does not solve the problem" : "and none of them solves the problem";
        else if (p == 1) p2 = "and only 1 of them solves the problem";
        else p2 = "and only " + grouped_decimal(p) + " of them solve the problem";
        std::string p3;
        // When a check failed, with_f adds its message instead, so the summary ends with one or
        // the other and not both.
        if (!first_failed)
            p3 = reached.value_or(false) ? " This run's answer is one of those that do, by luck of the draw."
                                         : " This run's answer passes the check, without the lowest energy.";
        verdict = "failed";
        summary = with_f(p1 + ", " + p2 + ": this landscape does not express the problem, whatever a run returns." + p3);
    } else if (first_failed) {
        verdict = "failed";
        // Without a truth, reached is empty and counts as false, so the summary makes no claim
        // about the lowest energy.
        summary = with_f(reached.value_or(false)
                             ? "It reached energy " + e_text + ", the lowest this landscape has, and that still does not solve the problem."
                             : "It reached energy " + e_text + ", and that does not solve the problem.");
    } else if (job.truth) {
        const auto& t = *job.truth;
        const std::string n_text = grouped_decimal(t.arrangements);
        // From here on no check has failed, so only the energy separates missed from solved.
        if (!reached.value_or(false)) {
            verdict = "missed";
            summary = "It reached energy " + e_text + ", and the lowest possible is " + plain_double(t.lowest_energy) +
                      ": all " + n_text + " arrangements were checked. This run missed it.";
        } else {
            verdict = "solved";
            summary = "It reached energy " + e_text + ". That is the lowest possible: all " + n_text +
                      " arrangements were checked, and " +
                      (t.lowest_count == 1 ? std::string("only this arrangement has it")
                                           : grouped_decimal(t.lowest_count) + " of them share it") + ".";
            bool all_zero = true;
            for (std::int8_t c : s) all_zero = all_zero && c == 0;
            if (all_zero) summary += " The answer leaves everything out, so it took no search to find.";
        }
    } else if (d.checks.empty()) {
        // With neither a truth nor a check there is nothing to judge the answer by.
        verdict = "unchecked";
        summary = "It reached energy " + e_text +
                  ". There are too many arrangements to check them all, so nothing here says whether that is the lowest.";
    } else {
        // The program's checks alone can earn this verdict, while reached stays null;
        // verdict_allowed accepts that pair.
        verdict = "solved";
        summary = "It reached energy " + e_text + ", and the answer passes the problem's own check. There are too many "
                  "arrangements to check them all, so nothing here says " + e_text + " is the lowest.";
    }
    report["verdict"] = verdict;
    report["summary"] = summary;

    Json work = Json::object();
    work["sweeps"] = outcome.sweeps;
    work["accumulates"] = outcome.accumulates;
    // One sweep counts one update a variable: 10 sweeps over 64 variables make 640.
    work["cell_updates"] = outcome.sweeps * model.variables;
    work["draws"] = outcome.draws;
    work["ended"] = ending_word(outcome.ending);
    work["rests"] = state_rests(job.problem, s);
    report["work"] = std::move(work);

    // Quench takes the deterministic rate here, although it shares the sample kernel.
    Json joules = priced_joules(outcome.accumulates, std::holds_alternative<SampleMode>(mode), outcome.sweeps);
    if (outcome.meter) {
        Json metered = Json::object();
        metered["joules_micro"] = outcome.meter->joules_micro;
        metered["window_us"] = outcome.meter->window_us;
        metered["class"] = outcome.meter->reading_class;
        metered["scope"] = optional_text(outcome.meter->scope);
        joules["metered"] = std::move(metered);
    } else {
        // The null is needed: check_run wants the field present even when no meter was read.
        joules["metered"] = nullptr;
    }
    report["joules"] = std::move(joules);
    report["state_hash"] = state_hash(s);
    // Both paths take the same seed, mode, state and energy; the kept hasher only saves hashing
    // the program text again.
    report["replay"] = job.hashes ? job.hashes->replay.digest(seed, mode, s, outcome.energy)
                                  : replay_digest(program.source, seed, mode, s, outcome.energy);
    return report;
}

}  // namespace vop::landscape
