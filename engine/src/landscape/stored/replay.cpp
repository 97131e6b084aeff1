/*
 * Rebuilds, from a stored request's program, what its stored answer claims, and records which
 * claims hold. check_landscape_job is the entry: a replay that comes with no leading problems has
 * its lines recomputed during the form walk, and every other answer goes through the form check
 * and then replay_landscape_job. Both paths start from record_head and leave "recomputed" null
 * unless the problem list is empty and the program reads again. A run is judged by its state's
 * energy and its plan; a replay adds a verdict over its lines.
 */
#include "landscape/stored/replay.hpp"

#include "landscape/job/record.hpp"
#include "landscape/problem.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/stored/answer.hpp"
#include "landscape/stored/json_reading.hpp"

namespace vop::landscape {

namespace stored_replay_detail {

// The verdict stays empty for a run, and recomputed_json uses that to leave out both "verdict" and
// "not_recomputed".
struct Recomputed {
    bool energy = true;
    bool plan = true;
    std::optional<bool> verdict;  // a replay's lines only
};

// The comparison is exact, after a JSON integer is read as a double, so 8 and 8.0 both match a
// wanted 8; a missing member or a number held as text does not.
bool number_is(const StoredJson* value, double wanted) {
    return value && value->is_number() && value->get<double>() == wanted;
}

// The plan's kernel is the one the answer's member names: settle for a settle, sample otherwise.
bool member_runs_plan(const StoredJson& result, const RunMode& plan) {
    const StoredJson* member = json_at(result, "member");
    const StoredJson* kernel = member ? json_at(*member, "kernel") : nullptr;
    const char* wanted = std::holds_alternative<SettleMode>(plan) ? kSettleKernel : kSampleKernel;
    return kernel && kernel->is_string() && kernel->get_ref<const std::string&>() == wanted;
}

// An empty answer means the state or the energy could not be read, so the record keeps null; a
// false flag means they were read and disagree.
std::optional<Recomputed> recompute_run(const StoredJson& result, const LandscapeProgram& program,
                                        const std::optional<RunMode>& plan) {
    const StoredJson* state_at = json_at(result, "state");
    const auto state = state_at ? parse_state_cells(*state_at) : std::nullopt;
    const StoredJson* energy = json_at(result, "energy");
    if (!state || !energy || !energy->is_number()) return std::nullopt;
    Recomputed r;
    // The size test comes first so that the energy is evaluated only for a state with one cell per
    // program variable. The match is exact, with no tolerance.
    r.energy = state->size() == program.model.variables &&
               static_cast<double>(energy_of_state(program.model, *state)) == energy->get<double>();
    // With no plan from the program, a run's plan counts as not holding.
    r.plan = plan && answer_matches_plan(result, *plan);
    return r;
}

std::optional<Recomputed> recompute_lines(std::string_view text, const StoredJson& result, const LandscapeProgram& program,
                                          const std::optional<RunMode>& plan, const ExhaustiveTruth* truth) {
    const auto problem = LandscapeProblem::from_model(program.model);
    const ReplayHasher hasher(program.source);
    ReplayLineRecompute r(problem, hasher, plan ? &*plan : nullptr, truth);
    State cells;
    Blake3 scratch;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A '\r' is dropped only before a '\n'; on a last line with no newline it stays part of
        // the field.
        if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;

        std::string_view field[7];
        std::size_t from = 0;
        int count = 0;
        for (;;) {
            const std::size_t space = line.find(' ', from);
            // Checked before the write, since an eighth field would run past the array. Two spaces
            // in a row give an empty field, which also counts towards the seven.
            if (count == 7) return std::nullopt;
            field[count++] = line.substr(from, space == std::string_view::npos ? std::string_view::npos : space - from);
            if (space == std::string_view::npos) break;
            from = space + 1;
        }
        if (count != 7 || !read_state_text(field[2], cells)) return std::nullopt;
        recompute_replay_line(r, scratch, unsigned_decimal(field[0], true), cells, field[3], field[4], field[6]);
        if (!r.readable) return std::nullopt;
    }
    // Without a plan the member's kernel is not compared and plan_holds alone decides.
    return Recomputed{r.energy, r.plan_holds && (!plan || member_runs_plan(result, *plan)), r.verdict};
}

}  // namespace stored_replay_detail

bool answer_matches_plan(const StoredJson& result, const RunMode& plan) {
    using stored_replay_detail::number_is;
    if (!result.is_object()) return false;
    const StoredJson* mode = json_at(result, "mode");
    if (!mode || !mode->is_string() || mode->get_ref<const std::string&>() != run_mode_name(plan)) return false;
    // Values a mode does not carry have fixed defaults the answer must still state: a quench of 8
    // restarts and 100 steps needs temperature 0, restarts 8 and sweeps 100, and a settle needs
    // temperature 0 and restarts 1.
    double temperature = 0.0, restarts = 1.0, sweeps = 0.0;
    if (const auto* sample = std::get_if<SampleMode>(&plan)) {
        temperature = sample->temperature;
        restarts = sample->restarts;
        sweeps = sample->steps;
    } else if (const auto* quench = std::get_if<QuenchMode>(&plan)) {
        restarts = quench->restarts;
        sweeps = quench->steps;
    } else {
        sweeps = std::get<SettleMode>(plan).sweeps;
    }
    return number_is(json_at(result, "temperature"), temperature) && number_is(json_at(result, "restarts"), restarts) &&
           number_is(json_at(result, "sweeps"), sweeps);
}

namespace stored_replay_detail {

// The record's members before "recomputed".
StoredJson record_head(const StoredJson& result, const std::vector<std::string>& problems) {
    const auto op = answer_operation(result);
    const StoredJson* member_at = json_at(result, "member");
    // A missing member becomes null, so the id lookup below finds nothing and the record's
    // "member" is written as null.
    const StoredJson member = member_at ? *member_at : StoredJson(nullptr);
    const bool single = op && (*op == "run" || *op == "replay");

    StoredJson record = StoredJson::object();
    record["op"] = op ? StoredJson(*op) : StoredJson(nullptr);
    const StoredJson* id = json_at(member, "id");
    record["member"] = id ? *id : StoredJson(nullptr);
    StoredJson parities = StoredJson::array();
    for (const auto& pair : member_kernel_parities(member, single)) {
        StoredJson entry = StoredJson::object();
        entry["kernel"] = pair.kernel;
        entry["parity"] = pair.parity;
        parities.push_back(std::move(entry));
    }
    record["parities"] = std::move(parities);
    record["problems"] = problems;
    // Null until a caller replaces it; it stays null for a sweep, a compare, or an answer with
    // problems.
    record["recomputed"] = nullptr;
    return record;
}

// The program read again and its plan; none when the program does not read or the request's
// temperature has no form (then nothing is recomputed).
struct ReplayGround {
    LandscapeProgram program;
    std::optional<RunMode> plan;
    std::optional<ExhaustiveTruth> truth;  // a replay's, when it has few enough arrangements to count
};

std::optional<ReplayGround> replay_ground(const StoredJson& request, bool replay) {
    const StoredJson* program_text = json_at(request, "program");
    if (!program_text || !program_text->is_string()) return std::nullopt;
    auto program = parse_landscape_program(program_text->get_ref<const std::string&>());
    if (!program) return std::nullopt;
    std::optional<double> temperature;
    // A null temperature counts as not given. One that is given but has no form ends here, since a
    // plan made without it would ignore what the request asked.
    if (const StoredJson* t = given(request, "temperature")) {
        temperature = temperature_of_form(*t);
        if (!temperature) return std::nullopt;
    }
    ReplayGround ground{std::move(program).value(), std::nullopt, std::nullopt};
    // A plan that cannot be made leaves the ground usable, so energies can still be recomputed.
    if (auto mode = job_run_mode(ground.program, temperature)) ground.plan = std::move(mode).value();
    // At the limit of 16 variables the count visits 3^16 = 43,046,721 states, so it is made once
    // here and shared by the lines.
    if (replay && ground.program.model.variables <= kMaxExhaustiveVariables)
        ground.truth = exhaustive_truth(ground.program.model, ground.program.directives.checks);
    return ground;
}

// A replay's line also holds its report's hash and its accumulates, which only the member's run
// gives: they are named as not recomputed.
StoredJson recomputed_json(const Recomputed& r) {
    StoredJson out{{"energy", r.energy}, {"plan", r.plan}};
    if (r.verdict) {
        out["verdict"] = *r.verdict;
        out["not_recomputed"] = StoredJson::array({"report_hash", "accumulates"});
    }
    return out;
}

}  // namespace stored_replay_detail

StoredJson replay_landscape_job(const StoredJson& request, const StoredJson& result,
                                const std::vector<std::string>& problems) {
    using namespace stored_replay_detail;
    StoredJson record = record_head(result, problems);
    const auto op = answer_operation(result);
    if (!problems.empty() || !op || (*op != "run" && *op != "replay")) return record;
    const auto ground = replay_ground(request, *op == "replay");
    if (!ground) return record;

    std::optional<Recomputed> recomputed;
    if (*op == "run") {
        recomputed = recompute_run(result, ground->program, ground->plan);
    } else if (const StoredJson* lines = json_at(result, "lines"); lines && lines->is_string()) {
        recomputed = recompute_lines(lines->get_ref<const std::string&>(), result, ground->program, ground->plan,
                                     ground->truth ? &*ground->truth : nullptr);
    }
    if (recomputed) record["recomputed"] = recomputed_json(*recomputed);
    return record;
}

LandscapeJobCheck check_landscape_job(const StoredJson& request, const StoredJson& result,
                                      std::vector<std::string> leading) {
    using namespace stored_replay_detail;
    LandscapeJobCheck check;
    check.problems = std::move(leading);
    const auto op = answer_operation(result);
    // Leading problems already rule out a recomputation, so such a replay takes the plain path and
    // its lines are not recomputed.
    if (!op || *op != "replay" || !check.problems.empty()) {
        for (auto& p : verify_landscape_result(request, result)) check.problems.push_back(std::move(p));
        check.record = replay_landscape_job(request, result, check.problems);
        return check;
    }
    // A replay: its lines are recomputed while their form is read.
    const auto ground = replay_ground(request, true);
    // Declared before lines so that they are destroyed after it: lines is built from them and from
    // pointers into ground.
    std::optional<LandscapeProblem> problem;
    std::optional<ReplayHasher> hasher;
    std::optional<ReplayLineRecompute> lines;
    if (ground) {
        problem = LandscapeProblem::from_model(ground->program.model);
        hasher.emplace(ground->program.source);
        lines.emplace(*problem, *hasher, ground->plan ? &*ground->plan : nullptr, ground->truth ? &*ground->truth : nullptr);
    }
    // Replacing the list loses nothing, since leading was empty to get here. Without a ground, the
    // lines get the form check alone.
    check.problems = verify_landscape_result(request, result, lines ? &*lines : nullptr);
    check.record = record_head(result, check.problems);
    if (check.problems.empty() && lines && lines->readable)
        check.record["recomputed"] = recomputed_json(
            {lines->energy, lines->plan_holds && (!ground->plan || member_runs_plan(result, *ground->plan)), lines->verdict});
    return check;
}

}  // namespace vop::landscape
