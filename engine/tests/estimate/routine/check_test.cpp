/*
 * Checks which routine documents are accepted and the exact refusal given for the rest. Each case
 * is JSON text that is parsed, passed to `check_routine_document` and reduced to one string: the
 * error, or "passes" when there is none. The refusals are compared in full, so their wording, the
 * path in front and the closing code are all fixed here. The envelope cases build whole documents,
 * while the large table gives only the routine and lets `doc` wrap it. `is_identifier` is tested
 * on its own because the names in a routine are held to the same rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "estimate/routine/check.hpp"
#include "json/json_text.hpp"

namespace {

using vop::estimate::check_routine_document;
using vop::estimate::is_identifier;
using Json = nlohmann::ordered_json;

// Wraps a routine's text in a version "v1" envelope, so that a case can only fail on the routine
// itself. The text is pasted in unquoted, which lets a case pass something that is no object, such
// as 5.
Json doc(const std::string& program) {
    auto value = vop::read_json_text("{\"version\": \"v1\", \"program\": " + program + "}");
    EXPECT_TRUE(value.ok()) << program;
    // A failed parse has already been reported above; the null document returned here avoids
    // dereferencing a result that holds no value.
    return value.ok() ? *value : Json();
}

// Maps success to the word "passes", so one expected string per case covers both accepted and
// refused documents.
std::string routine_check_refusal(const Json& document) {
    auto checked = check_routine_document(document);
    return checked.ok() ? std::string("passes") : checked.error();
}

TEST(EstimateRoutineCheck, Identifiers) {
    for (const char* good : {"_2adder", "a", "Main_1"}) EXPECT_TRUE(is_identifier(good)) << good;
    // The literal is split after \xA4 because a hex escape takes every hex digit that follows, and
    // the two d's would be read as part of it. The bytes are UTF-8 for one accented letter, so
    // letters outside ASCII are refused, as are the empty name and a dotted one.
    for (const char* bad : {"2adder", "add-er", "\xC3\xA4" "dd", "", "a.b"}) EXPECT_FALSE(is_identifier(bad)) << bad;
}

TEST(EstimateRoutineCheck, TheEnvelope) {
    // One message serves a wrong version string, a version that is the number 1 rather than text,
    // and a document that is a list.
    const std::string envelope = "a routine document is {\"version\": \"v1\", \"program\": routine} [QE07]";
    EXPECT_EQ(routine_check_refusal(*vop::read_json_text("{\"version\": \"v2\", \"program\": {\"name\": \"m\"}}")), envelope);
    EXPECT_EQ(routine_check_refusal(*vop::read_json_text("{\"version\": 1, \"program\": {\"name\": \"m\"}}")), envelope);
    EXPECT_EQ(routine_check_refusal(Json::array()), envelope);
    // With the right version but no program the message is a different one, so a missing member is
    // told apart from a wrong envelope.
    EXPECT_EQ(routine_check_refusal(*vop::read_json_text("{\"version\": \"v1\"}")), "a routine document has a `program` [QE07]");
    // Unknown members beside `version` and `program` are ignored.
    EXPECT_EQ(routine_check_refusal(*vop::read_json_text("{\"version\": \"v1\", \"program\": {\"name\": \"m\"}, \"other\": 3}")), "passes");
}

// The text before the colon is the path: routine names joined by dots, then the port or resource
// at fault. A name that is itself refused cannot join the path, so a bad top name leaves it empty
// and "add-er" under main is reported at "main".
TEST(EstimateRoutineCheck, EachRefusalWithItsPath) {
    struct Case {
        // Only the routine's text; `doc` adds the envelope.
        const char* program;
        const char* message;
    };
    // Absent and null differ for some members: a port without `size` is refused, while a null
    // `size` passes. Text connections split at the first arrow, so "a -> b -> c" has the target "b
    // -> c", and spaces around the ends are dropped, so " a ->c.p " joins a to c.p. In
    // `linked_params` the source "a.b" passes and "a.b.c" does not, while the target "c.d.e"
    // passes and the single part "p" does not. A port and a resource may share a name, as the two
    // lists are compared separately.
    const Case cases[] = {
        {"5", ": a routine is an object [QE07]"},
        {"{}", ": a routine has a `name` of letters, digits and `_`, not starting with a digit [QE07]"},
        {"{\"name\": \"2adder\"}", ": a routine has a `name` of letters, digits and `_`, not starting with a digit [QE07]"},
        {"{\"name\": \"main\", \"children\": [{\"name\": \"add-er\"}]}",
         "main: a routine has a `name` of letters, digits and `_`, not starting with a digit [QE07]"},
        {"{\"name\": \"main\", \"children\": [{\"name\": \"adder\", \"type\": 3}]}", "main.adder: `type` is a string [QE07]"},
        {"{\"name\": \"main\", \"type\": null}", "passes"},
        {"{\"name\": \"main\", \"ports\": 3}", "main: `ports` is a list [QE07]"},
        {"{\"name\": \"main\", \"resources\": {}}", "main: `resources` is a list [QE07]"},
        {"{\"name\": \"main\", \"ports\": [3]}", "main: each of `ports` is an object [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"direction\": \"input\", \"size\": 1}]}",
         "main: each of `ports` has a `name` of letters, digits and `_`, not starting with a digit [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}, "
         "{\"name\": \"a\", \"direction\": \"output\", \"size\": 1}]}",
         "main: two of `ports` are named a [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"in\", \"size\": 1}]}",
         "main.a: a port's `direction` is input, output or through [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\"}]}",
         "main.a: a port's `size` is a number, an expression or null [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": null}]}", "passes"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": true}]}",
         "main.a: a port's `size` is a number, an expression or null [QE07]"},
        {"{\"name\": \"main\", \"resources\": [{\"name\": \"T\", \"type\": \"sum\", \"value\": 1}]}",
         "main.T: a resource's `type` is additive, multiplicative, qubits or other [QE07]"},
        {"{\"name\": \"main\", \"resources\": [{\"name\": \"T\", \"type\": \"other\"}]}",
         "main.T: a resource's `value` is a number, an expression or null [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"resources\": [{\"name\": \"a\", \"type\": \"other\", \"value\": \"n\"}]}",
         "passes"},
        {"{\"name\": \"main\", \"children\": 3}", "main: `children` is a list [QE07]"},
        {"{\"name\": \"main\", \"children\": [{\"name\": \"x\"}, {\"name\": \"x\"}]}", "main: two children are named x [QE07]"},
        // The child is checked whole before its name is compared.
        {"{\"name\": \"main\", \"children\": [{\"name\": \"x\"}, {\"name\": \"x\", \"ports\": [{\"name\": \"p\"}]}]}",
         "main.x.p: a port's `direction` is input, output or through [QE07]"},
        {"{\"name\": \"main\", \"connections\": {}}", "main: `connections` is a list [QE07]"},
        {"{\"name\": \"main\", \"connections\": [\"a to b\"]}",
         "main: a connection written as text is \"source -> target\", not \"a to b\" [QE07]"},
        {"{\"name\": \"main\", \"connections\": [3]}",
         "main: a connection is \"source -> target\" or {\"source\", \"target\"} [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"connections\": [\"a -> b -> c\"]}",
         "main: the connection a -> b -> c ends at b -> c, which is neither a port of the routine nor child.port of one "
         "of its children [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"connections\": [{\"source\": \"a\"}]}",
         "main: the connection a ->  ends at , which is neither a port of the routine nor child.port of one of its "
         "children [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"children\": [{\"name\": \"c\", \"ports\": [{\"name\": \"p\", \"direction\": \"input\", \"size\": 1}]}], "
         "\"connections\": [\" a ->c.p \", {\"source\": \"c.p\", \"target\": \"a\"}]}",
         "passes"},
        // One part is a port of the routine only; two parts a child's port only.
        {"{\"name\": \"main\", \"children\": [{\"name\": \"c\", \"ports\": [{\"name\": \"p\", \"direction\": \"input\", "
         "\"size\": 1}]}], \"connections\": [\"c -> c.p\"]}",
         "main: the connection c -> c.p ends at c, which is neither a port of the routine nor child.port of one of its "
         "children [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"connections\": [\"a -> main.a\"]}",
         "main: the connection a -> main.a ends at main.a, which is neither a port of the routine nor child.port of one "
         "of its children [QE07]"},
        {"{\"name\": \"main\", \"ports\": [{\"name\": \"a\", \"direction\": \"input\", \"size\": 1}], "
         "\"connections\": [\"a -> x.y.z\"]}",
         "main: the connection a -> x.y.z ends at x.y.z, which is neither a port of the routine nor child.port of one "
         "of its children [QE07]"},
        {"{\"name\": \"main\", \"input_params\": [\"a.b.c\", \"x\"]}", "passes"},
        {"{\"name\": \"main\", \"input_params\": [\"a..b\"]}", "main: `input_params` is a list of names [QE07]"},
        {"{\"name\": \"main\", \"input_params\": [3]}", "main: `input_params` is a list of names [QE07]"},
        {"{\"name\": \"main\", \"local_variables\": {\"n\": 3}}", "main: `local_variables` maps names to expressions [QE07]"},
        {"{\"name\": \"main\", \"local_variables\": {\"any text\": \"2*n\"}}", "passes"},
        {"{\"name\": \"main\", \"linked_params\": [{\"source\": \"a\", \"targets\": [\"p\"]}]}",
         "main: `linked_params` is a list of {\"source\", \"targets\"} [QE07]"},
        {"{\"name\": \"main\", \"linked_params\": [{\"source\": \"a.b.c\", \"targets\": []}]}",
         "main: `linked_params` is a list of {\"source\", \"targets\"} [QE07]"},
        {"{\"name\": \"main\", \"linked_params\": [{\"source\": \"a.b\", \"targets\": []}, {\"source\": \"a\", "
         "\"targets\": [\"c.d.e\"]}]}",
         "passes"},
        {"{\"name\": \"main\", \"meta\": []}", "main: `meta` is an object [QE07]"},
        {"{\"name\": \"main\", \"meta\": null}", "passes"},
        {"{\"name\": \"main\", \"repetition\": 4}", "passes"},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed program text tells which row
    // failed, since the rows have no names.
    for (const Case& c : cases) EXPECT_EQ(routine_check_refusal(doc(c.program)), c.message) << c.program;
}

}  // namespace
