// The provider job request check: each refusal in its order, with its exact text.
#include "planner/provider_request.hpp"

#include <gtest/gtest.h>

namespace provider_request_tests {

using vop::planner::check_provider_request;
using vop::planner::Json;

// Checks check_provider_request by giving it small job requests and comparing its answers word for
// word. Most requests are the two-qubit job below with one member set, so the answer shows which
// rule spoke. answer_of turns each outcome into one string, which lets passes and refusals share a
// table. The last test reads the fields of an accepted request instead, to pin the defaults and
// the choice of provider name.
const char* kBellText =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

Json bell_job() { return Json{{"qasm", kBellText}}; }

// Returns the error text, or "(passes)" for an accepted request, a text that no expected refusal
// uses. The default name "lab" stands for the one the caller supplies apart from the request.
std::string answer_of(const Json& request, std::optional<std::string> name = std::string("lab")) {
    auto checked = check_provider_request(request, name);
    return checked ? std::string("(passes)") : checked.error();
}

TEST(ProviderRequest, Refusals) {
    const std::string naming = "a provider job names its provider: \"provider\": \"<name>\"";
    const std::string qasm = "a job needs \"qasm\": an OpenQASM 3 program";
    // Builds a fresh job on each call and sets one member, so no case inherits the change of
    // another.
    auto with = [](const char* member, Json value) {
        Json request = bell_job();
        request[member] = std::move(value);
        return request;
    };
    // Neighbouring cases mark where a rule turns. Null observables count as absent while an empty
    // list is refused; empty options pass as an object but not as a list; "auto" passes and "Auto"
    // does not. Shots run from 1 to 1000000 inclusive. The inexact number is 2^53 + 1, two past
    // the greatest whole number allowed, and its refusal gives the path to it through the object
    // and the list.
    const struct {
        const char* label;
        Json request;
        std::optional<std::string> name;
        std::string answer;
    } cases[] = {
        {"no name", bell_job(), std::nullopt, naming},
        {"empty name wins over the caller's", with("provider", ""), std::string("lab"), naming},
        {"a number falls back to the caller's name", with("provider", 5), std::string("lab"), "(passes)"},
        {"not an object", Json::array(), std::string("lab"), qasm},
        {"no qasm", Json{{"shots", 5}}, std::string("lab"), qasm},
        {"inexact number", with("extra", Json{{"deep", Json::array({1, 9007199254740993ULL})}}), std::string("lab"),
         "`extra.deep[1]`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every "
         "JSON reader reads it alike and the receipt binds it"},
        {"observables null", with("observables", nullptr), std::string("lab"), "(passes)"},
        {"observables empty", with("observables", Json::array()), std::string("lab"),
         "\"observables\": a device answers counts; ask for shots, and take expectation values from the counts"},
        {"amplitudes", with("amplitudes", Json::array({"00"})), std::string("lab"),
         "\"amplitudes\": a device answers counts, not amplitudes"},
        {"noise", with("noise", Json{{"depolarizing", 0.1}}), std::string("lab"),
         "\"noise\": a device's noise is its own; a noise model is for the engine's methods"},
        {"method Auto", with("method", "Auto"), std::string("lab"),
         "\"method\": \"Auto\" names one of the engine's methods; a provider job runs on the provider's device"},
        {"method provider", with("method", "provider"), std::string("lab"), "(passes)"},
        {"method auto", with("method", "auto"), std::string("lab"), "(passes)"},
        {"options empty", with("options", Json::object()), std::string("lab"), "(passes)"},
        {"options one member", with("options", Json{{"x", 1}}), std::string("lab"),
         "\"options\": a provider job takes none; the options are the engine's methods'"},
        {"options list", with("options", Json::array()), std::string("lab"),
         "\"options\": a provider job takes none; the options are the engine's methods'"},
        {"mid-circuit", Json{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; c[0] = measure q[0]; "
                                      "x q[0]; c[0] = measure q[0];"}},
         std::string("lab"),
         "this program measures a qubit and then acts on it, resets a qubit after its first gate, or acts on measured "
         "bits; a provider job takes programs whose measurements all come at the end"},
        {"shots 0", with("shots", 0), std::string("lab"), "a provider job asks for counts: give at least one shot"},
        {"shots most", with("shots", 1000000), std::string("lab"), "(passes)"},
        {"shots one more", with("shots", 1000001), std::string("lab"), "1000001 shots; at most 1000000"},
        {"shots fractional", with("shots", 2.5), std::string("lab"), "\"shots\" is a whole number"},
        {"shots text", with("shots", "5"), std::string("lab"), "\"shots\" is a whole number"},
        {"seed negative", with("seed", -1), std::string("lab"), "\"seed\" is a whole number"},
    };
    // The whole text is compared, so rewording a refusal means changing its case here too. The
    // label tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(answer_of(c.request, c.name), c.answer) << c.label;
}

TEST(ProviderRequest, AnglesMustBeDyadic) {
    // 0.3 radians is 0.3/(2π) of a turn, which is irrational and so never m/2^k. By contrast π/4
    // is 2π·1/2^3 and would be dyadic.
    const std::string answer = answer_of(Json{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; bit[1] c; "
                                                       "rx(0.3) q[0]; c = measure q;"}});
    // Only the opening up to the colon is held; the detail after it can change without failing
    // this test.
    EXPECT_TRUE(answer.starts_with("a provider job is compiled exactly to the device's own gates, so every angle must "
                                   "be a dyadic multiple of 2\u03c0 (2\u03c0m/2^k): "))
        << answer;
}

TEST(ProviderRequest, CheckedFields) {
    Json request = bell_job();
    // Zero is a seed like any other. The seed is optional, and an empty optional does not equal
    // 0u, so the comparison below also proves that the seed was kept.
    request["seed"] = 0;
    request["provider"] = "bench";
    auto checked = check_provider_request(request, std::string("lab"));
    // Stops the test on a refusal, since the lines below read through the result.
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(checked->seed, 0u);
    // The request gives no shots, so this is the default.
    EXPECT_EQ(checked->shots, 1024u);
    // The request's own "provider" wins over the caller's "lab".
    EXPECT_EQ(checked->provider, "bench");
    EXPECT_EQ(checked->program.num_qubits, 2u);
    request["shots"] = 7;
    request.erase("seed");
    // No caller's name is needed here because the request still carries "provider": "bench". With
    // the seed erased, the checked job holds none instead of a made-up value.
    auto seven = check_provider_request(request, std::nullopt);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->shots, 7u);
    EXPECT_FALSE(seven->seed);
}

}  // namespace provider_request_tests
