/*
 * Exercises check_job_history, which holds a job request against a version history. request_of
 * pairs a fresh attestation with the text the job ran; each test then alters the request, the
 * history or the seals and reads the problems list in the answer. A mismatch is a successful
 * answer with "ok" false, while a request whose history cannot be read or matched to a version is
 * an error. Seals are judged by the key text that own() supplies.
 */
#include "versions/job_check.hpp"

#include <gtest/gtest.h>

#include "qasm/unroll.hpp"
#include "receipt/did_key.hpp"
#include "versions/reports.hpp"
#include "versions_support.hpp"

namespace vop::versions::job_check_test {
namespace {

using support::Grown;
using support::Rng;

// The range includes both ends, so n = 2 puts h on q[0] and q[1]. Because n is an input, this
// stored source differs from the text a job runs once n is bound.
const std::string program = "OPENQASM 3.0;\ninput int n;\nqubit[3] q;\nfor int i in [0:n-1] { h q[i]; }\n";

// Built on the first call and then shared. It is the key text of test_key, the key the Grown
// histories are sealed with, so an untouched history gives no seal problem.
const std::string& own() {
    static const std::string key = did_key_text(support::test_key().public_key);
    return key;
}

// v0 only declares the register; v1, committed on v0 by an assistant, holds the program with the
// input.
Grown two_versions() {
    Grown g;
    g.start("OPENQASM 3.0;\nqubit[3] q;\n").commit("v0", program, support::assistant());
    return g;
}

// The request a run of the version makes: its attestation and its program as run.
Json request_of(const std::vector<Version>& h, const std::string& id, const qasm::ProgramInputs& inputs,
                const std::string& qasm) {
    Json request = Json::object();
    request["qasm"] = qasm;
    // Dereferenced without a check, so id must name a version in h that attests successfully with
    // these inputs.
    request["history"] = *attest_version(h, id, inputs);
    return request;
}

TEST(JobCheck, AttestedRunsCheckAndAnyChangedByteIsFound) {
    Grown g = two_versions();
    // The attestation is right, but the text still has n unbound, so the program mismatch is the
    // only problem reported.
    const Json request = request_of(g.versions, "v1", {{"n", 2}}, program);
    // The qasm must be the program with its inputs bound: find it from the check's own answer.
    auto wrong = check_job_history(g.versions, request, own());
    ASSERT_TRUE(wrong) << wrong.error();
    EXPECT_EQ((*wrong)["problems"], Json::array({"the job did not run v1's program"}));

    Grown plain;
    plain.start("OPENQASM 3.0;\nqubit q;\n").commit("v0", "OPENQASM 3.0;\nqubit q;\nh q;\n");
    // With no inputs there is nothing to bind, and the stored source is already the program as
    // run.
    const Json good = request_of(plain.versions, "v1", {}, plain.versions[1].source);
    auto ok = check_job_history(plain.versions, good, own());
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->dump(), R"({"ok":true,"version":"v1","problems":[]})");
    // The same request nested under "request", next to a result, must give the very same answer.
    EXPECT_EQ(*check_job_history(plain.versions, Json{{"request", good}, {"result", 1}}, own()), *ok);
    Rng rng{106};
    for (int trial = 0; trial < 10; ++trial) {
        // Each trial starts again from the good request, so exactly one byte differs.
        Json changed = good;
        std::string qasm = changed["qasm"];
        // Flipping one bit always changes the byte: 'h' (0x68) becomes 'H' (0x48), and a newline
        // (0x0A) becomes '*' (0x2A). The text stays ASCII, so it is still a valid JSON string.
        qasm[rng.below(qasm.size())] ^= 0x20;
        changed["qasm"] = qasm;
        auto answer = check_job_history(plain.versions, changed, own());
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["ok"], false);
        EXPECT_EQ((*answer)["problems"], Json::array({"the job did not run v1's program"}));
    }
}

TEST(JobCheck, InputsAreBoundBeforeComparing) {
    Grown g = two_versions();
    auto bound = qasm::qasm_instantiate(program, {{"n", 2}});
    ASSERT_TRUE(bound);
    // The attestation carries n = 2 and the job carries the text made with n = 2. The check binds
    // the attested inputs into v1's source before it compares.
    auto answer = check_job_history(g.versions, request_of(g.versions, "v1", {{"n", 2}}, *bound), own());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], true) << answer->dump();
    // "inputs": {} means no inputs, but the fresh attestation then has no "inputs" member.
    Grown plain;
    plain.start("OPENQASM 3.0;\nqubit q;\n");
    Json empty_inputs = request_of(plain.versions, "v0", {}, plain.versions[0].source);
    empty_inputs["history"]["inputs"] = Json::object();
    EXPECT_EQ((*check_job_history(plain.versions, empty_inputs, own()))["problems"],
              Json::array({"the request's account of v0 is not the history's"}));
}

TEST(JobCheck, AccountsCompareAsValues) {
    Grown plain;
    plain.start("OPENQASM 3.0;\nqubit q;\nh q;\n");
    const Json good = request_of(plain.versions, "v0", {}, plain.versions[0].source);
    Json reordered = good;
    Json account = Json::object();
    std::vector<std::string> keys;
    // Inserting at the front reverses the member order while leaving every value alone.
    for (const auto& [k, v] : good["history"].items()) keys.insert(keys.begin(), k);
    for (const auto& k : keys) account[k] = good["history"][k];
    reordered["history"] = account;
    EXPECT_EQ((*check_job_history(plain.versions, reordered, own()))["ok"], true);
    Json as_float = good;
    // The JSON library's own comparison treats 1 and 1.0 as equal, so this case pins a stricter
    // rule: a whole number and a float are different accounts.
    as_float["history"]["versions"] = 1.0;
    EXPECT_EQ((*check_job_history(plain.versions, as_float, own()))["problems"],
              Json::array({"the request's account of v0 is not the history's"}));
    // The history's own problems come first.
    auto broken = plain.versions;
    // The digest covers the time, so changing it alone breaks recomputation. The stored digest is
    // untouched, and the request's head therefore still finds v0.
    broken[0].at = 99;
    auto answer = check_job_history(broken, good, own());
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["problems"][0], "v0: its digest does not recompute");
    EXPECT_EQ((*answer)["version"], "v0");
}

// Seals are judged against the user's key, not against whoever sealed v0: a history re-sealed
// throughout by a stranger is not theirs, and one whose v0 alone was re-sealed names only v0.
TEST(JobCheck, SealsAreJudgedAgainstTheUsersKey) {
    Grown g;
    g.start("OPENQASM 3.0;\nqubit q;\n").commit("v0", "OPENQASM 3.0;\nqubit q;\nh q;\n").commit("v1", "OPENQASM 3.0;\nqubit q;\nx q;\n");
    std::array<std::uint8_t, 32> seed{};
    // A fixed seed gives the stranger the same key on every run.
    seed.fill(9);
    const SigningKey stranger = signing_key_from_seed(seed);
    const std::string other = did_key_text(stranger.public_key);
    // Works on a copy and replaces only the seals. The digests still recompute and the new
    // signatures are valid for them, so the signer's identity is all that can be reported.
    const auto resealed = [&](std::vector<std::size_t> which) {
        auto h = g.versions;
        for (std::size_t k : which) h[k].seal = sign_receipt(stranger, seal_request(h[k].digest), Json::object());
        return h;
    };
    const auto foreign = [&](const std::string& id) { return id + " is sealed by " + other + ", not by this history's signer"; };
    // Attested once from the original history. An attestation holds nothing taken from the seals,
    // so the one request suits all three histories below.
    const Json job = request_of(g.versions, "v2", {}, g.versions[2].source);
    // Problems are expected in version order, one for each foreign seal; the versions still sealed
    // by the user add none.
    const std::vector<std::pair<std::vector<Version>, Json>> cases = {
        {g.versions, Json::array()},
        {resealed({0, 1, 2}), Json::array({foreign("v0"), foreign("v1"), foreign("v2")})},
        {resealed({0}), Json::array({foreign("v0")})},
    };
    for (const auto& [history, problems] : cases) {
        auto answer = check_job_history(history, job, own());
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ((*answer)["problems"], problems);
        EXPECT_EQ((*answer)["ok"], problems.empty());
    }
}

TEST(JobCheck, Refusals) {
    Grown plain;
    plain.start("OPENQASM 3.0;\nqubit q;\n");
    const std::string digest = plain.versions[0].digest;
    // The head is looked up among digests, not ids, which is why "v0" is not found. The last two
    // cases use a real digest so that the refusal comes from the inputs, and the message leads
    // down to the member at fault.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json(3), "the request carries no history"},
        {Json{{"qasm", "x"}}, "the request carries no history"},
        {Json{{"request", {{"qasm", "x"}}}}, "the request carries no history"},
        {Json{{"history", "h"}}, "the request's history names no head"},
        {Json{{"history", {{"head", 4}}}}, "the request's history names no head"},
        {Json{{"history", {{"head", "v0"}}}}, "no version here has the digest v0"},
        {Json{{"history", {{"head", digest}, {"inputs", nullptr}}}},
         "the request's history: inputs: inputs: found null where an object was expected"},
        {Json{{"history", {{"head", digest}, {"inputs", {{"n", 1.5}}}}}},
         "the request's history: inputs: n: found the number 1.5 where a signed 64-bit whole number was expected"},
    };
    for (const auto& [job, message] : cases) {
        auto answer = check_job_history(plain.versions, job, own());
        ASSERT_FALSE(answer) << job.dump();
        EXPECT_EQ(answer.error(), message);
    }
    // A request without "qasm" is a problem, not a failure.
    Json no_qasm = request_of(plain.versions, "v0", {}, "");
    no_qasm.erase("qasm");
    EXPECT_EQ((*check_job_history(plain.versions, no_qasm, own()))["problems"], Json::array({"the job did not run v0's program"}));
}

}  // namespace
}  // namespace vop::versions::job_check_test
