/*
 * Checks how a routine document becomes the counts that an estimate starts from. Small string
 * builders put together a tree of routines, `routine_counts` reduces it to one `DeclaredCounts`,
 * and the tests compare either the counts or the full refusal. The cases go from merging children
 * into their parent, through reading single values, to the names that feed each count, the qubits
 * taken from ports and the rules on rotation depth. The last test closes the loop: a counted
 * circuit is written as a routine document and must read back with the same counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "estimate/count/program.hpp"
#include "estimate/declared.hpp"
#include "estimate/routine/resources.hpp"
#include "json/json_text.hpp"

namespace {

using vop::estimate::DeclaredCounts;
using vop::estimate::read_resource_value;
using vop::estimate::read_whole_count;
using vop::estimate::ResourceValue;
using vop::estimate::routine_counts;
using Json = nlohmann::ordered_json;

// Reports unparsable text as a test failure and goes on with a null document, so a slip in the
// string building shows the text at fault.
Json resources_parse(const std::string& text) {
    auto value = vop::read_json_text(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? *value : Json();
}

Json routine(const std::string& program) { return resources_parse("{\"version\": \"v1\", \"program\": " + program + "}"); }

// The value is pasted in as raw JSON, so the caller decides its kind: 3 is a number, null is null,
// and an expression needs its own quotes, as in "\"n\"".
std::string resource(const std::string& name, const std::string& type, const std::string& value) {
    return "{\"name\": \"" + name + "\", \"type\": \"" + type + "\", \"value\": " + value + "}";
}

// The top routine "main" with these resources and children, and a port giving one qubit.
Json main_with(const std::string& resources, const std::string& children = "[]") {
    return routine("{\"name\": \"main\", \"ports\": [{\"name\": \"q\", \"direction\": \"through\", \"size\": 1}], "
                   "\"resources\": " + resources + ", \"children\": " + children + "}");
}

// A child gets no ports, so whatever it adds to the counts comes from its resources or from its
// own children.
std::string child(const std::string& name, const std::string& resources, const std::string& children = "[]") {
    return "{\"name\": \"" + name + "\", \"resources\": " + resources + ", \"children\": " + children + "}";
}

// For documents that must count: a refusal is reported with its message, and zeroed counts are
// returned so that the caller's comparison can still run.
DeclaredCounts resources_counts(const Json& document) {
    auto out = routine_counts(document);
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? *out : DeclaredCounts{};
}

// The counterpart for documents that must be refused; "counted" stands for an unexpected success
// and matches no expected message.
std::string resources_refusal(const Json& document) {
    auto out = routine_counts(document);
    return out.ok() ? std::string("counted") : out.error();
}

// Two children with T = 3 give 3 + 3 = 6 when additive, 3 × 3 = 9 when multiplicative, and 3 for
// `qubits`, which does not add up. In the mixed case at the end the result is 5 × 3 × 2 = 30 and
// not the sum 10, so the later children are merged by multiplying although the first one was
// additive.
TEST(EstimateRoutineResources, ChildrenMergeByTheirRule) {
    struct Case {
        const char* type;
        std::uint64_t t;
    };
    for (const Case& c : {Case{"additive", 6}, Case{"multiplicative", 9}, Case{"qubits", 3}}) {
        const std::string t3 = "[" + resource("T", c.type, "3") + "]";
        EXPECT_EQ(resources_counts(main_with("[]", "[" + child("a", t3) + ", " + child("b", t3) + "]")).t_gates, c.t) << c.type;
    }
    const std::string other = "[" + resource("T", "other", "3") + "]";
    // The type `other` has no merging rule, so the children's T stops below the top: it gives no T
    // gates and is not listed among the names left unread either.
    const DeclaredCounts none = resources_counts(main_with("[" + resource("measurements", "additive", "1") + "]",
                                                 "[" + child("a", other) + ", " + child("b", other) + "]"));
    EXPECT_EQ(none.t_gates, 0u);
    EXPECT_TRUE(none.not_read.empty());
    // The entry keeps the type it was first entered with.
    EXPECT_EQ(resources_counts(main_with("[]", "[" + child("a", "[" + resource("T", "additive", "5") + "]") + ", " +
                                         child("b", "[" + resource("T", "multiplicative", "3") + "]") + ", " +
                                         child("c", "[" + resource("T", "multiplicative", "2") + "]") + "]"))
                  .t_gates,
              30u);
}

TEST(EstimateRoutineResources, OwnResourcesOverrideTheChildren) {
    const std::string kids = "[" + child("a", "[" + resource("T", "additive", "3") + "]") + ", " +
                             child("b", "[" + resource("T", "additive", "3") + "]") + "]";
    // The parent's own T of 1 replaces the children's 3 + 3; it is not added to them.
    EXPECT_EQ(resources_counts(main_with("[" + resource("T", "additive", "1") + "]", kids)).t_gates, 1u);
    // A null value declares nothing, so the children's sum of 6 comes through.
    EXPECT_EQ(resources_counts(main_with("[" + resource("T", "additive", "null") + "]", kids)).t_gates, 6u);
    // A grandchild reaches the top, unless a routine between declares the name.
    const std::string grand = "[" + child("mid", "[]", "[" + child("leaf", "[" + resource("T", "additive", "4") + "]") + "]") + "]";
    EXPECT_EQ(resources_counts(main_with("[]", grand)).t_gates, 4u);
    // Here `mid` declares T = 2, which hides the 4 of its own child, so the top sees 2 and neither
    // 4 nor 6.
    const std::string blocked =
        "[" + child("mid", "[" + resource("T", "additive", "2") + "]", "[" + child("leaf", "[" + resource("T", "additive", "4") + "]") + "]") + "]";
    EXPECT_EQ(resources_counts(main_with("[]", blocked)).t_gates, 2u);
}

// An expression is an error only once a count depends on it, and the message then gives the path
// of the routine that declared it, not of the top routine it was merged into.
TEST(EstimateRoutineResources, ExpressionsFailOnlyWhereACountNeedsThem) {
    const DeclaredCounts cost = resources_counts(main_with("[" + resource("T", "additive", "1") + "]",
                                                 "[" + child("child", "[" + resource("cost", "additive", "\"n\"") + "]") + "]"));
    // No count is read from `cost`, so its unresolved "n" is harmless and the name is only listed.
    EXPECT_EQ(cost.not_read, std::vector<std::string>{"cost"});
    EXPECT_EQ(resources_refusal(main_with("[]", "[" + child("child", "[" + resource("T", "additive", "\"n\"") + "]") + "]")),
              "main.child.T is \"n\", an expression in the routine's parameters: give the routine with its values [QE07]");
    // `work` is no count's name, but its type `qubits` feeds the qubit count, so its expression is
    // refused all the same.
    EXPECT_EQ(resources_refusal(main_with("[]", "[" + child("child", "[" + resource("work", "qubits", "\"2*n\"") + "]") + "]")),
              "main.child.work is \"2*n\", an expression in the routine's parameters: give the routine with its values "
              "[QE07]");
    // A later message replaces a number; an earlier message stays.
    EXPECT_NE(resources_refusal(main_with("[]", "[" + child("a", "[" + resource("T", "additive", "3") + "]") + ", " +
                                          child("b", "[" + resource("T", "multiplicative", "\"m\"") + "]") + "]"))
                  .find("main.b.T is \"m\""),
              std::string::npos);
    // The first child's unresolved "m" survives the merge with the second child's 3; otherwise the
    // sum would silently leave a part out.
    EXPECT_NE(resources_refusal(main_with("[]", "[" + child("a", "[" + resource("T", "additive", "\"m\"") + "]") + ", " +
                                          child("b", "[" + resource("T", "additive", "3") + "]") + "]"))
                  .find("main.a.T is \"m\""),
              std::string::npos);
}

TEST(EstimateRoutineResources, ValuesAndWholeCounts) {
    struct Case {
        const char* value;
        const char* t_message;  // "" when the count reads
        std::uint64_t t;
    };
    // Text that is a decimal number is read as one, with spaces around it, a leading plus or a
    // bare point allowed: ".5e1" is 5. Text for an infinity or NaN, and "1e400", which is past the
    // range of a double, end up as null. Hexadecimal "0x10" is not taken as a number and so counts
    // as an expression. The largest count accepted is 9007199254740991, which is 2^53 − 1; up to
    // there a double holds each whole number exactly.
    const Case cases[] = {
        {"\" 12 \"", "", 12},
        {"\"1e3\"", "", 1000},
        {"\"+5.\"", "", 5},
        {"\".5e1\"", "", 5},
        {"\"1e400\"", "T is a number, not null [QE07]", 0},
        {"\"inf\"", "T is a number, not null [QE07]", 0},
        {"\"NaN\"", "T is a number, not null [QE07]", 0},
        {"\"-Infinity\"", "T is a number, not null [QE07]", 0},
        {"2.5", "T is a whole number from 0 to 2^53 \u2212 1, not 2.5 [QE07]", 0},
        {"-3", "T is a whole number from 0 to 2^53 \u2212 1, not -3 [QE07]", 0},
        {"100000000000000000000", "T is a whole number from 0 to 2^53 \u2212 1, not 100000000000000000000 [QE07]", 0},
        {"9007199254740991", "", 9007199254740991u},
        {"\"0x10\"", "main.T is \"0x10\", an expression in the routine's parameters: give the routine with its values [QE07]", 0},
    };
    for (const Case& c : cases) {
        const Json document = main_with("[" + resource("T", "additive", c.value) + "]");
        // An empty message marks a row that must count, so `t` is compared only there; in the
        // refused rows its 0 is a filler.
        if (*c.t_message == '\0') {
            EXPECT_EQ(resources_counts(document).t_gates, c.t) << c.value;
        } else {
            EXPECT_EQ(resources_refusal(document), c.t_message) << c.value;
        }
    }
    // The label comes from the caller, so the same reader can name a member of another kind of
    // document, here `tCount`.
    EXPECT_EQ(read_whole_count(Json(nullptr), "tCount").error(), "tCount is a number, not null [QE07]");
    EXPECT_EQ(read_whole_count(Json("x"), "tCount").error(), "tCount is a number, not \"x\" [QE07]");
    EXPECT_EQ(read_whole_count(Json(true), "tCount").error(), "tCount is a number, not true [QE07]");
    // A null pointer is accepted and gives no value, the same answer as for a JSON null.
    EXPECT_FALSE(read_resource_value(nullptr, "x").has_value());
    // These are named variables because the reader takes a pointer, and a temporary has no address
    // to pass.
    const Json flag = true, list = Json::array({1}), null = nullptr;
    for (const Json* v : {&flag, &list, &null}) EXPECT_FALSE(read_resource_value(v, "x").has_value());
}

TEST(EstimateRoutineResources, NamesOfTheCounts) {
    // The later of two totals for one count wins.
    EXPECT_EQ(resources_counts(main_with("[" + resource("T", "additive", "4") + ", " + resource("T_count", "additive", "7") + "]")).t_gates, 7u);
    // Several names lead to one count: `ccz` fills the Toffolis, `measurement_count` the
    // measurements and `rotation_count` the rotations. Of the two resources of type `qubits`, 5
    // and 9, the result is 9 and not their sum 14.
    const DeclaredCounts d = resources_counts(routine(
        "{\"name\": \"main\", \"resources\": [" + resource("work", "qubits", "5") + ", " + resource("more", "qubits", "9") +
        ", " + resource("ccz", "additive", "2") + ", " + resource("measurement_count", "additive", "3") + ", " +
        resource("rotation_count", "additive", "4") + ", " + resource("rotation_depth", "additive", "2") + "]}"));
    EXPECT_EQ(d.qubits, 9u);
    EXPECT_EQ(d.toffolis, 2u);
    EXPECT_EQ(d.measurements, 3u);
    EXPECT_EQ(d.rotations, 4u);
    EXPECT_EQ(d.rotation_depth, 2u);
    EXPECT_FALSE(d.rotation_depth_left_out);
    // A resource named `qubits` is read even though its type is `other`, and its 2 stands in place
    // of the 5 and 9 given by type.
    EXPECT_EQ(resources_counts(routine("{\"name\": \"main\", \"resources\": [" + resource("work", "qubits", "5") + ", " +
                             resource("more", "qubits", "9") + ", " + resource("qubits", "other", "2") + "]}"))
                  .qubits,
              2u);
}

TEST(EstimateRoutineResources, QubitsFromThePorts) {
    // The list is left without its closing bracket so that the second case can append one more
    // port to the same three.
    const std::string ports =
        "[{\"name\": \"a\", \"direction\": \"input\", \"size\": 3}, {\"name\": \"b\", \"direction\": \"output\", \"size\": 2}, "
        "{\"name\": \"c\", \"direction\": \"through\", \"size\": \"4\"}";
    // The input's 3 and the through port's 4 make 7; the output's 2 is not added on top. The size
    // "4" is text and still reads as a number.
    EXPECT_EQ(resources_counts(routine("{\"name\": \"main\", \"ports\": " + ports + "]}")).qubits, 7u);
    // One port of unknown size is enough to refuse, as a sum without it would be too low.
    EXPECT_EQ(resources_refusal(routine("{\"name\": \"main\", \"ports\": " + ports + ", {\"name\": \"d\", \"direction\": \"input\", \"size\": null}]}")),
              "the port d has no size, and no `qubits` resource gives the program's qubits [QE07]");
    EXPECT_EQ(resources_refusal(routine("{\"name\": \"main\", \"ports\": [{\"name\": \"n\", \"direction\": \"input\", \"size\": \"k\"}]}")),
              "the port n is \"k\", an expression in the routine's parameters: give the routine with its values [QE07]");
    // No ports and no `qubits` resource give zero qubits, not a refusal.
    EXPECT_EQ(resources_counts(routine("{\"name\": \"main\"}")).qubits, 0u);
}

TEST(EstimateRoutineResources, RotationDepths) {
    // Ten rotations need at least one layer to sit in, so a depth of 0 contradicts them.
    EXPECT_EQ(resources_refusal(main_with("[" + resource("rotations", "additive", "10") + ", " + resource("rotation_depth", "additive", "0") + "]")),
              "the routine has rotations and a rotation_depth of 0: give the layers holding a rotation, at least 1 [QE07]");
    // Each layer holds at least one rotation, so the depth may not exceed the number of rotations;
    // here that number is 0 because none are declared.
    EXPECT_EQ(resources_refusal(main_with("[" + resource("rotation_depth", "additive", "3") + "]")),
              "rotation_depth 3 is more than the routine's 0 rotations [QE07]");
    // Without a depth, each rotation is taken as a layer of its own, so 10 rotations give depth
    // 10, and the flag records that the depth was filled in and not given.
    const DeclaredCounts d = resources_counts(main_with("[" + resource("rotations", "additive", "10") + "]"));
    EXPECT_EQ(d.rotation_depth, 10u);
    EXPECT_TRUE(d.rotation_depth_left_out);
}

// The structural check accepts `repetition`; it is the counting that refuses it, even in a child
// without resources. A null `repetition` is treated as absent.
TEST(EstimateRoutineResources, RepetitionIsRefusedAnywhere) {
    EXPECT_EQ(resources_refusal(main_with("[]", "[{\"name\": \"loop\", \"repetition\": 4}]")),
              "main.loop repeats (`repetition`), which is not read here: give its totals as its resources [QE07]");
    EXPECT_EQ(resources_counts(main_with("[" + resource("T", "additive", "1") + "]", "[{\"name\": \"loop\", \"repetition\": null}]")).t_gates, 1u);
}

TEST(EstimateRoutineResources, AnExportReadsBackAsTheSameCounts) {
    // The circuit has something for each count that is compared below: a T gate, a rotation,
    // Toffolis and measurements. The gate with three controls is there for its extra qubit, which
    // appears as the one ancilla in `meta`.
    auto program = vop::estimate::count_program(
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nt q[0];\nrz(0.3) q[1];\nccx q[0], q[1], q[2];\n"
        "ctrl(3) @ x q[0], q[1], q[2], q[3];\nmeasure q;\n",
        1e-3);
    // ASSERT ends the test here, since everything after it dereferences the program.
    ASSERT_TRUE(program.ok()) << program.error();
    const Json exported = vop::estimate::write_routine_document(*program, "3 qubit adder!");
    // Characters that an identifier may not hold become `_`, and a leading digit gets a `_` in
    // front, so the exported name passes the check on reading.
    EXPECT_EQ(exported["program"]["name"], "_3_qubit_adder_");
    EXPECT_EQ(exported["program"]["ports"][0]["size"], 4);
    std::string names;
    // Resources are a list, so their order is part of the output: sorted by byte, which puts the
    // capital T first and `rotation_depth` before `rotations`.
    for (const Json& r : exported["program"]["resources"]) names += r["name"].get<std::string>() + " ";
    EXPECT_EQ(names, "T_gates depth measurements qubits rotation_depth rotations t_depth toffs ");
    const Json& meta = exported["program"]["meta"]["vop.rodavar.estimate"];
    EXPECT_EQ(meta["format"], "vop.rodavar.estimate/1");
    EXPECT_EQ(meta["origin"], "circuit");
    EXPECT_EQ(meta["ancillas"], 1);
    EXPECT_EQ(meta["epsilon_each"], program->each);
    EXPECT_EQ(meta["bound"], "exact");
    const DeclaredCounts back = resources_counts(exported);
    EXPECT_EQ(back.qubits, program->tally.logical_qubits);
    EXPECT_EQ(back.t_gates, program->tally.t_gates);
    EXPECT_EQ(back.toffolis, program->tally.toffolis);
    EXPECT_EQ(back.rotations, program->tally.rotations);
    EXPECT_EQ(back.rotation_depth, program->tally.rotation_layers);
    EXPECT_EQ(back.measurements, program->tally.measurements);
    // The export carries two depths that no count is read from; they come back as unread names, in
    // the order they were written.
    EXPECT_EQ(back.not_read, (std::vector<std::string>{"depth", "t_depth"}));
    EXPECT_EQ(vop::estimate::write_routine_document(*program, "")["program"]["name"], "program");
    // The two bytes of one accented letter become a single `_`, not two. An empty name falls back
    // to "program".
    EXPECT_EQ(vop::estimate::write_routine_document(*program, "\xC3\xA4x")["program"]["name"], "_x");
}

}  // namespace
