// The header lines each cloud client hands to curl, in order, read from the configuration file
// that a stand-in curl records; the stand-in answers every request with one canned body.
#include <gtest/gtest.h>

#include "cloud_tasks/cloud_tasks_client.hpp"
#include "fake_programs.hpp"
#include "native_turns/turns_client.hpp"
#include "prx_circuits/prx_client.hpp"
#include "sampler_v2/sampler_client.hpp"

namespace vop::qpu {
namespace {

// Puts a shell script named curl in a temporary folder and points the transport at it. Each
// request appends its configuration file to configs, and headers_of later cuts that file back into
// requests. A test sets the reply, drives a client, then compares header names by request number,
// counted from 0 over all clients of that test.
class RecordingCurl : public ::testing::Test {
protected:
    void SetUp() override {
        const auto d = dir.path().string();
        // The script takes its second argument as the configuration file, copies it and adds a
        // separator line. It drains its standard input so that the writer is not cut off, then
        // prints the reply and the status 200 on a line of its own.
        testing::write_script(dir.path() / "curl", "#!/bin/sh\ncat \"$2\" >> " + d + "/configs\necho '=====' >> " + d +
                                                       "/configs\ncat > /dev/null\ncat " + d + "/reply\nprintf '\\n200'\n");
        transport.program = (dir.path() / "curl").string();
    }
    // The body stays in place for all later requests until it is replaced, and it must be set
    // before the first one.
    void reply(const std::string& body) { testing::write_text(dir.path() / "reply", body); }
    // The header lines of the n-th request, in order.
    std::vector<std::string> headers_of(std::size_t n) {
        std::string all = testing::read_text(dir.path() / "configs");
        std::vector<std::string> requests;
        // The separator with its line end is 6 characters, so the next request starts at end + 6.
        for (std::size_t at = 0, end; (end = all.find("=====\n", at)) != std::string::npos; at = end + 6)
            requests.push_back(all.substr(at, end - at));
        std::vector<std::string> out;
        // A request that was not made gives an empty list, so the comparison fails plainly instead
        // of reading past the end.
        if (n >= requests.size()) return out;
        std::size_t at = 0;
        for (std::size_t end; (end = requests[n].find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = requests[n].substr(at, end - at);
            // The prefix is 10 characters long, so the name runs from there to the first colon.
            // For Accept the colon is at 16, and 16 - 10 = 6 characters are taken.
            if (line.rfind("header = \"", 0) == 0) out.push_back(line.substr(10, line.find(':') - 10));
        }
        return out;
    }
    testing::TempFolder dir;
    CurlTransport transport;
};

using Names = std::vector<std::string>;

TEST_F(RecordingCurl, SamplerExchangeThenServiceHeaders) {
    SamplerSettings s{"key-0001", "crn", "ibm_a", "http://127.0.0.1:1/api/v1", "http://127.0.0.1:1/identity/token"};
    SamplerClient c(transport, s);
    // One body has to serve both requests of this submit: the exchange reads the access token from
    // it and the submission reads the job id.
    reply(R"({"access_token":"tok-0001","id":"j"})");
    NativeProgram p;
    ASSERT_TRUE(c.submit(p, 1));
    EXPECT_EQ(headers_of(0), (Names{"Content-Type", "Accept"}));
    EXPECT_EQ(headers_of(1), (Names{"Content-Type", "Authorization", "Service-CRN", "IBM-API-Version", "Accept"}));
}

TEST_F(RecordingCurl, TurnsAndPrxHeaders) {
    NativeTurnsClient turns(transport, TurnsSettings{"key-0001", "simulator", "http://127.0.0.1:1/v0.4", std::nullopt});
    reply(R"({"id":"j","status":"ready"})");
    NativeProgram p;
    p.basis = targets::NativeBasis::gpizz;
    ASSERT_TRUE(turns.submit(p, 1));
    ASSERT_TRUE(turns.status("j"));
    EXPECT_EQ(headers_of(0), (Names{"Content-Type", "Authorization", "Accept"}));
    // The status request has no Content-Type, unlike the submission before it.
    EXPECT_EQ(headers_of(1), (Names{"Authorization", "Accept"}));

    PrxCircuitsClient prx(transport, PrxSettings{"token-0001", "demo", "http://127.0.0.1:1/api/v1"});
    reply(R"([{"measurement_keys":["c0"],"counts":{"1":2}}])");
    NativeProgram one;
    one.basis = targets::NativeBasis::prxcz;
    one.final_layout = {0};
    ASSERT_TRUE(prx.parse_result("j", one, 2, std::nullopt));
    // The prx request has index 2 because configs already holds the two requests of the turns
    // client.
    EXPECT_EQ(headers_of(2), (Names{"Authorization", "Accept", "Accept-Encoding"}));
}

TEST_F(RecordingCurl, CloudTasksSignedHeadersLast) {
    auto made = new_cloud_tasks_client(transport, SigningKeys{"AKID", "secret", std::string("session")}, "eu-north-1", "arn:d",
                                       "my-results");
    ASSERT_TRUE(made);
    auto& c = made.value();
    // The same body answers the device lookup and the task creation. The capabilities are JSON
    // text inside a string, so they are parsed a second time.
    Json d = Json::object();
    d["deviceName"] = "SV1";
    d["deviceType"] = "SIMULATOR";
    d["deviceCapabilities"] = R"({"paradigm": {"qubitCount": 2}})";
    d["rodavarTaskArn"] = "arn:aws:braket:eu-north-1:1:rodavar-task/t";
    reply(d.dump());
    NativeProgram p;
    p.final_layout = {0};
    ASSERT_TRUE(c.submit(p, 1));
    // The session token given with the keys adds the last header, and the lookup differs from the
    // submission in its first header.
    EXPECT_EQ(headers_of(0), (Names{"Accept", "Authorization", "x-amz-date", "x-amz-content-sha256", "x-amz-security-token"}));
    EXPECT_EQ(headers_of(1), (Names{"Content-Type", "Authorization", "x-amz-date", "x-amz-content-sha256", "x-amz-security-token"}));
}

}  // namespace
}  // namespace vop::qpu
