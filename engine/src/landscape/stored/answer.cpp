/*
 * Tests a stored answer against its request and the member's statement, adding a line of text to a
 * list for each rule that does not hold. landscape_answer_problems picks the path by operation: a
 * run goes to check_run, a replay to replay_lines_hold, and anything else is read as rows by
 * row_holds. Fields are looked up as pointers and tested for null and type before their values are
 * read. For a replay, the form of the lines decides the rule, while recomputed energies, verdicts
 * and digests are reported apart, through the flags of ReplayLineRecompute.
 */
#include "landscape/stored/answer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "landscape/job/record.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/report/run_report.hpp"
#include "landscape/stored/json_reading.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {

namespace stored_answer_detail {

// A null pointer or a value that is not a string counts as no match, so callers can pass a
// lookup's result straight in.
bool text_is(const StoredJson* value, std::string_view text) {
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

bool is_mode(const StoredJson* mode) { return text_is(mode, "settle") || text_is(mode, "quench") || text_is(mode, "sample"); }

bool is_verdict_text(std::string_view v) { return v == "solved" || v == "missed" || v == "failed" || v == "unchecked"; }

// Both limits are included. Callers read the number itself only after this has returned true.
bool whole_between(const StoredJson* value, double low, double high) {
    return value && is_whole_number(*value) && value->get<double>() >= low && value->get<double>() <= high;
}

// The energy as a signed 64-bit integer when its value, read as a double, is whole and in range.
std::optional<std::int64_t> energy_of_form(const StoredJson* value) {
    if (!value || !is_whole_number(*value)) return std::nullopt;
    const double e = value->get<double>();
    // The test must come before the cast, which is undefined for a double out of range. -2^63 is
    // allowed and 2^63 is not; the largest 64-bit integer rounds to 2^63 as a double, so it is
    // refused too.
    if (e < -9223372036854775808.0 || e >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(e);
}

// A lone minus fails, because nothing is left once it is removed. The length is not limited here;
// recompute_replay_line reads the energy as a number and marks it unreadable if that fails.
bool all_digits(std::string_view s, bool allow_minus) {
    if (allow_minus && !s.empty() && s.front() == '-') s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Goes on after a failed test, so one call lists every rule 10 problem it finds. Values read
// early, such as the mode, state and energy, are used again further down, and each later use is
// guarded by its own flag or optional.
void check_run(const StoredJson& request, const StoredJson& result, const StoredJson& member,
               std::vector<std::string>& out) {
    const auto record = [&out](const char* text) { out.emplace_back(text); };
    const StoredJson* program = json_at(request, "program");
    const bool has_program = program && program->is_string();
    // The order of the conditions matters: the program's text is read only once it is known to be
    // a string.
    if (!has_program || !text_is(json_at(result, "program_digest"), hex_digest(blake3(program->get_ref<const std::string&>()))))
        record("rule 10: the program's digest is not the request's program's");
    // A request without a seed means seed 1, so the result must then state "1".
    const auto first = request_first_seed(request);
    if (!first || !text_is(json_at(result, "seed"), std::to_string(*first))) record("rule 10: the seed is not the request's");

    const StoredJson* mode = json_at(result, "mode");
    const bool mode_ok = is_mode(mode);
    const std::string mode_name = mode_ok ? mode->get<std::string>() : std::string();
    // An unknown mode leaves the name empty and would select the sample kernel here; mode_ok in
    // the next test keeps that from passing.
    const std::string wanted_kernel = mode_name == "settle" ? kSettleKernel : kSampleKernel;
    if (!mode_ok || !text_is(json_at(member, "kernel"), wanted_kernel))
        record("rule 10: the mode is not one of the three, or not the one the kernel runs");
    const StoredJson* temperature = json_at(result, "temperature");
    const bool t_number = temperature && temperature->is_number();
    // The 0 is only a filler when the field is not a number, so tests that use t also look at
    // t_number.
    const double t = t_number ? temperature->get<double>() : 0.0;
    if (!t_number || !mode_ok || (mode_name == "sample" ? !(t > 0) : t != 0.0))
        record("rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run");
    // The value must be exactly equal, with no margin. A request that gives no temperature leaves
    // only the test above.
    if (const StoredJson* asked = given(request, "temperature")) {
        const auto value = temperature_of_form(*asked);
        if (!value || !t_number || *value != t) record("rule 10: the temperature is not the request's");
    }
    const StoredJson* restarts = json_at(result, "restarts");
    // The limits also make the casts to integers further down exact.
    const bool restarts_ok = whole_between(restarts, 1, 100000);
    if (!restarts_ok || (mode_name == "settle" && restarts->get<double>() != 1))
        record("rule 10: the restarts are not from 1 to 100,000, and 1 for a settle");
    const StoredJson* sweeps = json_at(result, "sweeps");
    const bool sweeps_ok = whole_between(sweeps, 1, 1000000);
    if (!sweeps_ok) record("rule 10: the sweeps are not from 1 to 1,000,000");

    const StoredJson* state_at = json_at(result, "state");
    const auto state = state_at ? parse_state_cells(*state_at) : std::nullopt;
    const StoredJson* variables = json_at(result, "variables");
    // The number of cells parsed must equal the stated variables: a state of 5 cells beside
    // variables 6 is recorded.
    if (!state || !variables || !variables->is_number() || variables->get<double>() != static_cast<double>(state->size()))
        record("rule 10: the state is not 1 to 4096 cells of +, - and 0, as many as the variables");
    const auto energy = energy_of_form(json_at(result, "energy"));
    if (!energy) record("rule 10: the energy is not a whole number of 64 bits");
    if (!state || !text_is(json_at(result, "state_hash"), state_hash(*state))) record("rule 10: the state's hash is not its state's");

    // This seed comes from the result, not the request, so the digest is tested against what the
    // answer itself states. Agreement with the request was tested above.
    const StoredJson* seed_text = json_at(result, "seed");
    const auto seed = seed_text && seed_text->is_string() ? unsigned_decimal(seed_text->get_ref<const std::string&>(), false)
                                                          : std::nullopt;
    // Starts false, so a part that is missing or malformed is recorded twice: once by its own test
    // and once as a digest that cannot be confirmed.
    bool digest_ok = false;
    if (seed && has_program && mode_ok && (mode_name != "sample" || t_number) && restarts_ok && sweeps_ok && state &&
        energy) {
        const ReplayHasher hasher(program->get_ref<const std::string&>());
        // For settle and quench the temperature passed here does not matter, since digest_parts
        // hashes it only for "sample".
        const std::string digest =
            hasher.digest_parts(*seed, mode_name, t, static_cast<std::uint64_t>(restarts->get<double>()),
                                static_cast<std::uint32_t>(sweeps->get<double>()), *state, *energy);
        digest_ok = text_is(json_at(result, "replay"), digest);
    }
    if (!digest_ok)
        record("rule 10: the replay digest is not the one the program, the plan, the state and the energy give");

    const StoredJson* joules = json_at(result, "joules");
    // A missing field gives a null pointer and fails, while a JSON null passes as a run without a
    // meter.
    const StoredJson* metered = joules ? json_at(*joules, "metered") : nullptr;
    if (!joules || !text_is(json_at(*joules, "kind"), "priced") || !metered ||
        !(metered->is_null() || meter_reading_of_form(*metered, {"joules_micro", "window_us"})))
        record("rule 10: the joules are not priced, with a meter's reading or null beside them");
    const StoredJson* verdict = json_at(result, "verdict");
    const bool verdict_ok = verdict && verdict->is_string() && is_verdict_text(verdict->get_ref<const std::string&>());
    if (!verdict_ok) record("rule 10: the verdict is not one of the four");
    const StoredJson* truth = json_at(result, "truth");
    const StoredJson* lowest = truth ? json_at(*truth, "lowest") : nullptr;
    if (!truth || !(truth->is_null() || (lowest && lowest->is_number())))
        record("rule 10: the truth is not null or an object with the lowest energy");

    const StoredJson* reached = json_at(result, "reached");
    // With a truth, reached must equal the comparison of the energy with the lowest. If it was
    // reached the verdict is solved or failed, if not, missed or failed; unchecked is refused.
    // With energy -12 and lowest -14, reached must be false and "solved" does not hold. Without a
    // truth, reached must be null and "missed" is refused.
    bool verdict_holds = true;
    if (truth && truth->is_object()) {
        const bool expected = energy && lowest && lowest->is_number() && static_cast<double>(*energy) == lowest->get<double>();
        if (!reached || !reached->is_boolean() || reached->get<bool>() != expected) {
            verdict_holds = false;
        } else if (!verdict_ok || text_is(verdict, "unchecked")) {
            verdict_holds = false;
        } else {
            verdict_holds = expected ? (text_is(verdict, "solved") || text_is(verdict, "failed"))
                                     : (text_is(verdict, "missed") || text_is(verdict, "failed"));
        }
    } else {
        verdict_holds = reached && reached->is_null() && !text_is(verdict, "missed");
    }
    if (!verdict_holds)
        record("rule 10: whether the lowest was reached, and the verdict, are not what the truth and the energy give");
}

// Walks the text once, without copying lines. Seven fields are wanted, parted by single spaces:
// the seed, 16 hex characters, the state, the energy, the verdict, a run of digits and 16 more hex
// characters. The return value speaks only of form and count; what recomputing finds goes into
// recompute, which may be null.
bool replay_lines_hold(const StoredJson& request, const StoredJson& result, ReplayLineRecompute* recompute) {
    const auto first = request_first_seed(request);
    const auto count = request_seed_count(request);
    const StoredJson* lines = json_at(result, "lines");
    if (!first || !count || !lines || !lines->is_string()) return false;
    std::string_view text = lines->get_ref<const std::string&>();
    // The closing newline is required and then removed, so that splitting does not yield an empty
    // line at the end.
    if (text.empty() || text.back() != '\n') return false;
    text.remove_suffix(1);
    std::uint64_t i = 0;
    // Cells in the first line's state. One character stands for one cell, so later lines use it as
    // the length of their state field.
    std::size_t cells = 0;
    State state;
    // Kept outside the loop, like the state, so that all lines share one of each.
    Blake3 scratch;
    char seed_text[24];
    std::size_t start = 0;
    for (;;) {
        // For the last line find returns npos, and the minimum turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Stops at the first line beyond the requested count, before any work is spent on it. Too
        // few lines are caught by the final return.
        if (i >= *count) return false;
        const std::string_view line = text.substr(start, end - start);
        // Fields of fixed length (the seed's text, the two hex fields, the state once the first
        // line gives its length) are taken where they must stand: none of their characters is a
        // space, so each holds exactly when the text there is of its form and a space follows.
        // The seed wraps past 2^64 - 1 as the engine's count does.
        const std::uint64_t seed = *first + i;
        // to_chars adds no closing zero, so the length comes from the pointer it returns. The
        // largest seed has 20 digits and fits the buffer.
        const auto seed_length = static_cast<std::size_t>(std::to_chars(seed_text, seed_text + sizeof seed_text, seed).ptr - seed_text);
        // The size test comes first so that each index after it lies inside the line. For seed 7
        // the length is 1: a space at 1, hex from 2 to 17, a space at 18, and the state from 19.
        if (line.size() <= seed_length + 17 || line.compare(0, seed_length, seed_text, seed_length) != 0 ||
            line[seed_length] != ' ' || !is_hex16(line.substr(seed_length + 1, 16)) || line[seed_length + 17] != ' ')
            return false;
        std::size_t from = seed_length + 18;
        std::string_view state_field;
        // The first line finds its state by the next space; the others must have a space exactly
        // where a state of that length ends.
        if (i == 0) {
            const std::size_t space = line.find(' ', from);
            if (space == std::string_view::npos) return false;
            state_field = line.substr(from, space - from);
        } else {
            if (line.size() <= from + cells || line[from + cells] != ' ') return false;
            state_field = line.substr(from, cells);
        }
        if (!read_state_text(state_field, state)) return false;
        if (i == 0) cells = state.size();
        // Steps over the state and the space after it.
        from += state_field.size() + 1;
        std::string_view field[3];
        // Each of these three fields must end in a space, so a line with too few fields fails
        // here.
        for (auto& f : field) {
            const std::size_t space = line.find(' ', from);
            if (space == std::string_view::npos) return false;
            f = line.substr(from, space - from);
            from = space + 1;
        }
        // The rest of the line is one field, so extra text after the digest makes it fail the hex
        // test.
        const std::string_view digest_field = line.substr(from);
        if (!is_hex16(digest_field)) return false;
        if (!all_digits(field[0], true) || !is_verdict_text(field[1]) || !all_digits(field[2], false)) return false;
        // Runs only after the whole line has passed its form tests. Once an energy cannot be read,
        // recomputing stops for good, but the form of the remaining lines is still tested.
        if (recompute) {
            recompute_replay_line(*recompute, scratch, seed, state, field[0], field[1], digest_field);
            if (!recompute->readable) recompute = nullptr;
        }
        ++i;
        if (end == text.size()) break;
        start = end + 1;
    }
    return i == *count;
}

// Comparison rows and other rows follow different rules. A classical row must have a null parity,
// and any other comparison row must state the parity the member gives for the sample kernel.
// Outside a comparison, kernel and parity must occur together in one of the member's pairs, not
// each in a different pair.
bool row_holds(const StoredJson& row, bool comparison, const std::vector<KernelParity>& pairs) {
    if (comparison) {
        const StoredJson* classical = json_at(row, "classical");
        const StoredJson* parity = json_at(row, "parity");
        if (!classical || !classical->is_boolean() || pairs.empty()) return false;
        if (classical->get<bool>()) return parity && parity->is_null();
        const auto sample = std::find_if(pairs.begin(), pairs.end(), [](const KernelParity& p) { return p.kernel == kSampleKernel; });
        return sample != pairs.end() && text_is(parity, sample->parity);
    }
    const StoredJson* kernel = json_at(row, "kernel");
    const StoredJson* parity = json_at(row, "parity");
    const StoredJson* mode = json_at(row, "mode");
    if (!kernel || !kernel->is_string() || !parity || !parity->is_string() || !is_mode(mode)) return false;
    const bool stated = std::any_of(pairs.begin(), pairs.end(), [&](const KernelParity& p) {
        return p.kernel == kernel->get_ref<const std::string&>() && p.parity == parity->get_ref<const std::string&>();
    });
    // The equality of two booleans ties the settle mode and the settle kernel both ways: quench on
    // the settle kernel fails, and so does settle on another kernel.
    return stated && (text_is(mode, "settle") == (kernel->get_ref<const std::string&>() == kSettleKernel));
}

}  // namespace stored_answer_detail

// The same rule as in check_run, applied to one replay line. A null truth means no exhaustive
// result, so "missed" cannot be known. "failed" is allowed either way, since a check can fail at
// the lowest energy.
bool verdict_allowed(std::string_view verdict, const ExhaustiveTruth* truth, std::int64_t energy) {
    if (!truth) return stored_answer_detail::is_verdict_text(verdict) && verdict != "missed";
    const bool reached = static_cast<double>(energy) == truth->lowest_energy;
    return verdict == "failed" || verdict == (reached ? "solved" : "missed");
}

// Flags are only ever lowered here, so one bad line marks the whole set. An energy that cannot be
// read or does not match ends the work on that line, because the verdict and the digest both
// depend on it.
void recompute_replay_line(ReplayLineRecompute& r, Blake3& scratch, std::optional<std::uint64_t> seed, const State& cells,
                           std::string_view energy_text, std::string_view verdict_text, std::string_view digest_text) {
    const auto energy = signed_decimal(energy_text);
    if (!energy) {
        r.readable = false;
        return;
    }
    // The size is compared before the energy is computed, so a state of the wrong length is
    // counted as a wrong energy.
    if (cells.size() != r.problem.variables || r.problem.energy(cells) != *energy) {
        r.energy = false;
        return;
    }
    if (!verdict_allowed(verdict_text, r.truth, *energy)) r.verdict = false;
    // Without a seed or a plan the digest cannot be recomputed, and plan_holds is left as it was.
    // The line's text is compared with the first 8 bytes of the digest only.
    if (seed && r.plan && !digest_prefix_is(r.hasher.digest_bytes(scratch, *seed, *r.plan, cells, *energy), digest_text))
        r.plan_holds = false;
}

// A request that gives no seed starts at 1. Both the run and the replay tests take their first
// seed from here.
std::optional<std::uint64_t> request_first_seed(const StoredJson& request) {
    const StoredJson* seed = given(request, "seed");
    if (!seed) return 1;
    return seed_of_form(*seed);
}

// A request that gives no count means 20 seeds. A value that is not whole or lies outside 1 to
// 100,000 gives nothing, and the callers treat that as a failure.
std::optional<std::uint64_t> request_seed_count(const StoredJson& request) {
    const StoredJson* seeds = given(request, "seeds");
    if (!seeds) return 20;
    if (!is_whole_number(*seeds) || seeds->get<double>() < 1 || seeds->get<double>() > 100000) return std::nullopt;
    return static_cast<std::uint64_t>(seeds->get<double>());
}

// Appends to the list and leaves what is already in it. That matters for a replay, where an entry
// from an earlier test also turns off recomputing.
void landscape_answer_problems(const StoredJson& request, const StoredJson& result, const std::string& op,
                               const StoredJson& member, const std::vector<KernelParity>& pairs,
                               std::vector<std::string>& out, ReplayLineRecompute* lines) {
    using namespace stored_answer_detail;
    if (op == "run") {
        check_run(request, result, member, out);
    } else if (op == "replay") {
        const auto count = request_seed_count(request);
        const StoredJson* seeds = json_at(result, "seeds");
        if (!count || !seeds || !seeds->is_number() || seeds->get<double>() != static_cast<double>(*count))
            out.emplace_back("rule 11: the seeds are not the request's");
        // Recomputing lines whose document already fails would be work thrown away.
        if (!replay_lines_hold(request, result, out.empty() ? lines : nullptr))
            out.emplace_back("rule 11: the lines are not one a seed, each of its seven fields");
    } else {
        // Any operation other than "run" and "replay" arrives here, and only "compare" uses the
        // comparison form of a row and needs a target.
        const bool comparison = op == "compare";
        const StoredJson* rows = json_at(result, "rows");
        const bool rows_ok = rows && rows->is_array() && !rows->empty() &&
                             std::all_of(rows->begin(), rows->end(), [](const StoredJson& r) { return r.is_object(); });
        if (!rows_ok) out.emplace_back("rule 12: the rows are not a non-empty list of objects");
        // Rows that are not a proper list add this problem as well as the one above, and the short
        // circuit keeps such rows from being read.
        if (!rows_ok || !std::all_of(rows->begin(), rows->end(),
                                     [&](const StoredJson& r) { return row_holds(r, comparison, pairs); }))
            out.emplace_back("rule 12: a row names a kernel, a parity or a mode the member does not state");
        if (comparison) {
            const StoredJson* target = json_at(result, "target");
            if (!target || !is_whole_number(*target)) out.emplace_back("rule 12: the comparison's target is not a whole number");
        }
    }
}

}  // namespace vop::landscape
