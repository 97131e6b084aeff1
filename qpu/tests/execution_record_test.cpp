/*
 * Checks the record of what a client sent with a job, and the escaping of text placed in urls. The
 * record is compared as dumped text, so its member order is fixed here; the escaping cases run
 * each text through both the single-piece and the whole-path form.
 */
#include "lib/execution.hpp"
#include "lib/percent_encode.hpp"

#include <gtest/gtest.h>

namespace vop::qpu {
namespace {

TEST(ExecutionRecord, MembersFieldsAndPointers) {
    // Two of the pointers lead nowhere: /noise/model is absent and /set/deeper tries to step into
    // the number 1. Both must be skipped without an error, while the false at /settings/off is a
    // found value and must be kept.
    Json body = Json::parse(R"({"shots": 1, "settings": {"off": false}, "set": 1, "input": {"gateset": "native"}})");
    // The field names come out sorted although the body writes shots first. The five words fill
    // mitigation, twirling, decoupling, remapping and optimisation in that order.
    Json record = execution_record(body, {"/input/gateset", "/settings/off", "/noise/model", "/set/deeper"}, {{"fixed", true}},
                                   {"off", "default", "default", "off", "default"}, true, "a note");
    EXPECT_EQ(record.dump(),
              R"({"stated_by":"client","sent":{"fields":["input","set","settings","shots"],"settings":{"/input/gateset":"native",)"
              R"("/settings/off":false,"fixed":true}},"verbatim":true,"note":"a note","mitigation":"off","twirling":"default",)"
              R"("decoupling":"default","remapping":"off","optimisation":"default"})");
    Json empty = execution_record(Json::array(), {"/a"}, {}, {"default", "default", "default", "default", "default"}, false, "n");
    EXPECT_EQ(empty["sent"].dump(), R"({"fields":[],"settings":{}})");
}

TEST(PercentEncoding, PiecesPathsAndJobIds) {
    struct Case {
        const char* text;
        const char* piece;
        const char* path;
    };
    const Case cases[] = {
        {"arn:aws:braket:eu-north-1::device/qpu/x/y", "arn%3Aaws%3Abraket%3Aeu-north-1%3A%3Adevice%2Fqpu%2Fx%2Fy",
         "arn%3Aaws%3Abraket%3Aeu-north-1%3A%3Adevice/qpu/x/y"},
        {"vop-rodavar/t1", "vop-rodavar%2Ft1", "vop-rodavar/t1"},
        {"a//b c~_.", "a%2F%2Fb%20c~_.", "a//b%20c~_."},
        {"\xC3\xA9%", "%C3%A9%25", "%C3%A9%25"},
        {"", "", ""},
    };
    // The piece form escapes a slash as %2F, while the path form keeps it as a separator, even
    // when doubled.
    for (const auto& c : cases) {
        EXPECT_EQ(percent_encode(c.text), c.piece) << c.text;
        EXPECT_EQ(encode_path_segments(c.text), c.path) << c.text;
    }
    EXPECT_EQ(job_id_in_url("job-1_a.b~").value(), "job-1_a.b~");
    EXPECT_EQ(job_id_in_url("../x").value(), "..%2Fx");
    EXPECT_EQ(job_id_in_url("a?b").value(), "a%3Fb");
    EXPECT_EQ(job_id_in_url("...").value(), "...");
    // Escaping leaves dots alone, so these two would stand in a url as steps to the same or the
    // parent folder. Three dots have no such meaning and pass.
    for (const char* bad : {".", ".."})
        EXPECT_EQ(job_id_in_url(bad).error().display(), "unexpected answer: the service's job id is not one a url can carry");
}

}  // namespace
}  // namespace vop::qpu
