/*
 * Checks the verdict built for a refused job: each case hands a job as JSON and a refusal message
 * to refused_job_verdict and reads the fields that come back. The message is the same throughout,
 * so differences in parsed, repairs and critique come from the job alone. The first test varies
 * the shape of the job and its program, the second its params and repair options.
 */
#include "pulse/refused_verdict.hpp"

#include <gtest/gtest.h>

namespace vop::pulse {
namespace {

const char* reads = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
const char* message = "no method takes this job \u2014 statevector: too wide [J012]";

TEST(RefusedJobVerdict, ParsedForms) {
    // A job that is not an object holds no program to read, so the refusal message itself becomes
    // the parsed text. The expected code, J012, is the bracketed end of that message.
    const Json array = refused_job_verdict(Json::array({1}), message);
    EXPECT_EQ(array["parsed"], (Json{{"ok", false}, {"text", message}}));
    EXPECT_EQ(array["repairs"], Json::array());
    EXPECT_EQ(array["critique"], Json::array());
    EXPECT_EQ(array["refusal"]["message"], message);
    EXPECT_EQ(array["refusal"]["code"], "J012");
    EXPECT_EQ(array["schema"], "vop.rodavar.verdict/1");
    // Key order is checked too: schema comes first and refusal last.
    EXPECT_EQ(array.items().begin().key(), "schema");
    EXPECT_EQ((--array.end()).key(), "refusal");

    const Json pulse = refused_job_verdict(Json{{"qasm", "defcal x $0 {}"}, {"method", "pulse"}}, message);
    EXPECT_EQ(pulse["parsed"], (Json{{"ok", false},
                                     {"text", "a pulse program needs the pulse-level programs, which this build does not "
                                              "have yet"}}));
    EXPECT_EQ(pulse["critique"], Json::array());

    const Json good = refused_job_verdict(Json{{"qasm", reads}}, message);
    EXPECT_EQ(good["parsed"]["ok"], true);
    EXPECT_TRUE(good["critique"].is_array());
    EXPECT_EQ(good["level"], "parsed");
    EXPECT_EQ(good["holds"], nullptr);

    // The missing semicolon after `qubit q` fails the parse; the text then opens with a line
    // position and the critique stays an empty array.
    const Json bad = refused_job_verdict(Json{{"qasm", "OPENQASM 3.0;\nqubit q\n"}}, message);
    EXPECT_EQ(bad["parsed"]["ok"], false);
    EXPECT_TRUE(bad["parsed"]["text"].get<std::string>().starts_with("line ")) << bad["parsed"];
    EXPECT_EQ(bad["critique"], Json::array());
}

TEST(RefusedJobVerdict, ParametersAndRepairs) {
    // Parameters that do not bind leave the unbound text to be read.
    const Json unbound = refused_job_verdict(Json{{"qasm", reads}, {"params", 3}}, message);
    EXPECT_EQ(unbound["parsed"]["ok"], true);

    const char* fixable = "OPENQASM 3.0;\nqubit[1] q\nreset q;\n";
    for (const Json& off : {Json(false), Json(nullptr)}) {
        EXPECT_EQ(refused_job_verdict(Json{{"qasm", fixable}, {"repair", off}}, message)["repairs"], Json::array());
    }
    const Json repaired = refused_job_verdict(Json{{"qasm", fixable}, {"repair", true}}, message);
    // The pulse method leaves parsed not ok, yet the repairs must equal those of the plain job.
    const Json direct = refused_job_verdict(Json{{"qasm", fixable}, {"repair", true}, {"method", "pulse"}}, message);
    ASSERT_TRUE(repaired["repairs"].is_array());
    EXPECT_FALSE(repaired["repairs"].empty()) << repaired.dump();
    EXPECT_EQ(repaired["repairs"], direct["repairs"]);
    EXPECT_EQ(direct["parsed"]["ok"], false);
    // The repaired text is the one read and critiqued.
    EXPECT_EQ(repaired["parsed"]["ok"], true);
    EXPECT_EQ(refused_job_verdict(Json{{"qasm", fixable}}, message)["parsed"]["ok"], false);
}

}  // namespace
}  // namespace vop::pulse
