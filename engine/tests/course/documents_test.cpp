// The reading of the built-in course: the content as it is, and a table of mutated copies of
// its documents, each refused with its exact message.
#include <functional>

#include <gtest/gtest.h>

#include "course/documents.hpp"

namespace vop::course {
namespace {

using Mutation = std::function<void(CourseSources&)>;

// The documents in CourseSources are texts, so a mutation has to parse one before it can edit it.
// Only built-in documents come here. Broken JSON is tested by rows that assign the bad text
// directly.
Json parsed(const std::string& text) { return Json::parse(text); }

// Turns an edit of the parsed course document into a Mutation of its source text. The edited
// document is dumped back to text, so read_course takes it through its whole path, parsing
// included, as it would the original. Rows that need text that is not JSON, such as a lone brace,
// bypass this helper and assign the source text.
Mutation on_course(std::function<void(Json&)> change) {
    // The closure holds its own copy of the edit, because the parameter is gone by the time the
    // table's rows are applied.
    return [change](CourseSources& sources) {
        Json document = parsed(sources.course);
        change(document);
        sources.course = document.dump();
    };
}

// The same as on_course for one lesson's exercise, found by its id. An id that no row has changes
// nothing and reports nothing here. In the refusal table such a slip shows up as a row whose
// course is still accepted, but in the accepted table it would pass unnoticed, so check the
// spelling of an id there.
Mutation on_exercise(std::string id, std::function<void(Json&)> change) {
    return [id, change](CourseSources& sources) {
        for (LessonSource& row : sources.lessons) {
            // Exercises with another id keep their original text byte for byte. Only the matching
            // one is parsed and dumped again.
            if (row.id != id) continue;
            Json exercise = parsed(row.exercise);
            change(exercise);
            row.exercise = exercise.dump();
        }
    };
}

// Gives a reference into the document, so that push_back and erase on the result change the
// document itself. Units count from 0 here, so 7 is the last of the eight units. The reference
// must not be kept after the document is replaced or its units are reshaped.
Json& unit_lessons(Json& document, std::size_t u) { return document["units"][u]["lessons"]; }

// One row of the refusal table. Each row's mutation is applied to a fresh copy of the sources, so
// rows do not depend on each other or on their order. The message must not be empty, because the
// test looks at its last character. A message that truly ended in a star could not be stated
// exactly here. The star serves where the rest of the text is not pinned, as after \"is not JSON:
// \".
struct Refusal {
    const char* what;
    Mutation mutate;
    std::string message;  // exact; a message ending in "*" is a prefix
};

// Builds the table anew on each call. The rows pick the lesson that already has the part they
// break: bit-flip-code for cases and inject, deutsch-jozsa for keeps, grover for unitary, and bell
// for most of the rest. Positions in messages count from 1 while the edits index from 0, so
// breaking cases[1] gives \"case 2\" and wrong[0] gives \"wrong 1\". A changed wording in the
// reader needs the same change here.
std::vector<Refusal> refusals() {
    // Some rows break two things to pin which is reported first: with `solution` added and `task`
    // erased, the unknown member is named, and with `hints` and `wrong` both gone, `hints` is.
    // \"case without inputs\" also erases inject, so that the missing inputs are the only fault
    // left. \"inject one case\" calls erase(1) twice, since the next case moves into the freed
    // place. Limits are tried one past the edge: 9 intents against 8, and 17 cases against 16.
    return {
        {"course not JSON", [](CourseSources& s) { s.course = "{"; }, "course.json is not JSON: *"},
        {"schema", on_course([](Json& d) { d["schema"] = "vop.rodavar.course/2"; }),
         "course.json: schema must be vop.rodavar.course/1"},
        {"locales reversed", on_course([](Json& d) { d["locales"] = Json::array({"zh-CN", "en"}); }),
         R"(course.json: locales must be ["en", "zh-CN"])"},
        {"units not a list", on_course([](Json& d) { d["units"] = Json::object(); }), "course.json: units is a list"},
        {"unit title", on_course([](Json& d) { d["units"][1]["title"].erase("zh-CN"); }),
         "course.json: a unit's title: no text in zh-CN"},
        {"unit lessons", on_course([](Json& d) { d["units"][0]["lessons"] = "first-circuit"; }),
         "course.json: a unit's lessons is a list"},
        {"lesson not a text", on_course([](Json& d) { unit_lessons(d, 0).push_back(3); }),
         "course.json: a lesson is named by its id"},
        {"bell twice in its unit", on_course([](Json& d) { unit_lessons(d, 2).push_back("bell"); }),
         "course.json names bell twice"},
        {"bell in two units", on_course([](Json& d) { unit_lessons(d, 7).push_back("bell"); }),
         "course.json names bell twice"},
        {"no files", on_course([](Json& d) { unit_lessons(d, 4).push_back("quantum-walk"); }),
         "course.json names quantum-walk, which has no files here"},
        {"estimate in no unit", on_course([](Json& d) { unit_lessons(d, 7).erase(2); }),
         "estimate has files and is in no unit of course.json"},
        {"no units", on_course([](Json& d) { d["units"] = Json::array(); }),
         "first-circuit has files and is in no unit of course.json"},
        {"exercise not JSON",
         [](CourseSources& s) { s.lessons[5].exercise = "[1,"; }, "bell/exercise.json is not JSON: *"},
        {"exercise not an object", [](CourseSources& s) { s.lessons[5].exercise = "[]"; },
         "bell/exercise.json is not an object"},
        {"unknown member first", on_exercise("bell", [](Json& e) { e["solution"] = 1; e.erase("task"); }),
         "bell: `solution` is not a field of an exercise"},
        {"first missing in order", on_exercise("bell", [](Json& e) { e.erase("hints"); e.erase("wrong"); }),
         "bell: an exercise needs `hints`"},
        {"schema and id", on_exercise("bell", [](Json& e) { e["id"] = "Bell"; }),
         "bell: schema must be vop.rodavar.exercise/1 and id must be bell"},
        {"blank title", on_exercise("bell", [](Json& e) { e["title"]["zh-CN"] = "   "; }), "bell: title: no text in zh-CN"},
        {"title in fr", on_exercise("bell", [](Json& e) { e["title"]["fr"] = "Deux"; }),
         "bell: title: fr is not a locale of the course"},
        {"task missing en", on_exercise("bell", [](Json& e) { e["task"].erase("en"); }), "bell: task: no text in en"},
        {"hints not an object", on_exercise("bell", [](Json& e) { e["hints"] = Json::array(); }),
         "bell: hints is an object of lists, one for each locale"},
        {"hints 2 and 1", on_exercise("bell", [](Json& e) { e["hints"]["zh-CN"].erase(1); }),
         "bell: hints needs the same number of hints, at least one, in each locale ([2, 1])"},
        {"hints empty",
         on_exercise("bell", [](Json& e) { e["hints"] = Json{{"en", Json::array()}, {"zh-CN", Json::array()}}; }),
         "bell: hints needs the same number of hints, at least one, in each locale ([0, 0])"},
        {"job not an object", on_exercise("bell", [](Json& e) { e["job"] = 3; }), "bell: job is an object"},
        {"job member", on_exercise("bell", [](Json& e) { e["job"] = Json{{"method", "exact"}}; }),
         "bell: job takes shots, seed, noise, not method"},
        {"job shots 0", on_exercise("bell", [](Json& e) { e["job"] = Json{{"shots", 0}}; }),
         "bell: job: shots is a whole number, at least 1"},
        {"job seed", on_exercise("bell", [](Json& e) { e["job"] = Json{{"seed", -1}}; }), "bell: job: seed is a whole number"},
        {"job noise past 1", on_exercise("bell", [](Json& e) { e["job"] = Json{{"noise", {{"depolarizing_1q", 1.5}}}}; }),
         "bell: job: noise: depolarizing_1q takes a probability, 0 to 1"},
        {"no intent nor cases", on_exercise("bell", [](Json& e) { e["intent"] = nullptr; }),
         "bell: an exercise needs an intent, or cases that each carry one"},
        {"intent empty", on_exercise("bell", [](Json& e) { e["intent"] = Json::array(); }), "bell: intent: *"},
        {"nine intents",
         on_exercise("bell", [](Json& e) { e["intent"] = Json::array(); for (int i = 0; i < 9; ++i) e["intent"].push_back({{"distribution", {{"00", 1.0}}}}); }),
         "bell: intent: 9 intents, and one may give at most 8"},
        {"17 cases",
         on_exercise("bit-flip-code", [](Json& e) { while (e["cases"].size() < 17) e["cases"].push_back(e["cases"][0]); }),
         "bit-flip-code: 17 cases, and an exercise may have at most 16"},
        {"no cases", on_exercise("bit-flip-code", [](Json& e) { e["cases"] = Json::array(); }),
         "bit-flip-code: cases is a list of at least one case"},
        {"case not an object", on_exercise("bit-flip-code", [](Json& e) { e["cases"][1] = 2; }),
         "bit-flip-code: case 2 is an object"},
        {"case member", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0]["shots"] = 2; }),
         "bit-flip-code: case 1: `shots` is not a field of a case (inputs, name, intent)"},
        {"case without an intent", on_exercise("bit-flip-code", [](Json& e) { e.erase("intent"); }),
         "bit-flip-code: case 1: no intent, and the exercise has none"},
        {"case name a text", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0]["name"] = "a flip"; }),
         "bit-flip-code: case 1: name: an object with a text for each locale (en, zh-CN)"},
        {"case name a number", on_exercise("bit-flip-code", [](Json& e) { e["cases"][2]["name"] = 7; }),
         "bit-flip-code: case 3: name is a text, or one for each locale"},
        {"case without inputs", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0].erase("inputs"); e["constraints"].erase("inject"); }),
         "bit-flip-code: case 1: inputs is an object of whole numbers"},
        {"case input 1.5", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0]["inputs"]["err"] = 1.5; }),
         "bit-flip-code: case 1: inputs is an object of whole numbers"},
        {"constraints not an object", on_exercise("bell", [](Json& e) { e["constraints"] = Json::array(); }),
         "bell: constraints is an object"},
        {"constraint name", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"depth", {{"max", 3}}}}; }),
         "bell: `depth` is not a constraint (allow, counts, t_count, two_qubit, no_smells, estimate, qubits, inject, keeps, unitary)"},
        {"allow empty", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"allow", Json::array()}}; }),
         "bell: allow is a list of gate names"},
        {"allow unknown", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"allow", {"h", "toffoli"}}}; }),
         "bell: allow: toffoli is not a gate the reader names"},
        {"counts not an object", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", 2}}; }),
         "bell: counts is an object of gates and bounds"},
        {"counts unknown gate", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", {{"cnot", {{"max", 1}}}}}}; }),
         "bell: counts: cnot is not a gate the reader names"},
        {"counts min above max",
         on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", {{"cx", {{"min", 3}, {"max", 2}}}}}}; }),
         "bell: counts: cx: min 3 is above max 2"},
        {"counts empty bound", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", {{"cx", Json::object()}}}}; }),
         R"(bell: counts: cx: {"min": n, "max": n}, whole numbers, at least one of them)"},
        {"counts bound 1.0", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", {{"cx", {{"max", 1.0}}}}}}; }),
         R"(bell: counts: cx: {"min": n, "max": n}, whole numbers, at least one of them)"},
        {"counts a number", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"counts", {{"cx", 2}}}}; }),
         R"(bell: counts: cx: {"min": n, "max": n})"},
        {"t_count with a min",
         on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"t_count", {{"min", 0}, {"max", 7}}}}; }),
         R"(bell: t_count: {"max": n} alone: the course says this bound as at most n)"},
        {"qubits with a min", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"qubits", {{"min", 0}, {"max", 3}}}}; }),
         R"(bell: qubits: {"max": n} alone: the course says this bound as at most n)"},
        {"two_qubit null", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"two_qubit", nullptr}}; }),
         R"(bell: two_qubit: {"min": n, "max": n})"},
        {"no_smells a number", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"no_smells", {"cancels", 3}}}; }),
         "bell: no_smells: 3 is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured)"},
        {"no_smells loops", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"no_smells", {"loops"}}}; }),
         "bell: no_smells: \"loops\" is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured)"},
        {"estimate unknown count",
         on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"estimate", {{"qubits", {{"max", 1}}}}}}; }),
         "bell: estimate: qubits is not a count the estimate gives (toffolis, t_gates, rotations, logical_qubits, t_states)"},
        {"inject empty", on_exercise("bit-flip-code", [](Json& e) { e["constraints"]["inject"] = ""; }),
         "bit-flip-code: inject names the input whose value is the qubit an error flips, as \"err\""},
        {"inject all at 0",
         on_exercise("bit-flip-code", [](Json& e) { for (Json& c : e["cases"]) c["inputs"]["err"] = 0; }),
         "bit-flip-code: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones"},
        {"inject one case", on_exercise("bit-flip-code", [](Json& e) { e["cases"].erase(1); e["cases"].erase(1); }),
         "bit-flip-code: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones"},
        {"inject negative", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0]["inputs"]["err"] = -1; }),
         "bit-flip-code: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones"},
        {"inject without cases", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"inject", "err"}}; }),
         "bell: inject: every case gives err, a qubit (a whole number from 0), and at least two cases give different ones"},
        {"keeps a line the starter lacks",
         on_exercise("deutsch-jozsa", [](Json& e) { e["constraints"]["keeps"] = Json{"cx q[0], q[2];", "cx q[2], q[1];"}; }),
         "deutsch-jozsa: keeps: `cx q[2], q[1];` is not a line of the starter after the lines kept before it"},
        {"keeps out of order",
         on_exercise("deutsch-jozsa", [](Json& e) { e["constraints"]["keeps"] = Json{"cx q[1], q[2];", "cx q[0], q[2];"}; }),
         "deutsch-jozsa: keeps: `cx q[0], q[2];` is not a line of the starter after the lines kept before it"},
        {"keeps empty", on_exercise("deutsch-jozsa", [](Json& e) { e["constraints"]["keeps"] = Json::array(); }),
         "deutsch-jozsa: keeps is a list of the starter's lines the program keeps in order"},
        {"unitary a text", on_exercise("grover", [](Json& e) { e["constraints"]["unitary"] = "yes"; }),
         "grover: unitary is true when the learner's gates must be a unitary (no reset, no measurement before the end)"},
        {"wrong empty", on_exercise("bell", [](Json& e) { e["wrong"] = Json::array(); }),
         "bell: wrong is a list of at least one known wrong answer"},
        {"wrong not an object", on_exercise("bell", [](Json& e) { e["wrong"][0] = "h q[0];"; }), "bell: wrong 1 is an object"},
        {"wrong member", on_exercise("bell", [](Json& e) { e["wrong"][0]["why"] = "x"; }),
         "bell: wrong 1: `why` is not a field of a wrong answer (qasm, fails, note)"},
        {"wrong fails", on_exercise("bell", [](Json& e) { e["wrong"][0]["fails"] = "run"; }),
         "bell: wrong 1: fails is one of intent, constraint, refused"},
        {"wrong note", on_exercise("bell", [](Json& e) { e["wrong"][0]["note"] = ""; }), "bell: wrong 1: note says why it is wrong"},
        {"wrong without qasm", on_exercise("bell", [](Json& e) { e["wrong"][0].erase("qasm"); }),
         "bell: wrong 1: a program is its text, or a list of its lines"},
        {"starter a number", on_exercise("bell", [](Json& e) { e["starter"] = 5; }),
         "bell: starter: a program is its text, or a list of its lines"},
        {"reference with a number line", on_exercise("bell", [](Json& e) { e["reference"].push_back(4); }),
         "bell: reference: each line is a string"},
        {"locale table not JSON", [](CourseSources& s) { s.locales[0].document = "{,}"; }, "locales/en.json is not JSON: *"},
        {"locale table not an object", [](CourseSources& s) { s.locales[1].document = "[]"; },
         "locales/zh-CN.json is not an object"},
    };
}

// Pins the shape of the shipped content: counts, order, numbering and the joined form of programs.
// Adding or moving a lesson, or adding a text to the locale tables, means updating the numbers
// here.
TEST(CourseDocuments, TheBuiltInCourseReadsWhole) {
    const auto& course = built_in_course();
    // An ASSERT, because the lines below dereference the result. The streamed error is evaluated
    // only when the assertion fails, so error() is not called on a course that was read.
    ASSERT_TRUE(course) << course.error();
    // Must stop the test on a wrong count, since front(), back() and the index 2 below rely on the
    // list being filled.
    ASSERT_EQ(course->lessons.size(), 21u);
    EXPECT_EQ(course->document["units"].size(), 8u);
    EXPECT_EQ(course->lessons.front().id, "first-circuit");
    EXPECT_EQ(course->lessons.back().id, "estimate");
    EXPECT_EQ(course->lessons[2].id, "superposition");  // lesson 3
    // The unit is an index from 0, while lesson numbers shown to the learner start at 1. The first
    // unit holds two lessons, so index 2 is the first lesson of unit 1.
    EXPECT_EQ(course->lessons[2].unit, 1u);
    // Numbers run across the units, in the order of the units table.
    std::size_t i = 0;
    // Walks the units table and the flat lesson list side by side, with i running on from one unit
    // to the next. After the two lessons of unit 0, i is 2 when unit 1 begins, and lessons[2] must
    // be its first id, superposition.
    for (std::size_t u = 0; u < course->document["units"].size(); ++u) {
        for (const Json& id : course->document["units"][u]["lessons"]) {
            // Guards the index below: a units table naming more lessons than the list holds stops
            // the test here instead of reading past the end.
            ASSERT_LT(i, course->lessons.size());
            EXPECT_EQ(course->lessons[i].id, id.get<std::string>());
            // Each lesson carries the index of the unit that names it, which must agree with the
            // place it was found in.
            EXPECT_EQ(course->lessons[i].unit, u);
            ++i;
        }
    }
    // Together with the list's size of 21, this shows that no lesson is left over at the end that
    // the units do not name.
    EXPECT_EQ(i, 21u);
    ASSERT_EQ(course->locale_texts.size(), 2u);
    // Both tables hold the same number of entries, English first and Chinese second. A text added
    // to one has to be added to the other, and both counts raised.
    EXPECT_EQ(course->locale_texts[0].size(), 104u);
    EXPECT_EQ(course->locale_texts[1].size(), 104u);
    // Programs are held as one text each.
    for (const CourseLesson& lesson : course->lessons) {
        // A source document may give a program as a list of lines, but reading turns it into a
        // single string. Code that uses a read lesson can therefore take the text without looking
        // at which form the document had.
        EXPECT_TRUE(lesson.exercise["starter"].is_string()) << lesson.id;
        EXPECT_TRUE(lesson.exercise["reference"].is_string()) << lesson.id;
        // The known wrong answers go through the same joining, each in its `qasm` member.
        for (const Json& wrong : lesson.exercise["wrong"]) EXPECT_TRUE(wrong["qasm"].is_string()) << lesson.id;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // starter begins with these two header lines, each ended by its line feed.
        EXPECT_EQ(lesson.exercise["starter"].get<std::string>().rfind("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n", 0), 0u);
    }
    // Compares addresses: a second call gives the same object, not an equal copy, so the course is
    // not built again for each caller.
    EXPECT_EQ(&built_in_course(), &course);
}

// States which optional members each lesson's exercise has, in both directions: a lesson that
// gains a member fails here just as one that loses it does. A new lesson with cases or a job needs
// its id added to these conditions.
TEST(CourseDocuments, OnlyTheErrorCorrectionLessonsHaveCasesAndOnlyNoiseAJob) {
    const auto& course = built_in_course();
    ASSERT_TRUE(course) << course.error();
    for (const CourseLesson& lesson : course->lessons) {
        // The two lessons expected to have cases. Each lesson in the course is compared with this,
        // so the others are checked to have none.
        const bool cases = lesson.id == "bit-flip-code" || lesson.id == "syndrome";
        EXPECT_EQ(lesson.exercise.contains("cases"), cases) << lesson.id;
        // syndrome is the one lesson without an intent of its own, which the rules allow because
        // its cases each carry one. bit-flip-code has cases as well as an intent, and that intent
        // serves the cases that give none.
        EXPECT_EQ(lesson.exercise.contains("intent"), lesson.id != "syndrome") << lesson.id;
        EXPECT_EQ(lesson.exercise.contains("job"), lesson.id == "noise") << lesson.id;
        if (lesson.exercise.contains("intent")) {
            const Json& intent = lesson.exercise["intent"];
            // These two kinds of intent hold a whole program, not a distribution, so the joining
            // of lines has to reach inside the intent too.
            for (const char* kind : {"prepares", "equivalent"}) {
                if (!intent.contains(kind)) continue;
                const std::string program = intent[kind].get<std::string>();
                // Every line of a joined program gets a line feed, the last one included. A final
                // character other than that would mean the text was not put together as starters
                // and references are.
                EXPECT_EQ(program.back(), '\n') << lesson.id;
            }
        }
    }
}

// Applies each row to its own copy of the sources and compares the refusal with the expected text.
// A wrong message is only noted and the loop goes on, but a mutation that is accepted ends the
// whole test, so the rows after it are not tried in that run.
TEST(CourseDocuments, MutatedCopiesAreRefusedWithTheirMessages) {
    for (const Refusal& row : refusals()) {
        // Taken anew for each row, because the mutation edits it in place. Shared sources would
        // carry one row's damage into the next and the wrong message would come back.
        CourseSources sources = built_in_sources();
        row.mutate(sources);
        auto read = read_course(sources);
        // Has to come before any use of error(), which has a meaning only when the reading failed.
        ASSERT_FALSE(read) << row.what;
        if (row.message.back() == '*') {
            // Drops the star and asks whether the message starts with what is left. For
            // \"course.json is not JSON: *\" the reader's message must begin with \"course.json is
            // not JSON: \", and the parser's own words after it may vary.
            EXPECT_EQ(read.error().rfind(row.message.substr(0, row.message.size() - 1), 0), 0u)
                << row.what << ": " << read.error();
        } else {
            EXPECT_EQ(read.error(), row.message) << row.what;
        }
    }
}

// The other side of the limits in the refusal table, so that a rule made too strict is caught as
// well. Tightening a rule in the reader may need a row moved from here to there.
TEST(CourseDocuments, WhatTheRulesAccept) {
    // Several rows are near twins of refused ones. Shots may be null though not 0, a probability
    // may be exactly 1 though not 1.5, and an input may be -1 as long as it is not the one inject
    // names. A maximum of 0 is a valid bound. The last row shows that a starter given as one text
    // is taken without its header lines, so reading does not ask for them.
    const std::vector<std::pair<const char*, Mutation>> accepted{
        {"shots null", on_exercise("bell", [](Json& e) { e["job"] = Json{{"shots", nullptr}}; })},
        {"noise at 1", on_exercise("bell", [](Json& e) { e["job"] = Json{{"noise", {{"depolarizing_1q", 1}}}}; })},
        {"a negative input", on_exercise("bit-flip-code", [](Json& e) { e["cases"][0]["inputs"]["k"] = -1; })},
        {"max 0", on_exercise("bell", [](Json& e) { e["constraints"] = Json{{"qubits", {{"max", 0}}}}; })},
        {"a program as one text", on_exercise("bell", [](Json& e) { e["starter"] = "qubit q;"; })},
    };
    // The check inside is an EXPECT, so one refused row does not hide the others.
    for (const auto& [what, mutate] : accepted) {
        CourseSources sources = built_in_sources();
        mutate(sources);
        auto read = read_course(sources);
        EXPECT_TRUE(read) << what << ": " << (read ? "" : read.error());
    }
}

// Covers the reader of a single program apart from any course. The second argument is the label
// that comes before the colon in an error, here \"p\".
TEST(CourseDocuments, AProgramOfLinesIsTheLinesEachWithALineFeed) {
    const Json lines = Json::array({"OPENQASM 3.0;", "qubit q;"});
    auto text = read_program_text(&lines, "p");
    ASSERT_TRUE(text) << text.error();
    // The line feed follows each line and is not merely put between them, so two lines give two
    // line feeds.
    EXPECT_EQ(*text, "OPENQASM 3.0;\nqubit q;\n");
    // An empty list is a valid program with no text, not an error. The line below can therefore
    // dereference the result directly.
    const Json none = Json::array();
    EXPECT_EQ(*read_program_text(&none, "p"), "");
    const Json number = 5;
    EXPECT_EQ(read_program_text(&number, "p").error(), "p: a program is its text, or a list of its lines");
    // A null pointer stands for a member that is not there and gets the same message as a value of
    // the wrong type. That is how \"wrong without qasm\" in the table above comes to its wording.
    EXPECT_EQ(read_program_text(nullptr, "p").error(), "p: a program is its text, or a list of its lines");
    // Zero is a proper maximum, meaning none at all, and must not be taken for a missing bound.
    EXPECT_EQ(read_max_bound(Json{{"max", 0}}, "q").ok(), true);
}

}  // namespace
}  // namespace vop::course
