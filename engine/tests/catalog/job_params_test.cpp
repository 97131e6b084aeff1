// Binding a job's parameters to its program text.
#include <gtest/gtest.h>

#include "catalog/job_params.hpp"

namespace {

using vop::bind_params;
using Json = nlohmann::ordered_json;

// One float parameter and one gate that uses it, so a binding that succeeds has exactly one
// declaration to rewrite.
const char* theta_program = "OPENQASM 3.0; input float theta; qubit q; rx(theta) q;";

// With nothing to bind, the text must come back byte for byte, its newlines and double space
// included.
TEST(BindParams, UnchangedTexts) {
    const std::string plain = "OPENQASM 3.0;\nqubit q;  h q;\n";
    const Json empty = Json::object();
    const Json null = nullptr;
    // A null pointer, an empty object and a JSON null all count as giving no parameters.
    for (const Json* params : {static_cast<const Json*>(nullptr), &empty, &null}) {
        EXPECT_EQ(bind_params(plain, params).value(), plain);
    }
}

// Pins each refusal's full text. In the row with both an undeclared `x` and a bad `theta`, only
// `x` is reported, so a change in the order of the checks shows up here.
TEST(BindParams, Refusals) {
    struct Case {
        const char* program;
        const char* params;
        std::string message;
    } cases[] = {
        {theta_program, "{}",
         "the program's parameter `theta` (`input float theta;`) has no value: give it in \"params\", as "
         "{\"theta\": 0.5}, or sweep it [Q114] [J050]"},
        {theta_program, R"({"theta": "0.3"})", "params: `theta` takes a finite number, not \"0.3\" [J050]"},
        {"OPENQASM 3.0; input int n; qubit q;", R"({"n": 3})",
         "params: `n` is an integer input, a generator's size, not a parameter: the program is written out at it "
         "first (\"inputs\" on the MCP tools, --input on the command line), or swept [J050]"},
        {"OPENQASM 3.0; qubit q;", R"({"n": 3})",
         "params: the program declares no parameter `n` (`input float n;` or `input angle n;`) [Q114] [J050]"},
        {theta_program, "[0.3]", "\"params\" is an object: each parameter's name and its value, as {\"theta\": 0.3} [J050]"},
        {theta_program, R"({"x": 1, "theta": "bad"})",
         "params: the program declares no parameter `x` (`input float x;` or `input angle x;`) [Q114] [J050]"},
        {"OPENQASM 3.0; input float[64] theta; qubit q;", "{}",
         "the program's parameter `theta` (`input float[64] theta;`) has no value: give it in \"params\", as "
         "{\"theta\": 0.5}, or sweep it [Q114] [J050]"},
    };
    for (const Case& c : cases) {
        const Json params = Json::parse(c.params);
        auto bound = bind_params(c.program, &params);
        // An assert, because the next line reads error(), which only a refusal has.
        ASSERT_FALSE(bound.ok()) << c.params;
        EXPECT_EQ(bound.error(), c.message);
    }
    // The names p0 to p1024 are all undeclared in the program, yet the count is what gets
    // reported: the limit of 1024 is checked before the names.
    Json many = Json::object();
    for (int i = 0; i < 1025; ++i) many["p" + std::to_string(i)] = 1;
    EXPECT_EQ(bind_params(theta_program, &many).error(), "1025 params; a job binds at most 1024 [J050]");
}

TEST(BindParams, WritesTheValue) {
    const Json params = Json::parse(R"({"theta": 2})");
    const auto bound = bind_params(theta_program, &params);
    ASSERT_TRUE(bound.ok()) << bound.error();
    // The JSON integer 2 must be written as the float literal 2.0, and the `input` declaration
    // becomes a `const` one.
    EXPECT_NE(bound->find("const float theta = 2.0;"), std::string::npos) << *bound;
}

}  // namespace
