// What the headless program's bridge reads, and what it lets through, spoken to byte for byte
// over real sockets.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/headless_suite.hpp"
#include "support/raw_http.hpp"

namespace vop::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class BridgeReading : public HeadlessSuite {
protected:
    static std::string host() { return "127.0.0.1:" + std::to_string(program_->port()); }
    // A call of `name` with exactly these header lines (each ending in CRLF) and body.
    static std::string call(const std::string& name, const std::string& fields, const std::string& body) {
        return "POST /invoke/" + name + " HTTP/1.1\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string proper_fields() {
        return "Host: " + host() + "\r\nX-Caldra-Token: " + program_->token() + "\r\n";
    }
};

// The caps that bound what unchecked callers make the program hold: at most 128 connections at
// once, each with at most 8 KiB of request line and 16 KiB of headers, read in pieces of 16 KiB,
// on a thread of its own (its stack and its share of the allocator: 256 KiB).
constexpr std::uint64_t kConnections = 128;
constexpr std::uint64_t kCapKiB = kConnections * (8 + 16 + 16 + 256);

// Check: 512 connections each sending 1 MiB of a request line that never ends.
TEST_F(BridgeReading, EndlessRequestLinesLeaveMemoryWithinTheCaps) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 1024 && files.rlim_max >= 1024) {
        files.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    ASSERT_EQ(program_->invoke("signer", "{}").status, 200);
    const int pid = program_->pid();
    const std::uint64_t before = proc_status_kb(pid, "VmRSS");
    std::atomic<bool> flooding{true};
    std::atomic<std::uint64_t> peak{before};
    std::thread sampler([&] {
        while (flooding) {
            peak = std::max<std::uint64_t>(peak, proc_status_kb(pid, "VmRSS"));
            std::this_thread::sleep_for(2ms);
        }
    });

    constexpr int kFlood = 512;
    constexpr std::size_t kEach = 1 << 20;
    struct Flooder {
        int fd = -1;
        std::size_t sent = 0;
        bool writing = true;
        bool done = false;
        std::string got;
    };
    std::vector<Flooder> flood(kFlood);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(program_->port()));
    for (Flooder& f : flood) {
        f.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(f.fd, 0);
        const int connected = ::connect(f.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(connected == 0 || errno == EINPROGRESS) << errno;
    }
    const std::string first = "GET /" + std::string(64 * 1024 - 5, 'a');
    const std::string rest(64 * 1024, 'a');
    const auto deadline = Clock::now() + 120s;
    std::size_t left = flood.size();
    while (left > 0 && Clock::now() < deadline) {
        std::vector<pollfd> waiting;
        std::vector<Flooder*> whose;
        for (Flooder& f : flood) {
            if (f.done) continue;
            waiting.push_back({f.fd, static_cast<short>(POLLIN | (f.writing ? POLLOUT : 0)), 0});
            whose.push_back(&f);
        }
        ASSERT_GE(::poll(waiting.data(), waiting.size(), 1000), 0);
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Flooder& f = *whose[i];
            if (waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char answer[4096];
                const ssize_t n = ::recv(f.fd, answer, sizeof answer, 0);
                if (n > 0) {
                    if (f.got.size() < 4096) f.got.append(answer, static_cast<std::size_t>(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    f.done = true;
                    --left;
                    continue;
                }
            }
            if (f.writing && (waiting[i].revents & POLLOUT)) {
                const std::string& piece = f.sent == 0 ? first : rest;
                const ssize_t n = ::send(f.fd, piece.data(), std::min(piece.size(), kEach - f.sent), MSG_NOSIGNAL);
                if (n > 0) f.sent += static_cast<std::size_t>(n);
                // A refused connection stops taking bytes; its answer is still read.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || f.sent >= kEach) f.writing = false;
            }
        }
    }
    flooding = false;
    sampler.join();
    const std::uint64_t high_water = proc_status_kb(pid, "VmHWM");
    const std::uint64_t after = proc_status_kb(pid, "VmRSS");
    for (Flooder& f : flood) ::close(f.fd);
    EXPECT_EQ(left, 0u) << "connections still open after two minutes";
    const auto refused = std::count_if(flood.begin(), flood.end(), [](const Flooder& f) {
        return f.got.starts_with("HTTP/1.1 414 URI Too Long\r\n");
    });
    EXPECT_EQ(refused, kFlood);
    const std::uint64_t highest = std::max<std::uint64_t>(peak, high_water);
    std::printf("resident before %llu kB, highest %llu kB, after %llu kB; growth %llu kB (cap %llu kB)\n",
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(highest),
                static_cast<unsigned long long>(after), static_cast<unsigned long long>(highest - before),
                static_cast<unsigned long long>(kCapKiB));
    EXPECT_LE(highest - before, kCapKiB);
    EXPECT_LE(after, before + kCapKiB);
    EXPECT_EQ(program_->invoke("signer", "{}").status, 200);
}

// Writes the head, then the body as fast as the bridge takes it, until an answer comes or the
// bridge lets the connection go; answers how much of the body went out, and the answer.
std::pair<std::size_t, std::string> send_until_answered(int port, const std::string& head, std::size_t body_size) {
    RawConnection c(port);
    const std::string piece(256 * 1024, '{');
    // The head and the body's start together, as clients send them.
    c.send(head + piece);
    std::size_t written = piece.size();
    while (written < body_size && !c.readable(0ms) && c.send(piece)) written += piece.size();
    return {written, c.read_all(5s)};
}

// Check: a body of 100 MB without the token is refused before it is read: the answer and the
// close come while the client is still writing.
TEST_F(BridgeReading, ABodyWithoutTheTokenIsRefusedBeforeItIsRead) {
    const std::size_t size = 100'000'000;
    auto [written, answer] = send_until_answered(
        program_->port(), "POST /invoke/signer HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n", size);
    EXPECT_EQ(status_of(answer), 401);
    EXPECT_EQ(body_of(answer), "the call carries no valid X-Caldra-Token: take the token from the bridge file");
    std::printf("written before the answer: %zu of %zu bytes\n", written, size);
    EXPECT_LT(written, size / 3);
    // With the token, a body past the limit is refused the same way.
    auto [over, too_large] = send_until_answered(
        program_->port(), "POST /invoke/signer HTTP/1.1\r\n" + proper_fields() + "Content-Length: 67108865\r\n\r\n", 67108865);
    EXPECT_EQ(status_of(too_large), 413);
    EXPECT_EQ(body_of(too_large), "the body is larger than 67108864 bytes");
    EXPECT_LT(over, 67108865u / 2);
}

// The body is the arguments' JSON whatever its Content-Type says, as large as the limit allows.
TEST_F(BridgeReading, BodiesAreReadAsJsonWhateverTheirType) {
    const std::string program = "OPENQASM 3.0; qubit q; // " + std::string(100'000, 'c') + "\nh q;";
    const std::string body = Json{{"qasm", program}}.dump();
    for (const std::string& type : std::vector<std::string>{"application/x-www-form-urlencoded", "text/plain", "multipart/form-data; boundary=x", ""}) {
        const std::string fields = proper_fields() + (type.empty() ? "" : "Content-Type: " + type + "\r\n");
        const std::string answer = raw_exchange(program_->port(), call("lint", fields, body), false);
        ASSERT_EQ(status_of(answer), 200) << type << ": " << answer.substr(0, 300);
        const Json lint = Json::parse(body_of(answer));
        EXPECT_EQ(lint["ok"], true) << type;
        EXPECT_EQ(lint["qubits"], 1) << type;
    }
    // What curl sends for a large body: the head, a wait for 100 Continue, then the body.
    const std::string big = Json{{"qasm", "OPENQASM 3.0; qubit q; // " + std::string(3 << 20, 'c') + "\nh q;"}}.dump();
    RawConnection c(program_->port());
    c.send("POST /invoke/lint HTTP/1.1\r\n" + proper_fields() +
           "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\nContent-Length: " +
           std::to_string(big.size()) + "\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(c.readable(5s));
    char interim[25] = {};
    ASSERT_EQ(::recv(c.fd(), interim, sizeof interim, 0), 25);
    EXPECT_EQ(std::string(interim, 25), "HTTP/1.1 100 Continue\r\n\r\n");
    c.send(big);
    const std::string answer = c.read_all();
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_EQ(Json::parse(body_of(answer))["ok"], true);
}

// Token, Host and Origin are compared with the bytes sent: nothing is decoded, a NUL ends
// nothing (it refuses the call), and a repeated one decides nothing (it refuses the call).
TEST_F(BridgeReading, DecidingHeadersAreComparedAsSentAndOnlyOnce) {
    const std::string port = std::to_string(program_->port());
    const std::string token = program_->token();
    const std::string token_line = "X-Caldra-Token: " + token + "\r\n";
    const std::string host_line = "Host: " + host() + "\r\n";
    const std::string elsewhere = "the call comes from another host or origin: use http://" + host();
    const std::string no_token = "the call carries no valid X-Caldra-Token: take the token from the bridge file";
    const std::string control = "the request does not read as HTTP/1.1: the header ";
    const std::string nul("\0", 1);
    const struct {
        std::string fields;
        int status;
        std::string message;
    } cases[] = {
        {host_line + token_line, 200, ""},
        {"host: " + host() + "\r\nx-caldra-token: " + token + "\r\n", 200, ""},
        {"Host:\t" + host() + "  \r\n" + token_line, 200, ""},
        {host_line + token_line + "Origin: http://" + host() + "\r\n", 200, ""},
        {"Host: 127.0.0.1:" + port + "%00.evil.example\r\n" + token_line, 403, elsewhere},
        {"Host: 127.0.0.1%3A" + port + "\r\n" + token_line, 403, elsewhere},
        {"Host: 127.0.0.1:" + port + nul + ".evil.example\r\n" + token_line, 400, control + "Host holds a control byte"},
        {host_line + token_line + "Origin: http://127.0.0.1:" + port + "%00.evil.example\r\n", 403, elsewhere},
        {host_line + token_line + "Origin: http://127.0.0.1:" + port + nul + ".evil\r\n", 400, control + "Origin holds a control byte"},
        {host_line + "X-Caldra-Token: %" + std::to_string(static_cast<int>(token[0]) / 16) +
             "0123456789abcdef"[token[0] % 16] + token.substr(1) + "\r\n",
         401, no_token},
        {host_line + "X-Caldra-Token: " + token + nul + "x\r\n", 400, control + "X-Caldra-Token holds a control byte"},
        {host_line + host_line + token_line, 400, "the call repeats its Host header: send it once"},
        {host_line + "Host: evil.example\r\n" + token_line, 400, "the call repeats its Host header: send it once"},
        {host_line + token_line + "Origin: http://" + host() + "\r\nOrigin: http://evil.example\r\n", 400,
         "the call repeats its Origin header: send it once"},
        {host_line + token_line + token_line, 400, "the call repeats its X-Caldra-Token header: send it once"},
    };
    const std::string folder = program_->home() + "/Documents/Caldra/";
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "headers-" + std::to_string(++n) + ".qasm";
        const std::string answer = raw_exchange(program_->port(), call("save_program", c.fields, Json{{"name", name}, {"text", "x"}}.dump()), false);
        EXPECT_EQ(status_of(answer), c.status) << n << ": " << answer.substr(0, 300);
        if (c.status == 200) {
            EXPECT_EQ(body_of(answer), (Json{{"path", folder + name}}.dump())) << n;
        } else {
            EXPECT_EQ(body_of(answer), c.message) << n;
            EXPECT_FALSE(std::filesystem::exists(folder + name)) << n;
        }
        EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << n;
    }
}

TEST_F(BridgeReading, OtherMethodsAndPaths) {
    const std::string fields = "Host: " + host() + "\r\n";
    const std::string deleted = raw_exchange(program_->port(), "DELETE /invoke/signer HTTP/1.1\r\n" + proper_fields() + "\r\n");
    EXPECT_EQ(status_of(deleted), 405);
    EXPECT_EQ(body_of(deleted), "the bridge answers GET and POST");
    EXPECT_NE(deleted.find("\r\nAllow: GET, POST\r\n"), std::string::npos);
    const std::string elsewhere = raw_exchange(program_->port(), call("", proper_fields(), "{}").replace(0, 13, "POST /call"));
    EXPECT_EQ(status_of(elsewhere), 404);
    EXPECT_EQ(body_of(elsewhere), "calls are posted to /invoke/{command}");
    const std::string get_body = raw_exchange(program_->port(), "GET / HTTP/1.1\r\n" + fields + "Content-Length: 2\r\n\r\n{}");
    EXPECT_EQ(status_of(get_body), 400);
    EXPECT_EQ(body_of(get_body), "a GET carries no body");
    // Two calls on one connection, sent together, are answered in turn.
    const std::string two = raw_exchange(program_->port(), "POST /invoke/cancel HTTP/1.1\r\n" + proper_fields() +
                                                               "Content-Length: 2\r\n\r\n{}" + call("signer", proper_fields(), "{}"));
    EXPECT_EQ(body_of(two), R"({"ok":true})");
    const auto second = two.find("HTTP/1.1 200", 1);
    ASSERT_NE(second, std::string::npos) << two;
    EXPECT_TRUE(body_of(two.substr(second)).starts_with(R"({"did":"did:key:z)")) << two;
}

// The worker child of a run holds none of the bridge's sockets, neither the listening one nor
// the connections open meanwhile.
TEST_F(BridgeReading, WorkerChildrenInheritNoSocket) {
    RawConnection waiting(program_->port());
    waiting.send("GET /");
    auto run = std::async(std::launch::async, [&] {
        return program_->invoke("run_job", Json{{"request", long_run_request()}}.dump());
    });
    // The child once it runs as the worker (before its exec it is still a copy of the program).
    pid_t worker = -1;
    const auto deadline = Clock::now() + 10s;
    while (worker < 0 && Clock::now() < deadline) {
        for (pid_t child : program_->children()) {
            const std::string cmdline = read_file("/proc/" + std::to_string(child) + "/cmdline");
            if (cmdline.find(std::string("\0worker\0", 8)) != std::string::npos) worker = child;
        }
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_GT(worker, 0);
    std::vector<std::string> held;
    std::error_code ignored;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(worker) + "/fd", ignored)) {
        held.push_back(fd.path().filename().string() + " -> " + std::filesystem::read_symlink(fd.path(), ignored).string());
    }
    EXPECT_EQ(program_->invoke("cancel", "{}").body, R"({"ok":true})");
    EXPECT_EQ(run.get().body, R"({"error":"cancelled"})");
    ASSERT_GE(held.size(), 3u);
    for (const std::string& entry : held) EXPECT_EQ(entry.find("socket:"), std::string::npos) << entry;
}

}  // namespace
}  // namespace vop::testing
