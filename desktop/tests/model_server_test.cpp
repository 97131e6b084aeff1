// The model-server routines against a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <mutex>

#include "main/dispatcher.hpp"
#include "main/model_server.hpp"
#include "support/local_server.hpp"

namespace vop::desktop {
namespace {

// The last request that reached one of the recording routes. The server's threads write it and the
// test's thread reads it, so both sides hold the lock.
struct Seen {
    std::mutex lock;
    std::string method, path, body;
    httplib::Headers headers;
};

class ModelServerTest : public ::testing::Test {
protected:
    // Sets up every route before either server starts. The part before "/models" or
    // "/chat/completions" is what a test passes as the address; the code under test appends the
    // rest.
    void SetUp() override {
        auto record = [this](const httplib::Request& req) {
            std::lock_guard<std::mutex> hold(seen.lock);
            seen.method = req.method;
            seen.path = req.path;
            seen.body = req.body;
            seen.headers = req.headers;
        };
        auto& s = local.server;
        s.Post("/v1/chat/completions", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            // The odd space before the brace would be lost if the reply were parsed and written
            // out again, so it shows that the body comes through byte for byte.
            res.set_content("{\"answer\": 1 }", "application/json");
        });
        s.Get("/v1/models", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("[\"m\"]", "application/json");
        });
        s.Get("/missing/models", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nothing here", "text/plain");
        });
        // This route and the next stand on either side of the limit: kBodyLimit bytes must still
        // be accepted and one byte more must be refused.
        s.Get("/exact/models", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(shell::kBodyLimit, 'a'), "text/plain");
        });
        s.Get("/over/models", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(shell::kBodyLimit + 1, 'a'), "text/plain");
        });
        // The bytes 0xff and 0xfe occur in no valid UTF-8 text.
        s.Get("/binary/models", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\xff\xfe", 2), "text/plain");
        });
        s.Get("/slow/models", [](const httplib::Request&, httplib::Response& res) {
            // Must stay well above the 200 ms limit that the timeout test passes, or that request
            // would succeed.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            res.set_content("late", "text/plain");
        });
        s.Get("/hop/models", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/v1/models"); });
        s.Get("/away/models", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:1/v1/models");
            res.set_content("moved", "text/plain");
        });
        s.Get("/loop/models", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop/models"); });
        // Counts down by one redirect per request, so /chainN takes N redirects to reach /chain0,
        // which answers.
        s.Get(R"(/chain(\d+)/models)", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_content("[\"end\"]", "application/json");
            } else {
                res.set_redirect("/chain" + std::to_string(n - 1) + "/models");
            }
        });
        // Another port of this computer, which would answer if it were reached.
        other.server.Get("/v1/models", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[\"other\"]", "application/json");
        });
        other.server.Post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"other\": 1}", "application/json");
        });
        other.start();
        // The Location is built when the request arrives, by which time the other server is
        // running and its port is known.
        s.Get("/port/models", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", other.base() + "/v1/models");
        });
        s.Post("/port/chat/completions", [this](const httplib::Request&, httplib::Response& res) {
            // Status 307 makes a client repeat the POST with its body, so following it would send
            // the chat request to the other port.
            res.status = 307;
            res.set_header("Location", other.base() + "/v1/chat/completions");
        });
        // Host and port are the local server's own, so the scheme alone differs.
        s.Get("/scheme/models", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://127.0.0.1:" + std::to_string(local.port()) + "/v1/models");
        });
        local.start();
    }
    std::string at(const std::string& path) { return local.base() + path; }

    testing::LocalServer local;
    testing::LocalServer other;
    Seen seen;
};

TEST(ModelServerAddress, RefusesWhatIsNotHttpOrHttps) {
    const struct {
        const char* address;
        const char* message;
    } cases[] = {
        {" HTTPS://h/ ", "HTTPS://h: a model server's address starts with http:// or https://"},
        {"https://", "https:: a model server's address starts with http:// or https://"},
        {"   ", ": a model server's address starts with http:// or https://"},
        {"\u3000ftp://h//\u00a0", "ftp://h: a model server's address starts with http:// or https://"},
        {"http://192.168.1.4:8080/v1",
         "http://192.168.1.4:8080/v1: http:// reaches only a model server on this computer (127.0.0.1, [::1] or "
         "localhost); use https://"},
    };
    for (const auto& c : cases) {
        auto url = check_model_server(c.address, "/models");
        ASSERT_FALSE(url) << c.address;
        EXPECT_EQ(url.error(), c.message);
    }
}

TEST(ModelServerAddress, TrimsBlanksAndEverySlash) {
    // All three trailing slashes go before "/models" is appended, so no doubled slash is left in
    // the path.
    EXPECT_EQ(*check_model_server(" https://h.example/v1/// ", "/models"), "https://h.example/v1/models");
    EXPECT_EQ(*check_model_server("http://[::1]:8/", "/chat/completions"), "http://[::1]:8/chat/completions");
    EXPECT_EQ(*check_model_server("http://localhost", "/models"), "http://localhost/models");
}

TEST(ModelServerCommands, ModelsRefusesAnUpperCaseSchemeAsTheErrorObject) {
    Caldra caldra;
    auto reply = models_command(caldra, CallArgs{"models", {Json(" HTTPS://h/ ")}});
    // A refusal is still an ok reply; the failure travels in its text as the error object, which
    // is where a caller has to look.
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "{\"error\":\"HTTPS://h: a model server's address starts with http:// or https://\"}");
}

TEST_F(ModelServerTest, ChatSendsTheBodyUnchangedAndAnswersTheServersBody) {
    Caldra caldra;
    // Builds the server's address with a blank at each end and two trailing slashes, so the chat
    // command is shown to trim as the models command does.
    std::string endpoint = " ";
    endpoint.append(at("/v1//")).append(" ");
    // The body is deliberately not JSON: it must reach the server as given, neither parsed nor
    // refused.
    auto reply = chat_command(caldra, CallArgs{"chat", {Json(endpoint), Json("not json")}});
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "{\"answer\": 1 }");
    std::lock_guard<std::mutex> hold(seen.lock);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/chat/completions");
    EXPECT_EQ(seen.body, "not json");
    // Asserted rather than expected, because the next line dereferences what find returns.
    ASSERT_EQ(seen.headers.count("content-type"), 1u);
    EXPECT_EQ(seen.headers.find("content-type")->second, "application/json");
    EXPECT_EQ(seen.headers.count("authorization"), 0u);
    EXPECT_EQ(seen.headers.count("expect"), 0u);
}

TEST_F(ModelServerTest, ModelsIsAGetWithNoBodyAndNoContentType) {
    // Called beneath the command, this gives the body or a plain error string, without the error
    // object around it.
    auto answer = llm_list_models(at("/v1"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "[\"m\"]");
    std::lock_guard<std::mutex> hold(seen.lock);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.body, "");
    EXPECT_EQ(seen.headers.count("content-type"), 0u);
}

TEST_F(ModelServerTest, FailuresNameTheUrlAndTheClientsDescription) {
    Caldra caldra;
    // The error carries the full address asked and the status; the 404's own text, "nothing here",
    // does not appear in it.
    EXPECT_EQ(models_command(caldra, CallArgs{"models", {Json(at("/missing"))}}).text,
              "{\"error\":\"" + at("/missing") + "/models: http status: 404\"}");
    EXPECT_EQ(models_command(caldra, CallArgs{"models", {Json(at("/over"))}}).text,
              "{\"error\":\"" + at("/over") + "/models: the response body is larger than request limit: 10485760\"}");
    auto exact = llm_list_models(at("/exact"));
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->size(), shell::kBodyLimit);
    EXPECT_EQ(llm_list_models(at("/binary")).error(), at("/binary") + "/models: the response body is not UTF-8 text");
    // The 200 ms limit runs out while the route still sleeps its 600 ms.
    EXPECT_EQ(llm_list_models(at("/slow"), std::chrono::milliseconds(200)).error(),
              at("/slow") + "/models: timeout: global");
    // The test counts on nothing listening on port 1 of this computer.
    EXPECT_EQ(llm_list_models("http://127.0.0.1:1").error(), "http://127.0.0.1:1/models: connection failed");
    // The .invalid top-level domain is reserved so that it never resolves, which makes the lookup
    // fail on any network.
    EXPECT_EQ(llm_list_models("https://host.invalid").error(), "https://host.invalid/models: host not found");
}

TEST_F(ModelServerTest, RedirectsOnTheOriginAreFollowed) {
    // The Location here is a bare path, which resolves to the same scheme, host and port.
    auto same = llm_list_models(at("/hop"));
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ(*same, "[\"m\"]");
    // Five redirects are followed; the sixth is refused.
    auto five = llm_list_models(at("/chain5"));
    // /chain5 goes through /chain4, /chain3, /chain2 and /chain1 to /chain0, which is exactly five
    // redirects.
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(*five, "[\"end\"]");
    // The message names the address first asked, not the one where the following stopped.
    EXPECT_EQ(llm_list_models(at("/chain6")).error(),
              at("/chain6") + "/models: more than 5 redirects: use the final address itself");
}

// A redirect that is not followed is a failure, answered as the error object and never as the
// redirect's own (empty) body.
TEST_F(ModelServerTest, RedirectsThatAreRefusedAnswerTheErrorObject) {
    Caldra caldra;
    const std::string elsewhere = " is refused: redirects are followed only on the same scheme, host and port; use that address itself";
    // Each case changes one thing about the origin or revisits an address: another port, another
    // host, another scheme, and a route that redirects to itself. The last has the right origin,
    // so it is refused for the loop and not as being elsewhere.
    const struct {
        std::string path, target, why;
    } cases[] = {
        {"/port", other.base() + "/v1/models", elsewhere},
        {"/away", "http://localhost:1/v1/models", elsewhere},
        {"/scheme", "https://127.0.0.1:" + std::to_string(local.port()) + "/v1/models", elsewhere},
        {"/loop", at("/loop/models"), " loops back to an address already visited"},
    };
    for (const auto& c : cases) {
        const auto reply = models_command(caldra, CallArgs{"models", {Json(at(c.path))}});
        EXPECT_TRUE(reply.ok);
        // Written through the same JSON type as the reply, so quoting and escaping agree.
        const Json expected = {{"error", at(c.path) + "/models: the redirect to " + c.target + c.why}};
        EXPECT_EQ(reply.text, expected.dump()) << c.path;
    }
    // The other server would answer {"other": 1} to this POST; getting the error object instead
    // shows that its answer was not used.
    const auto chat = chat_command(caldra, CallArgs{"chat", {Json(at("/port")), Json("{}")}});
    const Json expected = {{"error", at("/port") + "/chat/completions: the redirect to " + other.base() +
                                         "/v1/chat/completions" + elsewhere}};
    EXPECT_EQ(chat.text, expected.dump());
}

}  // namespace
}  // namespace vop::desktop
