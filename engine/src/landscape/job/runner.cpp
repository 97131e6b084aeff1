/*
 * Answers one landscape request: it returns the built-in examples, or parses a program, prices the
 * job and runs it on a member. The planned runs are gathered in one list, which feeds the work
 * estimate, the distinct sweeps and schedules, and the kernel names checked against the member's
 * grades. The limits and the caller's guard come before the sparse problem and the exhaustive
 * truths are built, so a refused job costs little. A failure that comes with a fresh demotion of
 * the member leads to one more try on a CPU reference member.
 */
#include "landscape/job/runner.hpp"

#include <algorithm>
#include <limits>

#include "json/json_write.hpp"
#include "landscape/job/record.hpp"
#include "landscape/job/run.hpp"
#include "landscape/program/examples.hpp"
#include "landscape/program/directives.hpp"
#include "landscape/program/number_text.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/program/run_mode.hpp"
#include "landscape/truth.hpp"

namespace vop::landscape {

using Json = nlohmann::ordered_json;

namespace runner_detail {

constexpr const char* kProtocol = "vop.rodavar.landscape/1";
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Both helpers stop at the largest 64-bit value, so an oversized estimate stays above its limit
// and cannot wrap round to a small number. For 2^40 times 2^40, the quotient kTop / a is 2^24 - 1,
// which is below b, so the result is kTop.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > kTop - b ? kTop : a + b; }
std::uint64_t mul(std::uint64_t a, std::uint64_t b) { return a != 0 && b > kTop / a ? kTop : a * b; }

ProgramError refusal(std::string message) { return ProgramError{std::nullopt, std::move(message)}; }

// An explicit null counts as absent, so it takes the same default as a missing field.
const Json* member_of(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) return nullptr;
    return &*it;
}

// The text after the first line that begins with `prefix`, trimmed; or null.
Json directive_text(const std::string& program, const std::string& prefix) {
    // A missing directive gives null, while one followed only by blanks gives an empty string.
    std::size_t start = 0;
    while (start <= program.size()) {
        auto end = program.find('\n', start);
        if (end == std::string::npos) end = program.size();
        const std::string_view line(program.data() + start, end - start);
        if (line.starts_with(prefix)) {
            const auto rest = line.substr(prefix.size());
            const auto first = rest.find_first_not_of(" \t\r\n");
            if (first == std::string_view::npos) return "";
            const auto last = rest.find_last_not_of(" \t\r\n");
            return std::string(rest.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return nullptr;
}

// Digits are required on both sides of a dot, so "12" and "0.5" pass while ".5", "5.", "-1" and
// "1e3" do not. A second dot falls into the tail and fails the digit test there.
bool is_decimal_text(const std::string& text) {
    if (text.empty() || text.size() > 40) return false;
    const auto dot = text.find('.');
    const auto digits = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string::npos) return digits(text);
    return digits(std::string_view(text).substr(0, dot)) && digits(std::string_view(text).substr(dot + 1));
}

// A number, or a decimal text; nothing when the value is neither.
std::optional<double> temperature_value(const Json& value) {
    if (value.is_number()) return value.get<double>();
    // The text has at most 40 characters and begins with a digit, so std::stod finds a number well
    // within the range of a double.
    if (value.is_string() && is_decimal_text(value.get<std::string>())) return std::stod(value.get<std::string>());
    return std::nullopt;
}

std::optional<std::uint64_t> seed_value(const Json* value) {
    if (!value) return 1;
    // is_number_integer is also true for unsigned values, so they are taken first; the branch
    // after it sees signed ones and turns negatives away.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        if (value->get<std::int64_t>() < 0) return std::nullopt;
        return value->get<std::uint64_t>();
    }
    if (value->is_string()) {
        const std::string text = value->get<std::string>();
        // Twenty digits are enough for the largest 64-bit value, 18446744073709551615. The text
        // form lets a client that holds numbers as doubles send a large seed without rounding it.
        if (text.empty() || text.size() > 20) return std::nullopt;
        return read_index(text);
    }
    return std::nullopt;
}

ValueOr<std::uint32_t, ProgramError> seed_count(const Json& request) {
    const Json* value = member_of(request, "seeds");
    if (!value) return std::uint32_t{20};
    if (!value->is_number_integer()) return refusal("The number of seeds must be a whole number.");
    // The value is compared in the type it is stored in, so nothing is converted before the range
    // is known, and the narrowing to 32 bits below cannot lose anything. A float such as 20.0 has
    // already been refused.
    if (value->is_number_unsigned() ? value->get<std::uint64_t>() > 100000 || value->get<std::uint64_t>() < 1
                                    : value->get<std::int64_t>() < 1 || value->get<std::int64_t>() > 100000)
        return refusal("The number of seeds must be between 1 and 100,000.");
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

// One planned mode and the number of times its cost is counted, which for a comparison is more
// than the job's seed count.
struct JobRun {
    RunMode mode;
    std::uint64_t seeds = 1;
};

// The bytes of the texts every run report carries whole: the warnings of the program's lints,
// the title, about and item lines and the group names. Each is written as text, hashed and, for
// a run, kept in the answer, so a replay pays them once a seed.
std::uint64_t report_text_bytes(const LandscapeProgram& program) {
    // Each lint and each directive text that is present adds its length plus a fixed allowance;
    // texts that are not set add nothing.
    std::uint64_t bytes = 0;
    for (const auto& lint : program.lints) bytes = add(bytes, lint.message.size() + lint.code.size() + 48);
    const auto& d = program.directives;
    for (const auto* text : {&d.title, &d.about, &d.item, &d.plus, &d.minus, &d.zero})
        if (*text) bytes = add(bytes, (*text)->size() + 16);
    return bytes;
}

// Building, writing and hashing one byte of a report's texts costs about what four kernel
// operations cost (measured on a replay of 20,000 lints beside one of a 40-cell ring), counted
// twice over; the answer and its texts hold about eight bytes for each.
constexpr std::uint64_t kReportByteWork = 8;
constexpr std::uint64_t kReportByteMemory = 8;

// The run reports an operation writes: one for a run, one a seed for a replay, none for the rows.
std::uint64_t reports_written(const std::string& op, std::uint64_t seeds) {
    return op == "run" ? 1 : op == "replay" ? seeds : 0;
}

std::uint64_t work_estimate(const LandscapeProgram& program, const std::vector<JobRun>& runs) {
    const auto& model = program.model;
    const std::uint64_t n = model.variables;
    std::uint64_t nonzero = 0;
    for (std::int8_t c : model.couplings) nonzero += c != 0;
    const std::uint64_t d = nonzero - (nonzero % 2);
    // c is the cost of testing one arrangement against all the checks; a permutation check of side
    // 4 adds 16.
    std::uint64_t c = 0;
    for (const auto& line : program.directives.checks) {
        if (const auto* p = std::get_if<PermutationCheck>(&line)) c = add(c, mul(p->side, p->side));
        else if (const auto* x = std::get_if<DifferentCheck>(&line)) c = add(c, x->pairs.size());
        else if (const auto* b = std::get_if<BalanceCheck>(&line)) c = add(c, b->numbers.size());
        else c = add(c, std::get<MatchesCheck>(line).planted.size());
    }
    const bool weighted = program.declared.has_value();
    const std::uint64_t n2 = mul(n, n);
    std::uint64_t w = n2;
    // Small programs are also charged for the exhaustive truth: 3^n arrangements, each costing n +
    // c + 1. With n = 16 and no checks that is 43,046,721 times 17 plus 256, or 731,794,513;
    // declared weights add another 11,019,960,576.
    if (n <= 16) {
        std::uint64_t three = 1;
        for (std::uint64_t k = 0; k < n; ++k) three = mul(three, 3);
        w = add(n2, mul(three, add(add(n, c), 1)));
        if (weighted) w = add(w, mul(three, n2));
    }
    // This repeats the base that seed_batch_size starts from, before its division by restarts, and
    // the two should change together.
    const std::uint64_t b = n > (std::uint64_t{1} << 20) ? 1 : std::min<std::uint64_t>(4096, (std::uint64_t{1} << 20) / std::max<std::uint64_t>(n, 1));
    for (const auto& run : runs) {
        const std::uint64_t u = d + n;
        std::uint64_t x1 = u, x2 = 0, x3 = 0;
        if (const auto* settle = std::get_if<SettleMode>(&run.mode)) {
            x2 = mul(u, settle->sweeps);
        } else {
            std::uint64_t restarts = 0, steps = 0;
            if (const auto* q = std::get_if<QuenchMode>(&run.mode)) restarts = q->restarts, steps = q->steps;
            if (const auto* s = std::get_if<SampleMode>(&run.mode)) restarts = s->restarts, steps = s->steps;
            x1 = mul(u, restarts);
            x2 = mul(mul(u, restarts), steps);
            // Only sampling pays this term, once a step for each group of b restarts, rounded up.
            // With n = 1,000, b is 1,048, so 2,000 restarts count as 2 groups.
            if (std::holds_alternative<SampleMode>(run.mode))
                x3 = mul(mul(add(mul(2, d), n), steps), (restarts + b - 1) / b);
        }
        // The cost of one seed. A settle with d = 8, n = 4, 10 sweeps and no checks or weights
        // gives 120 + 12 + 16 = 148; declared weights count the n * n part twice.
        const std::uint64_t per = add(add(add(add(x2, x3), x1), mul(weighted ? 2 : 1, n2)), c);
        w = add(w, mul(run.seeds, per));
    }
    return w;
}

std::uint64_t memory_estimate(const LandscapeProgram& program, const std::string& op, std::uint32_t seeds) {
    const std::uint64_t n = program.model.variables;
    std::uint64_t nonzero = 0;
    for (std::int8_t c : program.model.couplings) nonzero += c != 0;
    const std::uint64_t n2 = mul(n, n);
    // The n * n term dominates large programs: at 16,384 cells it alone equals the 268,435,456
    // byte limit, so the remaining terms push such a job over. At 1,000 cells without couplings,
    // weights or texts the sum is 4,487,872 plus the source.
    std::uint64_t m = add(program.source.size(), n2);
    if (program.declared) m = add(m, mul(8, n2));
    m = add(m, mul(80, n));
    m = add(m, mul(96, nonzero / 2));
    m = add(m, 3407872);
    if (op == "replay") m = add(m, mul(256, seeds));
    // The reader's lints and directive texts, and the report that carries them once (a replay's
    // one at a time).
    const std::uint64_t texts = report_text_bytes(program);
    // Texts are charged once even for a replay, since its reports are built one at a time; a sweep
    // or comparison writes no run report and pays the lower factor.
    m = add(m, mul(reports_written(op, seeds) > 0 ? kReportByteMemory : 2, texts));
    return m;
}

const char* kernel_name(const RunMode& mode) {
    return std::holds_alternative<SettleMode>(mode) ? kSettleKernel : kSampleKernel;
}

}  // namespace runner_detail

Json examples_document() {
    using runner_detail::directive_text;
    Json list = Json::array();
    for (const auto& example : landscape_examples()) {
        Json entry = Json::object();
        entry["name"] = example.name;
        entry["title"] = directive_text(example.program, "#! title ");
        entry["about"] = directive_text(example.program, "#! about ");
        entry["expect"] = directive_text(example.program, "#! expect ");
        entry["program"] = example.program;
        list.push_back(std::move(entry));
    }
    Json document = Json::object();
    document["protocol"] = runner_detail::kProtocol;
    document["examples"] = std::move(list);
    return document;
}

ValueOr<Json, ProgramError> run_landscape_job(MemberHandle& member, const std::string& op, const Json& request,
                                              std::function<bool()> cancelled, const LandscapeRequestGuard& guard) {
    using namespace runner_detail;
    // The protocol may be left out, but once the field is there it must match exactly; even an
    // explicit null is refused.
    if (request.is_object() && request.contains("protocol")) {
        const Json& protocol = request["protocol"];
        if (!protocol.is_string() || protocol.get<std::string>() != kProtocol)
            return refusal("This reads vop.rodavar.landscape/1, not " + quoted_json_value(protocol) + ".");
    }
    if (op != "run" && op != "replay" && op != "sweep" && op != "compare" && op != "examples")
        return refusal("`" + op + "` is not an operation here: run, sweep, compare, replay and examples are.");
    // The examples need neither a program nor the member, so they are answered before either is
    // looked at.
    if (op == "examples") return examples_document();
    const Json* program_text = member_of(request, "program");
    if (!program_text || !program_text->is_string()) return refusal("A job gives its program as text, under `program`.");
    Parity parity = Parity::bit_exact;
    if (const Json* p = member_of(request, "parity")) {
        if (*p == "statistical") parity = Parity::statistical;
        else if (*p != "bit-exact")
            return refusal("A job's `parity` is `bit-exact`, the default, or `statistical`, which also takes a kernel "
                           "graded statistical.");
    }
    auto read = parse_landscape_program(program_text->get<std::string>());
    if (!read) return read.error();
    LandscapeJob job;
    job.program = std::move(read).value();
    job.operation = op;
    job.parity = parity;
    const auto seed = seed_value(member_of(request, "seed"));
    if (!seed) return refusal("A seed must be a whole number, 0 or above, of at most 20 digits.");
    job.seed = *seed;
    if (const Json* t = member_of(request, "temperature")) {
        const auto value = temperature_value(*t);
        if (!value) return refusal("A temperature is a number, or a decimal like \"0.5\" in a string.");
        job.temperature = *value;
    }

    std::vector<JobRun> runs;
    std::uint32_t count = 1;
    if (op == "run" || op == "replay") {
        if (op == "replay") {
            auto seeds = seed_count(request);
            if (!seeds) return seeds.error();
            count = *seeds;
        }
        // run_on_member derives the mode again with the same call and arguments. The two must stay
        // alike, or the job would be priced for one mode and run in another.
        auto mode = job_run_mode(job.program, job.temperature);
        if (!mode) return refusal(mode.error());
        runs.push_back({*mode, count});
    } else if (op == "sweep") {
        if (const Json* list = member_of(request, "temperatures")) {
            if (!list->is_array()) return refusal("`temperatures` is a list of numbers.");
            for (const auto& entry : *list) {
                const auto value = temperature_value(entry);
                if (!value) return refusal("`temperatures` is a list of numbers.");
                job.temperatures.push_back(*value);
            }
            // The bounds apply to a list the caller gave; the default list is not tested against
            // them here.
            if (job.temperatures.empty() || job.temperatures.size() > 64)
                return refusal("A sweep takes between 1 and 64 temperatures.");
        } else {
            job.temperatures = default_sweep_temperatures(job.program.model);
        }
        auto seeds = seed_count(request);
        if (!seeds) return seeds.error();
        count = *seeds;
        // Each point brings its own mode and seed count, so the points are priced separately and
        // not as one mode times the job's seeds.
        auto points = sweep_points(job.program, job.temperatures, count);
        if (!points) return refusal(points.error());
        for (const auto& point : *points) runs.push_back({point.mode, point.seeds});
    } else {
        auto seeds = seed_count(request);
        if (!seeds) return seeds.error();
        count = *seeds;
        auto mode = plan_run_mode(job.program, job.temperature);
        if (!mode) return refusal(mode.error());
        // A comparison is priced as five runs a seed, so 100,000 seeds count as 500,000 runs,
        // while job.seeds keeps the number asked for.
        runs.push_back({*mode, mul(5, count)});
    }
    job.seeds = count;

    // Report texts are added apart from the kernel work. A replay of 1,000 seeds with 500 bytes of
    // texts adds 1,000 * 500 * 8 = 4,000,000 operations. An estimate exactly at the limit still
    // passes.
    job.work = add(work_estimate(job.program, runs),
                   mul(mul(reports_written(op, count), report_text_bytes(job.program)), kReportByteWork));
    if (job.work > kMaxJobWork)
        return refusal("This job could take up to " + grouped_decimal(job.work) +
                       " operations, counting every arrangement checked and every run, and the limit is "
                       "20,000,000,000. Lower `restarts` or `steps`, or ask for fewer seeds.");
    job.memory = memory_estimate(job.program, op, count);
    if (job.memory > kMaxJobMemory)
        return refusal("This job could hold up to " + grouped_decimal(job.memory) +
                       " bytes, and this host allows 268,435,456.");

    for (const auto& run : runs) {
        if (const auto* settle = std::get_if<SettleMode>(&run.mode)) {
            if (std::find(job.settle_sweeps.begin(), job.settle_sweeps.end(), settle->sweeps) == job.settle_sweeps.end())
                job.settle_sweeps.push_back(settle->sweeps);
        } else {
            add_distinct_schedule(job.schedules, temperature_schedule(run.mode));
        }
        // A comparison also needs a schedule of zeros as long as the sampling one. This requires
        // plan_run_mode to have given a SampleMode, since std::get throws on another.
        if (op == "compare") {
            const auto& sample = std::get<SampleMode>(run.mode);
            add_distinct_schedule(job.schedules, std::vector<double>(sample.steps, 0.0));
        }
        job.kernels.push_back(kernel_name(run.mode));
    }
    // std::unique removes only neighbouring repeats, so the sort has to come first; it also gives
    // the ascending order the job record promises.
    std::sort(job.kernels.begin(), job.kernels.end());
    job.kernels.erase(std::unique(job.kernels.begin(), job.kernels.end()), job.kernels.end());

    // A bit-exact job never takes a kernel that claims only the right distribution.
    if (job.parity == Parity::bit_exact) {
        for (const auto& kernel : job.kernels) {
            const KernelGrade grade = kernel == kSettleKernel ? member.settle_grade : member.sample_grade;
            if (grade == KernelGrade::statistical)
                return refusal("This job asks for bit-exact parity, and the member " + member.member->key() +
                               " grades its " + kernel + " kernel statistical. Give `parity` \"statistical\" to "
                               "take that kernel, or run the job on a member graded bit-exact.");
        }
    }
    // The guard is asked after the request's own checks and before the costly building below. A
    // text from it becomes the refusal, and an empty optional lets the job go on.
    if (guard)
        if (auto refused = guard()) return refusal(std::move(*refused));

    // The callback joins the job only here, so none of the checks above consult it; a stop asked
    // for meanwhile is noticed before the building starts.
    job.cancelled = std::move(cancelled);
    if (stop_asked(job)) return refusal(kLandscapeCancelled);
    job.problem = LandscapeProblem::from_model(job.program.model);
    job.hashes.emplace(job.program.source);
    // Above the size limit the truth stays absent. The declared weights are tested by their own
    // variable count, so a large program can still get a weighted truth.
    if (job.program.model.variables <= kMaxExhaustiveVariables)
        job.truth = exhaustive_truth(job.program.model, job.program.directives.checks);
    if (job.program.declared && job.program.declared->variables <= kMaxExhaustiveVariables)
        job.weighted_truth = weighted_truth(*job.program.declared);

    // Noted before the run so that a demotion caused by this job can be told from an earlier one.
    const bool demoted_before = member.current_demotion().has_value();
    auto document = run_on_member(member, job);
    if (document) return std::move(document).value();
    // Only a failure that comes with a new demotion earns a second try. An error on a member that
    // was already demoted, or is still not demoted, is final.
    if (demoted_before || !member.current_demotion()) return refusal(document.error());
    Json record = Json::object();
    record["member"] = member.member->key();
    record["why"] = document.error();
    // A cancelled job must not start over on the second member.
    if (stop_asked(job)) return refusal(kLandscapeCancelled);
    // The second member uses the first one's store when there is one, and the same job record
    // serves again because running does not change it.
    auto fresh = member.store ? MemberHandle::cpu_reference(*member.store) : MemberHandle::cpu_reference();
    auto second = run_on_member(fresh, job);
    if (!second) return refusal(second.error());
    Json answer = std::move(second).value();
    // The answer names the member that failed and why, so the caller can see that the result came
    // from the fallback. If the second run fails too, its error is the one returned.
    answer["refusals"] = Json::array({std::move(record)});
    return answer;
}

}  // namespace vop::landscape
