/*
 * Tests the transport that runs curl as a child process, from the configuration text it is given
 * to the answer parsed from its output. One group swaps in a shell script that saves what it was
 * given and replays a canned reply, so a test sets the reply, makes the request, then reads the
 * records. Another group runs the installed curl against a local HTTP server, for behaviour only
 * curl itself can show. The rest call the quoting, parsing, sizing and sweeping functions
 * directly. Several tests change environment variables or process-wide bounds, so they cannot run
 * side by side in one process.
 */
#include "transport/curl.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "fake_programs.hpp"

namespace vop::qpu {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// A curl stand-in: records its arguments, environment, configuration and input, then writes
// the canned reply and exits with the canned status.
class FakeCurl : public ::testing::Test {
protected:
    // The script takes its second argument as the configuration path and reads its input to the
    // end before replying. Each run overwrites the records, so they describe the latest request
    // only. If a file named endless exists, the script prints without end and never reaches the
    // reply.
    void SetUp() override {
        const auto d = dir.path().string();
        testing::write_script(dir.path() / "curl",
            "#!/bin/sh\n"
            "printf '%s\\n' \"$@\" > " + d + "/args\n"
            "env > " + d + "/env\n"
            "cat \"$2\" > " + d + "/config\n"
            "cat > " + d + "/stdin\n"
            "if [ -f " + d + "/endless ]; then yes aaaaaaaaaaaaaaaa; fi\n"
            "cat " + d + "/reply\n"
            "cat " + d + "/error >&2 2>/dev/null\n"
            "exit $(cat " + d + "/exit)\n");
        reply("\n200", 0);
        transport.program = (dir.path() / "curl").string();
    }
    // The output must be laid out as curl's write-out setting would leave it: the body, a line
    // feed, then the status. All three files are rewritten on each call, so an error text from an
    // earlier reply does not linger.
    void reply(const std::string& out, int code, const std::string& err = "") {
        write_text(dir.path() / "reply", out);
        write_text(dir.path() / "exit", std::to_string(code));
        write_text(dir.path() / "error", err);
    }
    std::string recorded(const char* name) { return read_text(dir.path() / name); }
    testing::TempFolder dir;
    CurlTransport transport;
};

TEST(CurlConfig, QuotingAndLines) {
    EXPECT_EQ(quote_config_value("a\"\\c").value(), "\"a\\\"\\\\c\"");
    // The third string needs its explicit length of 3; without it the text would end at the zero
    // byte and hold just "a".
    for (std::string bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)})
        EXPECT_EQ(quote_config_value(bad).error().display(), "configuration: a request header holds a line break");
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    CurlTransport t;
    EXPECT_EQ(curl_config_text(t, with_header(get, "A", "b")).value(),
              "url = \"https://h/x\"\nrequest = \"GET\"\nheader = \"A: b\"\nmax-time = 120\nsilent\nshow-error\n"
              "globoff\nproto = \"=http,https\"\nwrite-out = \"\\n%{http_code}\"\n");
    // An empty body is still a body: it adds the data-binary line, where std::nullopt adds none.
    get.body = "";
    get.method = HttpMethod::Put;
    auto with_body = curl_config_text(t, get).value();
    EXPECT_NE(with_body.find("request = \"PUT\"\n"), std::string::npos);
    // The expected last line is 19 characters long with its line feed, and it must close the
    // configuration.
    EXPECT_EQ(with_body.substr(with_body.size() - 19), "data-binary = \"@-\"\n");
    EXPECT_EQ(std::string("write-out = \"\\n%{http_code}\"").size(), 28u);
}

TEST(CurlOutput, StatusAfterTheLastLineFeed) {
    struct Case { std::string out; std::string want; };
    // Each expectation is "status|body" for a success or the error's display text for a failure.
    // The split is at the last line feed, so "body\n\n201" keeps one line feed in its body. A
    // leading plus is accepted and a minus is not; 65535 still fits, while 70000 is refused.
    const Case cases[] = {
        {"\n200", "200|"},
        {"{\"a\":1}\n200", "200|{\"a\":1}"},
        {"body\n\n201", "201|body\n"},
        {"x\n+404", "404|x"},
        {"x\n 503 \n", "transport: curl wrote no status"},  // the status follows the last line feed
        {"\n000", "transport: no response"},
        {"200", "transport: curl wrote no status"},
        {"\n70000", "transport: curl wrote no status"},
        {"\n", "transport: curl wrote no status"},
        {"\n+", "transport: curl wrote no status"},
        {"\n-1", "transport: curl wrote no status"},
        {"\n\xff", "transport: curl wrote no status"},
        {"\n65535", "65535|"},
    };
    for (const auto& c : cases) {
        auto r = parse_curl_output(c.out);
        EXPECT_EQ(r ? std::to_string(r.value().status) + "|" + r.value().body : r.error().display(), c.want) << c.out;
    }
}

TEST_F(FakeCurl, RunsWithOnlyItsConfigurationAndAPrivateHome) {
    reply("{}\n200", 0);
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    auto r = curl_request(transport, get);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r.value().status, 200);
    EXPECT_EQ(r.value().body, "{}");
    // The configuration is a file in memory, curl's descriptor 3: no file on disk to outlive us.
    EXPECT_EQ(recorded("args"), "--config\n/dev/fd/3\n");
    EXPECT_EQ(recorded("stdin"), "");
    EXPECT_EQ(recorded("config"), curl_config_text(transport, get).value());
    auto env = recorded("env");
    // The leading line feed keeps this from matching CURL_HOME or another name that ends in HOME.
    // Those six characters, "\nHOME=", are what the + 6 and - 6 below skip.
    auto home_line = env.find("\nHOME=");
    ASSERT_NE(home_line, std::string::npos);
    std::string home = env.substr(home_line + 6, env.find('\n', home_line + 1) - home_line - 6);
    EXPECT_NE(env.find("\nCURL_HOME=" + home + "\n"), std::string::npos);
    EXPECT_NE(env.find("XDG_CONFIG_HOME=" + home + "\n"), std::string::npos);
    struct stat st {};
    // The folder still exists after the request. It must be empty, so that curl finds no user
    // configuration in it.
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(FakeCurl, FailuresLeaveNoConfigurationFile) {
    reply("", 7, "  curl: (7) Failed to connect\n");
    HttpRequest post{"https://h/x", {}, std::string("body\n"), HttpMethod::Post};
    auto r = curl_request(transport, post);
    ASSERT_FALSE(r);
    // A non-zero exit makes the trimmed error output the message. The text already begins with
    // "curl: ", and that prefix is not added again; the channel test below shows it being added
    // when absent.
    EXPECT_EQ(r.error().display(), "transport: curl: (7) Failed to connect");
    EXPECT_EQ(recorded("stdin"), "body\n");
    reply("no line feed", 0);
    EXPECT_EQ(curl_request(transport, post).error().display(), "transport: curl wrote no status");
    reply("gone\n000", 0);
    EXPECT_EQ(curl_request(transport, post).error().display(), "transport: no response");
    reply("err\n500", 0);
    // An HTTP error status is still an answer at this level, so the result holds a value. Turning
    // it into an error is left to the channel.
    EXPECT_EQ(curl_request(transport, post).value().status, 500);

    HttpRequest bad{"https://h/\nx", {}, std::nullopt, HttpMethod::Get};
    // The script writes args on every run, so with the old copy deleted, its absence afterwards
    // proves that no program was started for the bad URL.
    fs::remove(dir.path() / "args");
    EXPECT_EQ(curl_request(transport, bad).error().display(), "configuration: a request header holds a line break");
    EXPECT_FALSE(fs::exists(dir.path() / "args"));
    CurlTransport missing;
    missing.program = (dir.path() / "no-such-curl").string();
    EXPECT_EQ(curl_request(missing, post).error().display(),
              "transport: " + missing.program + ": No such file or directory");
}

TEST_F(FakeCurl, NoCertificateStoreFromTheEnvironment) {
    const char* names[] = {"CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"};
    for (const char* name : names) ::setenv(name, (dir.path() / "forged.pem").c_str(), 1);
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    auto r = curl_request(transport, get);
    // Unset before the first assertion, since a failing ASSERT returns at once and would leave the
    // variables set for later tests.
    for (const char* name : names) ::unsetenv(name);
    ASSERT_TRUE(r) << r.error().display();
    // The added line feed lets the search below match a variable on the very first line too.
    const std::string env = "\n" + recorded("env");
    for (const char* name : names) EXPECT_EQ(env.find(std::string("\n") + name + "="), std::string::npos) << name;
}

TEST(CurlLeftovers, FilesOfGoneProcessesAreRemoved) {
    // A pid that has certainly gone: a child waited for.
    pid_t gone = ::fork();
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test process.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const fs::path own = curl_private_folder();
    fs::create_directories(own);
    ::chmod(own.c_str(), 0700);
    const fs::path left = own / ("vop-qpu-" + std::to_string(gone) + "-3.cfg");
    // The parent of the test process stands in for a live writer: its number differs from the gone
    // child's, and it is still running.
    const fs::path live = own / ("vop-qpu-" + std::to_string(::getppid()) + "-3.cfg");
    // Same gone process but another ending: the sweep must match the whole name pattern, not just
    // the number.
    const fs::path other = own / ("vop-qpu-" + std::to_string(gone) + "-3.txt");
    for (const auto& p : {left, live, other}) write_text(p, "header = \"Authorization: Bearer x\"\n");
    remove_leftover_curl_configs();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(live));  // its writer may still be running
    EXPECT_TRUE(fs::exists(other));
    fs::remove(live);
    fs::remove(other);
}

// The sweep keeps to a folder the request path would use: behind a link, or in a folder
// others may enter, nothing is removed.
TEST(CurlLeftovers, NoSweepBehindALinkOrAnOpenFolder) {
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    std::string pattern = (fs::temp_directory_path() / "vop-sweep-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path temp = pattern;
    const char* old = std::getenv("TMPDIR");
    // An optional keeps an unset TMPDIR apart from an empty one, and the copy stays valid after
    // setenv changes the variable.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", temp.c_str(), 1);
    const fs::path own = curl_private_folder();
    // Proves that the private folder follows the TMPDIR just set. Otherwise the steps below would
    // work on the user's own folder.
    ASSERT_EQ(own.parent_path(), temp);
    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    const std::string name = "vop-qpu-" + std::to_string(gone) + "-1.cfg";
    write_text(elsewhere / name, "kept");

    // The link leads to a folder with mode 0700 and a file whose name the sweep would match, so
    // only the link can hold it back.
    fs::create_directory_symlink(elsewhere, own);
    remove_leftover_curl_configs();
    EXPECT_TRUE(fs::exists(elsewhere / name)) << "swept behind a link";
    // Removes the link alone; the folder it points to stays.
    fs::remove(own);

    fs::create_directories(own);
    ::chmod(own.c_str(), 0755);
    write_text(own / name, "kept");
    remove_leftover_curl_configs();
    EXPECT_TRUE(fs::exists(own / name)) << "swept a folder others may enter";
    ::chmod(own.c_str(), 0700);
    // The same folder and file with mode 0700 are now swept, which shows that the mode alone
    // stopped the previous attempt.
    remove_leftover_curl_configs();
    EXPECT_FALSE(fs::exists(own / name));

    if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(temp);
}

TEST_F(FakeCurl, EndlessAnswerStopsAtTheLimit) {
    write_text(dir.path() / "endless", "");
    // The limit is 1 MiB. The script never stops by itself, so the request can only return if
    // reading ends at the limit and does not wait for the end of the output.
    transport.max_answer_bytes = std::size_t{1} << 20;
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    const auto refused = curl_request(transport, get);
    EXPECT_EQ(refused.error().display(),
              "transport: the provider's answer passed 1 MiB, and was not read: a read answer takes up to 5 times that, "
              "and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no more");
    // Under the budget a larger budget may read it; past the largest answer of any budget, none would.
    EXPECT_EQ(refused.error().held_open, ProviderError::HeldOpen::MemoryBudget);
    // At the largest size any budget allows, more memory would not help, so the error is not
    // marked as waiting on the budget.
    EXPECT_EQ(answer_too_long(kMostAnswerBytes).held_open, ProviderError::HeldOpen::No);
}

// Answers read at once share one bound: an answer still held counts against it, so a second
// one that would pass it is not read, and is once the first is let go.
TEST_F(FakeCurl, AnswersReadAtOnceShareOneBound) {
    // The bound belongs to the whole process, so the old value is kept and put back at the end.
    const std::size_t before = answers_read_at_once();
    set_answers_read_at_once(std::size_t{1} << 20);
    // Each answer is 716,800 bytes. One fits in the bound of 1,048,576, but two together need
    // 1,433,600.
    reply(std::string(700 << 10, 'a') + "\n200", 0);
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    auto first = curl_request(transport, get);
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_GE(answer_bytes_being_read(), std::size_t{700} << 10);
    auto second = curl_request(transport, get);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().display(),
              "transport: the provider answers being read at once passed 1 MiB, and this one was not read: answers read at "
              "once take up to 5 times that, and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no more at "
              "once; ask again when the others are read");
    EXPECT_EQ(second.error().held_open, ProviderError::HeldOpen::MemoryBudget);
    // Assigning an error destroys the answer held in first, and that is what gives its bytes back
    // to the shared count.
    first = ProviderError::transport("let go");
    EXPECT_EQ(answer_bytes_being_read(), 0u);
    // This result is a temporary that dies at the end of the statement, so the count is back at
    // zero on the next line.
    EXPECT_TRUE(curl_request(transport, get));
    EXPECT_EQ(answer_bytes_being_read(), 0u);
    set_answers_read_at_once(before);
}

// One deadline for a client's requests: each waits at most what is left of it, and none is
// started once it has passed.
TEST_F(FakeCurl, ADeadlineCutsTheWaitAndStopsLaterRequests) {
    HttpRequest get{"https://h/x", {}, std::nullopt, HttpMethod::Get};
    limit_transport(transport, RequestLimits{std::nullopt, std::nullopt, std::chrono::steady_clock::now() + std::chrono::seconds(30)});
    ASSERT_TRUE(curl_request(transport, get));
    // Slightly less than 30 seconds remain by the time the configuration is written, so the
    // remainder is rounded up to whole seconds. It also replaces the default of 120 because it is
    // smaller.
    EXPECT_NE(recorded("config").find("max-time = 30\n"), std::string::npos) << recorded("config");
    // An earlier deadline wins; a later one does not move it.
    limit_transport(transport, RequestLimits{std::nullopt, std::nullopt, std::chrono::steady_clock::now() - std::chrono::seconds(1)});
    limit_transport(transport, RequestLimits{std::nullopt, std::nullopt, std::chrono::steady_clock::now() + std::chrono::hours(1)});
    // A marker in place of the record: had the script run, it would have overwritten this text.
    write_text(dir.path() / "config", "not run");
    auto late = curl_request(transport, get);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().display(),
              "configuration: this command's time for its provider requests ran out, and this request was not sent; ask "
              "again to go on");
    EXPECT_EQ(recorded("config"), "not run");
}

TEST(AnswerBytes, WhatAMemoryBudgetAdmits) {
    // A budget of 1 GiB admits answers of 64 MiB, a sixteenth of it. The result is capped at
    // kMostAnswerBytes for large budgets and does not fall below 1 MiB, even for a budget of zero.
    EXPECT_EQ(answer_bytes_within(std::uint64_t{8} << 30), kMostAnswerBytes);
    EXPECT_EQ(answer_bytes_within(std::uint64_t{1} << 30), std::size_t{64} << 20);
    EXPECT_EQ(answer_bytes_within(0), std::size_t{1} << 20);
    // The transport keeps to the smaller of its own bound and the caller's.
    CurlTransport t;
    limit_transport(t, RequestLimits{std::nullopt, std::size_t{64} << 20});
    EXPECT_EQ(t.max_answer_bytes, std::size_t{64} << 20);
    // Bounds only tighten: the larger byte limit leaves 64 MiB in place, while 7 seconds replaces
    // the longer default.
    limit_transport(t, RequestLimits{7, kMostAnswerBytes});
    EXPECT_EQ(t.max_answer_bytes, std::size_t{64} << 20);
    EXPECT_EQ(t.max_time_seconds, 7u);
    // Zero becomes one second, because curl takes a max-time of 0 to mean no time limit at all.
    limit_transport(t, RequestLimits{0, std::nullopt});
    EXPECT_EQ(t.max_time_seconds, 1u);
}

TEST_F(FakeCurl, ChannelHeadersInOrderAndCredentialRedacted) {
    reply("{\"ok\":true}\n200", 0);
    HttpChannel bare(transport, "https://h/x", std::nullopt);
    Json message = Json::object();
    message["op"] = "describe";
    message["settings"] = Json::object();
    ASSERT_TRUE(bare.exchange(message));
    auto config = recorded("config");
    EXPECT_NE(config.find("header = \"Content-Type: application/json\"\nheader = \"Accept: application/json\"\nmax-time"),
              std::string::npos);
    EXPECT_EQ(recorded("stdin"), R"({"op":"describe","settings":{}})");
    EXPECT_EQ(bare.locator(), "https://h/x");

    const std::string key = "K7qPz3Lm9Xw2Rt5Yv8Nb";
    HttpChannel keyed(transport, "https://h/x", key);
    // The key sits at the end of a long body, so an error text that is shortened first and
    // redacted afterwards could keep part of the key.
    reply(std::string(390, 'x') + key + "\n404", 0);
    auto r = keyed.exchange(message);
    // Read before the next channel is used, since its request overwrites the record.
    config = recorded("config");
    EXPECT_NE(config.find("Accept: application/json\"\nheader = \"Authorization: Bearer " + key + "\"\nmax-time"),
              std::string::npos);
    EXPECT_EQ(config.find("noproxy"), std::string::npos);  // over https a proxy only tunnels
    // The scheme is in capitals to show that it is matched without regard to case. A credential
    // sent over plain HTTP must bypass every proxy, hence the noproxy line.
    HttpChannel plain(transport, "HTTP://127.0.0.1/x", key);
    (void)plain.exchange(message);
    EXPECT_NE(recorded("config").find("\nnoproxy = \"*\"\n"), std::string::npos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 404);
    // Looks for every 10-character piece of the 20-character key, starting at 0 to 10, so a partly
    // cut key is caught as well as a whole one.
    for (std::size_t at = 0; at + 10 <= key.size(); ++at) EXPECT_EQ(r.error().text.find(key.substr(at, 10)), std::string::npos);
    reply("", 6, "could not resolve " + key);
    // The expected ending is a single ellipsis character, put where the credential stood in curl's
    // error text.
    EXPECT_EQ(keyed.exchange(message).error().display(), "transport: curl: could not resolve \xE2\x80\xA6");
    reply("not json\n200", 0);
    // A status of 200 is not enough: the body must also parse as JSON.
    EXPECT_EQ(keyed.exchange(message).error().text.rfind("not JSON: ", 0), 0u);
}

// A real curl against a server on the loopback address.
class LoopbackServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Only POST is handled, for any path. A GET gets the server's own not-found answer and
        // leaves the counter and the last_ fields untouched.
        server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            last_path = req.path;
            last_auth = req.get_header_value("Authorization");
            from_curlrc = req.has_header("X-From-Curlrc");
            res.set_content("{\"ok\":true}", "application/json");
        });
        // Binding happens before the thread starts, so the port is known to the tests and
        // connections can already queue.
        port = server.bind_to_any_port("127.0.0.1");
        worker = std::thread([this] { server.listen_after_bind(); });
        // A stop that comes before the loop starts is lost, and the join then waits for ever.
        while (!server.is_running()) std::this_thread::yield();
        // If curl read this file, its header would reach the server and set from_curlrc.
        testing::write_text(home.path() / ".curlrc", "verbose\nheader = \"X-From-Curlrc: 1\"\n");
        keep_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", home.path().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("HOME", keep_home.c_str(), 1);
        // The stop must come before the join: it makes the listening call return, and the thread
        // has to be joined before its destructor runs.
        server.stop();
        worker.join();
    }
    std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    httplib::Server server;
    std::thread worker;
    int port = 0;
    // Written on the server's threads. The plain fields beside it are meant to be read only after
    // an answer has arrived.
    std::atomic<int> requests{0};
    bool from_curlrc = false;
    std::string last_path, last_auth, keep_home;
    testing::TempFolder home;
};

TEST_F(LoopbackServer, OneRequestPerUrlAndNoUserCurlrc) {
    CurlTransport t;
    t.max_time_seconds = 30;
    // With curl's URL patterns active, this path would expand to 2 times 3, or six requests. The
    // globoff setting sends it once, with the brackets unchanged.
    HttpChannel channel(t, url("/jobs/{a,b}[1-3]"), "secret-token-123");
    Json message = Json::object();
    message["op"] = "status";
    auto r = channel.exchange(message);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r.value(), Json::parse("{\"ok\":true}"));
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(last_auth, "Bearer secret-token-123");
    EXPECT_FALSE(from_curlrc);
    EXPECT_EQ(last_path, "/jobs/{a,b}[1-3]");

    // The proto setting allows http and https only, so curl must refuse this scheme without
    // putting any of the file into the error.
    HttpChannel file(t, "file:///etc/passwd", std::nullopt);
    auto f = file.exchange(message);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().kind, ProviderError::Kind::Transport);
    EXPECT_EQ(f.error().text.find("root:"), std::string::npos);
}

// A proxy that only counts the connections it is offered and answers each with 502.
class CaptureProxy {
public:
    // The port is left at zero, so the system picks a free one, and getsockname reads it back for
    // url().
    CaptureProxy() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(fd_, 8);
        socklen_t size = sizeof at;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                // Waits at most 50 milliseconds at a time, so the loop notices stop_ even when
                // nobody connects.
                if (::poll(&p, 1, 50) <= 0) continue;
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                char buffer[4096];
                ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n > 0) {
                    // seen() reads this text from the test's thread, so both sides take the lock.
                    std::lock_guard lock(mutex_);
                    seen_.append(buffer, static_cast<std::size_t>(n));
                }
                // Counted before the answer leaves, so a client that has its answer sees the count.
                ++connections;
                const char answer[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~CaptureProxy() {
        stop_ = true;
        // The thread must have finished before the socket is closed, as it still polls and accepts
        // on that descriptor.
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::atomic<int> connections{0};

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Started in the constructor's body, when every member already exists, including the mutex and
    // text declared after it.
    std::thread thread_;
    std::mutex mutex_;
    std::string seen_;
};

TEST_F(LoopbackServer, NoCredentialThroughAProxy) {
    CaptureProxy proxy;
    const char* proxies[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    const char* exemptions[] = {"no_proxy", "NO_PROXY"};
    for (const char* name : proxies) ::setenv(name, proxy.url().c_str(), 1);
    // An exemption inherited from the environment could cover the loopback address and make
    // requests skip the proxy for the wrong reason.
    for (const char* name : exemptions) ::unsetenv(name);
    CurlTransport t;
    t.max_time_seconds = 30;
    Json message = Json::object();
    message["op"] = "status";
    // The proxy is real: a request without a credential goes through it.
    HttpChannel bare(t, url("/open"), std::nullopt);
    auto through = bare.exchange(message);
    // Taken before any request with a credential. It must be 1, and the total must still be 1 at
    // the end, so neither later request reached the proxy.
    const int offered = proxy.connections.load();
    HttpChannel keyed(t, url("/p"), "secret-token-123");
    auto direct = keyed.exchange(message);
    // Here the credential is a header on a hand-built request, not a channel's key. It must keep
    // the request off the proxy just the same.
    HttpRequest get{url("/q"), {{"Authorization", "Bearer secret-token-456"}}, std::nullopt, HttpMethod::Get};
    auto exchanged = json_exchange(t, get, std::vector<std::string>{"secret-token-456"});
    for (const char* name : proxies) ::unsetenv(name);
    // The proxy answers 502, so this exchange fails although the server behind it is running.
    EXPECT_FALSE(through);
    EXPECT_EQ(offered, 1);
    ASSERT_TRUE(direct) << direct.error().display();
    EXPECT_EQ(last_auth, "Bearer secret-token-123");
    EXPECT_EQ(requests.load(), 1);  // the GET is not served: what matters is where it went
    EXPECT_EQ(proxy.connections.load(), 1);
    EXPECT_EQ(proxy.seen().find("secret-token"), std::string::npos);
}

}  // namespace
}  // namespace vop::qpu
