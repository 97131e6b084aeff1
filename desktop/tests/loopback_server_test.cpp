// The bridge's HTTP server in this process, with limits small enough to reach, spoken to byte
// for byte over real sockets.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "shell/loopback_server.hpp"
#include "support/process.hpp"
#include "support/raw_http.hpp"

namespace vop::shell {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::RawConnection;
using testing::body_of;
using testing::raw_exchange;
using testing::status_of;

// A server whose check refuses the path /refuse and whose handler answers
// "{method} {path} {body size}"; it counts the bodies it was given.
class Served {
public:
    // Throws when the port cannot be bound, so a test ends there and does not go on without a
    // server.
    explicit Served(LoopbackLimits limits = {}) {
        auto bound = bind_loopback(limits);
        if (!bound) throw std::runtime_error(bound.error());
        server_ = *bound;
        // The handler gets copies of these shared pointers and not `this`, so the counter and the
        // promise live for as long as the handler does.
        auto count = bodies_;
        auto hold = hold_;
        serve_loopback(
            server_,
            [](const RequestHead& head) -> std::optional<LoopbackAnswer> {
                // This sees the head alone. An answer ends the request here; nullopt lets it go on
                // to its body and the handler.
                if (head.path == "/refuse") return LoopbackAnswer{401, "text/plain", {}, "refused"};
                return std::nullopt;
            },
            [count, hold](const RequestHead& head, std::string body) {
                // Counted before the wait below, so a test that sees the count rise knows that the
                // handler has been entered.
                ++*count;
                // A promise gives out its future once, so one Served can take a single /hold
                // request. The wait has no time limit: the test must call release().
                if (head.path == "/hold") hold->get_future().wait();
                return LoopbackAnswer{200, "text/plain", {}, head.method + " " + head.path + " " + std::to_string(body.size())};
            });
    }
    int port() const { return loopback_port(*server_); }
    int bodies() const { return *bodies_; }
    void release() { hold_->set_value(); }

private:
    std::shared_ptr<LoopbackServer> server_;
    std::shared_ptr<std::atomic<int>> bodies_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::promise<void>> hold_ = std::make_shared<std::promise<void>>();
};

// Each line in `fields` must bring its own CRLF, since the last CRLF here is the blank line that
// ends the head. The Host line counts towards the header limits.
std::string get(const std::string& path, const std::string& fields = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n";
}

TEST(LoopbackServer, HeadsWithinTheirCapsAreAnswered) {
    Served served;
    // The bare line is 16 bytes, so 8176 letters make a request line of exactly 8192 bytes, its
    // CRLF included.
    const std::string target = "/" + std::string(8192 - std::string("GET / HTTP/1.1\r\n").size(), 'a');
    std::string hundred;
    // With the Host line from get() these 99 make 100, the most allowed.
    for (int i = 0; i < 99; ++i) hundred += "X-" + std::to_string(i) + ": v\r\n";
    // The X-Big case fills the header cap exactly: 9 bytes of Host line, 7 of "X-Big: ", 16364
    // letters, 2 for its CRLF and 2 for the blank line make 16384. In the escaped path, %20 and
    // %2F are decoded, the broken %zz stays as it is and the query is dropped.
    const struct {
        std::string request, answer;
    } cases[] = {
        {"GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n", "GET " + target + " 0"},
        {get("/h", hundred), "GET /h 0"},
        {get("/big", "X-Big: " + std::string(16384 - 9 - 7 - 2 - 2, 'b') + "\r\n"), "GET /big 0"},
        {"\r\n\r\n" + get("/after-blank-lines"), "GET /after-blank-lines 0"},
        {get("/a%20b%2Fc%zz?q=%41"), "GET /a b/c%zz 0"},
        {"POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n" +
             std::string(100000, '='),
         "POST /form 100000"},
        {"GET / HTTP/1.0\r\n\r\n", "GET / 0"},
    };
    for (const auto& c : cases) {
        const std::string answer = raw_exchange(served.port(), c.request);
        EXPECT_EQ(status_of(answer), 200) << c.request.substr(0, 80) << "\n" << answer.substr(0, 200);
        EXPECT_EQ(body_of(answer), c.answer);
    }
}

TEST(LoopbackServer, HeadsPastTheirCapsOrMisshapenAreRefusedBeforeTheHandler) {
    Served served;
    // One letter more than the longest line accepted, so 8193 bytes.
    const std::string target = "/" + std::string(8193 - std::string("GET / HTTP/1.1\r\n").size(), 'a');
    std::string hundred_one;
    for (int i = 0; i < 101; ++i) hundred_one += "X-" + std::to_string(i) + ": v\r\n";
    const std::string malformed = "the request does not read as HTTP/1.1: ";
    // The two requests of a megabyte never end their line, so the refusal must come from the size
    // read so far. The NUL case passes its length, 12, because the literal would otherwise stop at
    // the NUL. A Content-Length too big for 64 bits still counts as too large, not as a malformed
    // number. In the last case the body is one byte over the cap, but the check on the head comes
    // first, so the answer is 401 and not 413.
    const struct {
        std::string request;
        int status;
        std::string message;
    } cases[] = {
        {"GET /" + std::string(1 << 20, 'a'), 414, "the request line is longer than 8192 bytes"},
        {"GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, "the request line is longer than 8192 bytes"},
        {get("/", "X-Big: " + std::string(16384, 'b') + "\r\n"), 431, "the request's headers are longer than 16384 bytes"},
        {"GET / HTTP/1.1\r\nX: " + std::string(1 << 20, 'b'), 431, "the request's headers are longer than 16384 bytes"},
        {get("/", hundred_one), 431, "the request has more than 100 header lines"},
        {"GET / HTTP/2.0\r\n\r\n", 400, malformed + "its version is not HTTP/1.1 or HTTP/1.0"},
        {"GET http://x/ HTTP/1.1\r\n\r\n", 400, malformed + "its target is not a path"},
        {"GET /\x01 HTTP/1.1\r\n\r\n", 400, malformed + "its target is not a path"},
        {"GET\r\n\r\n", 400, malformed + "its request line is not METHOD TARGET HTTP/1.1"},
        {"G(T / HTTP/1.1\r\n\r\n", 400, malformed + "its method is not a word"},
        {get("/", "X: a\r\n folded\r\n"), 400, malformed + "a header line begins with a blank (folded lines are not read)"},
        {get("/", "Host : x\r\n"), 400, malformed + "a header's name is not a word (no blank before its colon)"},
        {get("/", ": x\r\n"), 400, malformed + "a header line has no name"},
        {get("/", std::string("X-Nul: a\0b\r\n", 12)), 400, malformed + "the header X-Nul holds a control byte"},
        {get("/", "X-Lf: a\nb\r\n"), 400, malformed + "the header X-Lf holds a control byte"},
        {get("/", "Content-Length: 1x\r\n"), 400, malformed + "its Content-Length is not a number"},
        {get("/", "Content-Length: -1\r\n"), 400, malformed + "its Content-Length is not a number"},
        {get("/", "Content-Length: 0\r\nContent-Length: 0\r\n"), 400, malformed + "it repeats Content-Length"},
        {get("/", "Transfer-Encoding: chunked\r\n"), 501, "the body must come with a Content-Length: no transfer coding is read"},
        {get("/", "Expect: something\r\n"), 417, "the only expectation answered is 100-continue"},
        {get("/", "Content-Length: 67108865\r\n"), 413, "the body is larger than 67108864 bytes"},
        {get("/", "Content-Length: 99999999999999999999999\r\n"), 413, "the body is larger than 67108864 bytes"},
        {get("/refuse", "Content-Length: 67108865\r\n"), 401, "refused"},
    };
    for (const auto& c : cases) {
        const std::string answer = raw_exchange(served.port(), c.request);
        EXPECT_EQ(status_of(answer), c.status) << c.request.substr(0, 80);
        EXPECT_EQ(body_of(answer), c.message) << c.request.substr(0, 80);
        // After a refusal the server cannot tell where a next request would begin, so the
        // connection must end. The CRLF on both sides makes this match a whole header line.
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.request.substr(0, 80);
    }
    EXPECT_EQ(served.bodies(), 0);
}

// A request sent a byte at a time, each well within the time between reads, still ends at the
// request's own deadline.
TEST(LoopbackServer, AWholeRequestHasADeadline) {
    LoopbackLimits limits;
    limits.request_time = 400ms;
    // Far longer than the 50 ms between bytes, so the idle limit cannot be what ends the request.
    limits.idle_time = 5s;
    Served served(limits);
    // The first head stalls among its headers, where each "x" lengthens a line that never ends.
    // The second stalls in its body: at one byte per 50 ms, about 8 of the 1000 bytes arrive in
    // 400 ms.
    for (const std::string& head : {std::string("GET / HTTP/1.1\r\n"),
                                   std::string("POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n")}) {
        RawConnection c(served.port());
        // Read after the connection is made, so the server's own count may have begun slightly
        // earlier; the lower bound below leaves 50 ms for that.
        const auto start = Clock::now();
        c.send(head);
        while (!c.readable(50ms) && Clock::now() - start < 5s) c.send("x");
        const std::string answer = c.read_all(2s);
        const auto took = Clock::now() - start;
        EXPECT_EQ(status_of(answer), 408) << head;
        EXPECT_EQ(body_of(answer), "the request did not arrive whole within 400 ms");
        // Not before the deadline; the 408 itself shows it came at the deadline, not at the end of the writing.
        EXPECT_GE(took, 350ms);
    }
    EXPECT_EQ(served.bodies(), 0);
}

TEST(LoopbackServer, IdleConnectionsCloseQuietly) {
    LoopbackLimits limits;
    limits.idle_time = 200ms;
    Served served(limits);
    // Nothing is sent on this connection, so it ends without a 408, unlike a request that has
    // begun.
    RawConnection fresh(served.port());
    // Closed by the server: the wait ends at the end of the stream, which stays readable.
    EXPECT_EQ(fresh.read_all(60s), "");
    EXPECT_TRUE(fresh.readable(0ms));
    // Between two requests on one connection likewise: the first answer, then the close.
    RawConnection kept(served.port());
    // The client does not end its side, so the close has to come from the server.
    kept.send(get("/one"));
    const std::string answer = kept.read_all(3s);
    EXPECT_EQ(body_of(answer), "GET /one 0");
    // When it answered, the server still meant to keep the connection, so that answer does not
    // announce a close.
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos);
}

TEST(LoopbackServer, KeptConnectionsAndTheirLastRequest) {
    LoopbackLimits limits;
    limits.requests = 3;
    Served served(limits);
    // All four requests are sent together, so the fourth is already on its way when the third
    // answer ends the connection.
    const std::string answers = raw_exchange(served.port(), get("/1") + get("/2") + get("/3") + get("/4"));
    std::vector<std::string> bodies;
    // Stepping one past each match keeps the search from finding the same status line again.
    // body_of gets the whole rest of the stream and has to stop at the end of its own answer.
    for (std::size_t at = 0; (at = answers.find("HTTP/1.1 ", at)) != std::string::npos; ++at) {
        bodies.push_back(body_of(std::string_view(answers).substr(at)));
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"GET /1 0", "GET /2 0", "GET /3 0"}));
    // Equal first and last positions mean the header does not come twice, and one found after the
    // second body belongs to the third answer.
    EXPECT_EQ(answers.find("Connection: close"), answers.rfind("Connection: close"));
    EXPECT_GT(answers.find("Connection: close"), answers.find("GET /2 0"));
    // "close" wins even when it is listed after "keep-alive", and the request behind it gets no
    // answer.
    const std::string closing = raw_exchange(served.port(), get("/c", "Connection: keep-alive, close\r\n") + get("/never"));
    EXPECT_EQ(body_of(closing), "GET /c 0");
    EXPECT_EQ(closing.find("/never"), std::string::npos);
}

TEST(LoopbackServer, ExpectContinueOnlyOnceTheHeadHasPassed) {
    Served served;
    RawConnection c(served.port());
    c.send("POST /x HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 5\r\n\r\n");
    // The body is held back until the server speaks, so the interim answer must come from the head
    // alone. The capital in "100-Continue" shows that case does not matter.
    ASSERT_TRUE(c.readable(2s));
    char interim[64] = {};
    const ssize_t n = ::recv(c.fd(), interim, sizeof interim, 0);
    // recv returns -1 on failure; without the max, the cast would turn that into a huge length.
    EXPECT_EQ(std::string(interim, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "HTTP/1.1 100 Continue\r\n\r\n");
    c.send("abcde");
    c.finish();
    EXPECT_EQ(body_of(c.read_all()), "POST /x 5");
    // The check refuses the head first, so the client is never invited to send its body.
    const std::string refused = raw_exchange(served.port(), "POST /refuse HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(refused.find("100 Continue"), std::string::npos);
    EXPECT_EQ(status_of(refused), 401);
}

// A refused request's body is never read: the answer arrives while the client is still writing.
TEST(LoopbackServer, ARefusedBodyIsNotRead) {
    Served served;
    RawConnection c(served.port());
    // The declared length is also over the body cap of 67108864, yet the path's refusal is what
    // gets answered.
    c.send("POST /refuse HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n");
    const std::string piece(64 * 1024, 'x');
    std::size_t written = 0;
    while (!c.readable(0ms) && written < 100'000'000 && c.send(piece)) written += piece.size();
    // What the two sockets' buffers hold, far short of the body.
    EXPECT_LT(written, 32u << 20) << written;
    const std::string answer = c.read_all(5s);
    EXPECT_EQ(status_of(answer), 401);
    EXPECT_EQ(served.bodies(), 0);
}

TEST(LoopbackServer, ConnectionsPastTheCapWaitToBeAccepted) {
    LoopbackLimits limits;
    limits.connections = 2;
    // Long enough that idling does not free a place: the first connection is dropped after about
    // 400 ms and the third is given 2 s more, which ends before the 3 s are up.
    limits.idle_time = 3s;
    Served served(limits);
    auto first = std::make_unique<RawConnection>(served.port());
    RawConnection second(served.port());
    // Gives the server time to accept the first two, so that the third is the one left waiting.
    std::this_thread::sleep_for(100ms);
    RawConnection third(served.port());
    // The system completes the connection in the listening queue, so connecting and sending work
    // before the server accepts.
    third.send(get("/third"));
    EXPECT_FALSE(third.readable(300ms));
    first.reset();
    ASSERT_TRUE(third.readable(2s));
    third.finish();
    EXPECT_EQ(body_of(third.read_all()), "GET /third 0");
}

// While the server holds an accepted connection and its listening socket, a child started then
// inherits neither.
TEST(LoopbackServer, NoChildInheritsASocket) {
    Served served;
    RawConnection c(served.port());
    c.send(get("/hold"));
    while (served.bodies() == 0) std::this_thread::sleep_for(1ms);
    // ls lists the descriptors it holds itself, and an inherited socket would show as a link to
    // "socket:".
    const auto listed = testing::run_program({"/bin/sh", "-c", "ls -l /proc/self/fd"}, {{"PATH", "/usr/bin:/bin"}});
    // The handler stays blocked until this, and the answer read at the end depends on it.
    served.release();
    c.finish();
    EXPECT_EQ(listed.status, 0);
    // ls has the listed folder open, which shows as a /proc path. Finding it proves that the
    // listing was made, so the absence of "socket:" means something.
    EXPECT_NE(listed.out.find("/proc/"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("socket:"), std::string::npos) << listed.out;
    EXPECT_EQ(body_of(c.read_all(2s)), "GET /hold 0");
}

}  // namespace
}  // namespace vop::shell
