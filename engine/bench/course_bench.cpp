// The guided course's speed, each figure beside its floor measured in the same run:
// - the first reading of the built-in course (and further readings of the same texts) beside
//   the JSON reader alone on those texts: at most 3 times;
// - the course check of each exercise's reference beside that check's own jobs (planned and run
//   in this process), one critique of each case's program (the constraints are checked case by
//   case) and, where a constraint holds an estimate, the resource estimate it runs: at most 1.3
//   times.
#include "timing.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "course/check/check.hpp"
#include "course/documents.hpp"
#include "course/texts.hpp"
#include "dispatch/dispatch.hpp"
#include "equiv/critique/document.hpp"
#include "equiv/job_services.hpp"
#include "estimate/run.hpp"
#include "json/json_text.hpp"
#include "planner/planner.hpp"
#include "qasm/unroll.hpp"
#include "verdict/job_services.hpp"

namespace {

using namespace vop;
using namespace vop::course;

constexpr std::uint64_t bench_budget = std::uint64_t{16} << 30;

void line(const std::string& what, double took, double reference, double limit) {
    std::printf("%-36s %9.5f s  floor %9.5f s  ratio %6.3f  limit %4.2f  %s\n", what.c_str(), took, reference,
                took / reference, limit, took / reference <= limit ? "ok" : "OVER");
}

void read_every_text() {
    const CourseSources& sources = built_in_sources();
    (void)read_json_text(sources.course);
    for (const LessonSource& row : sources.lessons) (void)read_json_text(row.exercise);
    for (const LocaleSource& row : sources.locales) (void)read_json_text(row.document);
}

// The jobs the check runs for a program, with the same requests, a critique of each case's
// program and the estimate an estimate constraint asks for.
void floor_of_check(const Json& exercise, const std::string& text) {
    const Json& cases = json_member(exercise, "cases");
    std::vector<std::pair<qasm::ProgramInputs, Json>> runs;
    if (cases.is_array()) {
        for (const Json& one : cases) {
            qasm::ProgramInputs inputs;
            for (const auto& [name, value] : one["inputs"].items()) inputs[name] = value.get<std::int64_t>();
            runs.emplace_back(inputs, one.contains("intent") ? one["intent"] : exercise["intent"]);
        }
    } else {
        runs.emplace_back(qasm::ProgramInputs{}, exercise["intent"]);
    }
    for (const auto& [inputs, intent] : runs) {
        std::string bound = text;
        if (!inputs.empty()) bound = *qasm::qasm_instantiate(text, inputs);
        Json request = exercise.contains("job") ? exercise["job"] : Json::object();
        request["qasm"] = bound;
        request["intent"] = intent;
        request["shots"] = 16;
        request["seed"] = 1;
        auto plan = planner::plan_request(registry::builtin_registry(), request, bench_budget);
        if (plan) (void)registry::run_job_request(request, *plan);
        (void)equiv::critique_text(bound);
    }
    const Json& constraints = json_member(exercise, "constraints");
    if (constraints.is_object() && constraints.contains("estimate")) {
        Json request = Json::object();
        request["qasm"] = text;
        (void)estimate::run_estimate(request);
    }
}

}  // namespace

int main() {
    equiv::install_job_services();
    verdict::install_job_services();

    // Both first passes run cold (the reader's first, so the texts' pages are its cost), the
    // later ones warm: a cold read beside a warm floor would weigh the first touch of the code.
    const auto reader_start = std::chrono::steady_clock::now();
    read_every_text();
    const double reader_first =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - reader_start).count();
    const auto start = std::chrono::steady_clock::now();
    const auto& course = built_in_course();
    const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!course) {
        std::printf("the course did not read: %s\n", course.error().c_str());
        return 1;
    }
    const double reader = vop_bench::best_seconds(read_every_text, 9);
    line("first built_in_course", first, reader_first, 3.0);
    line("first built_in_course, warm floor", first, reader, 3.0);
    line("read_course, again", vop_bench::best_seconds([] { (void)read_course(built_in_sources()); }, 9), reader, 3.0);

    double total = 0.0;
    double total_floor = 0.0;
    for (const CourseLesson& lesson : course->lessons) {
        const std::string reference = lesson.exercise["reference"].get<std::string>();
        const double took = vop_bench::best_seconds(
            [&] {
                (void)check_exercise_answer(lesson.exercise, lesson.id, reference, bench_budget, "en",
                                            engine_case_runner());
            },
            15);
        const double floor = vop_bench::best_seconds([&] { floor_of_check(lesson.exercise, reference); }, 15);
        line("check " + lesson.id, took, floor, 1.3);
        total += took;
        total_floor += floor;
    }
    line("check, all 21 references", total, total_floor, 1.3);
    return 0;
}
