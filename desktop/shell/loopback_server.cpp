#include "shell/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/blocking_pool.hpp"
#include "shell/files.hpp"

namespace vop::shell {

using Clock = std::chrono::steady_clock;

class LoopbackServer {
public:
    ~LoopbackServer() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    int port = 0;
    LoopbackLimits limits;
    std::mutex lock;
    std::condition_variable freed;
    std::size_t open = 0;  // connections in flight
    GrowingPool pool;
};

namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" that starts no such pair stays as it is.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

LoopbackAnswer plain(int status, std::string message) {
    return LoopbackAnswer{status, "text/plain; charset=utf-8", {}, std::move(message)};
}

// A head, from its first byte to the blank line that ends it (included); an answer refuses it.
std::optional<LoopbackAnswer> parse_head(std::string_view head, const LoopbackLimits& limits, RequestHead& out) {
    const auto bad = [](const std::string& why) { return plain(400, "the request does not read as HTTP/1.1: " + why); };
    std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    const auto first_space = line.find(' ');
    const auto last_space = line.rfind(' ');
    if (first_space == std::string_view::npos || first_space == last_space) return bad("its request line is not METHOD TARGET HTTP/1.1");
    out.method = std::string(line.substr(0, first_space));
    out.target = std::string(line.substr(first_space + 1, last_space - first_space - 1));
    const std::string_view version = line.substr(last_space + 1);
    if (out.method.empty() || !std::all_of(out.method.begin(), out.method.end(), [](char c) { return token_char(static_cast<unsigned char>(c)); })) {
        return bad("its method is not a word");
    }
    if (version == "HTTP/1.1") {
        out.minor_version = 1;
    } else if (version == "HTTP/1.0") {
        out.minor_version = 0;
    } else {
        return bad("its version is not HTTP/1.1 or HTTP/1.0");
    }
    if (out.target.empty() || out.target[0] != '/' ||
        !std::all_of(out.target.begin(), out.target.end(), [](char c) { return c > ' ' && c < 0x7f; })) {
        return bad("its target is not a path");
    }
    out.path = percent_decoded(std::string_view(out.target).substr(0, out.target.find_first_of("?#")));
    std::size_t at = end + 2;
    bool length_seen = false;
    for (;;) {
        end = head.find("\r\n", at);
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        if (field.empty()) break;
        if (out.fields.size() == limits.header_lines) {
            return plain(431, "the request has more than " + std::to_string(limits.header_lines) + " header lines");
        }
        if (field[0] == ' ' || field[0] == '\t') return bad("a header line begins with a blank (folded lines are not read)");
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return bad("a header line has no name");
        const std::string_view name = field.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), [](char c) { return token_char(static_cast<unsigned char>(c)); })) {
            return bad("a header's name is not a word (no blank before its colon)");
        }
        const std::string_view value = trim_blanks(field.substr(colon + 1));
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return bad("the header " + std::string(name) + " holds a control byte");
        }
        out.fields.emplace_back(std::string(name), std::string(value));
        if (same_name(name, "Content-Length")) {
            if (length_seen) return bad("it repeats Content-Length");
            length_seen = true;
            if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return bad("its Content-Length is not a number");
            }
            // Past 19 digits it is over every limit anyway.
            out.content_length = value.size() > 19 ? UINT64_MAX : std::stoull(std::string(value));
        }
    }
    if (out.count("Transfer-Encoding") != 0) {
        return plain(501, "the body must come with a Content-Length: no transfer coding is read");
    }
    if (auto expect = out.first("Expect"); expect && !same_name(*expect, "100-continue")) {
        return plain(417, "the only expectation answered is 100-continue");
    }
    return std::nullopt;
}

// Whether the client asks to close after this request.
bool closes(const RequestHead& head) {
    if (head.minor_version == 0) return true;
    for (const auto& [name, value] : head.fields) {
        if (!same_name(name, "Connection")) continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            if (same_name(trim_blanks(rest.substr(0, comma)), "close")) return true;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

LoopbackAnswer too_late(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return plain(408, "the request did not arrive whole within " +
                          (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"));
}

int millis_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

enum class Got { Data, Closed, Late, Failed };

// One connection: its socket, non-blocking, and what has arrived and is not yet used.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { ::close(fd_); }

    // Up to `most` more bytes onto `into`, waiting until the deadline.
    Got receive(std::string& into, std::size_t most, Clock::time_point deadline) {
        char piece[16 * 1024];
        most = std::min(most, sizeof piece);
        for (;;) {
            const ssize_t n = ::recv(fd_, piece, most, 0);
            if (n > 0) {
                into.append(piece, static_cast<std::size_t>(n));
                return Got::Data;
            }
            if (n == 0) return Got::Closed;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return Got::Failed;
            if (!wait_for(POLLIN, deadline)) return Got::Late;
        }
    }

    // Exactly `size` bytes of body: what has arrived already, then the rest straight into it.
    Got receive_body(std::string& body, std::uint64_t size, Clock::time_point deadline) {
        const std::size_t have = std::min<std::size_t>(pending.size(), size);
        body.assign(pending, 0, have);
        pending.erase(0, have);
        std::size_t got = have;
        body.resize(size);
        while (got < size) {
            const ssize_t n = ::recv(fd_, body.data() + got, size - got, 0);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return Got::Closed;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return Got::Failed;
            if (!wait_for(POLLIN, deadline)) return Got::Late;
        }
        return Got::Data;
    }

    bool send_all(std::string_view head, std::string_view body, Clock::time_point deadline) {
        while (!head.empty() || !body.empty()) {
            iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
            msghdr message{};
            message.msg_iov = head.empty() ? parts + 1 : parts;
            message.msg_iovlen = head.empty() ? 1 : 2;
            const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
                if (!wait_for(POLLOUT, deadline)) return false;
                continue;
            }
            std::size_t sent = static_cast<std::size_t>(n);
            const std::size_t from_head = std::min(sent, head.size());
            head.remove_prefix(from_head);
            body.remove_prefix(sent - from_head);
        }
        return true;
    }

    // After an answer that leaves the request unread: the answer goes out with a FIN, and what
    // the client is still sending is let go of for a moment (bounded), so that closing does not
    // reset the connection before the client has read the answer.
    void close_after_refusal() {
        ::shutdown(fd_, SHUT_WR);
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        std::size_t dropped = 0;
        char piece[4096];
        while (dropped < 64 * 1024) {
            const ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
            if (n > 0) {
                dropped += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) return;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return;
            if (!wait_for(POLLIN, until)) return;
        }
    }

    std::string pending;

private:
    bool wait_for(short events, Clock::time_point deadline) {
        for (;;) {
            pollfd one{fd_, events, 0};
            const int ready = ::poll(&one, 1, millis_left(deadline));
            if (ready > 0) return true;
            if (ready == 0) return false;
            if (errno != EINTR) return false;
        }
    }

    int fd_;
};

std::string answer_head(const LoopbackAnswer& answer, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(status_reason(answer.status)) + "\r\n";
    if (!answer.content_type.empty()) head += "Content-Type: " + answer.content_type + "\r\n";
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "\r\n";
    return head;
}

enum class Read { Head, Quiet, Refused };

// Reads the next request's head into `head`; a refusal has been answered when it says so.
Read read_head(Connection& c, const LoopbackLimits& limits, RequestHead& head, Clock::time_point& deadline) {
    const auto refuse = [&](const LoopbackAnswer& answer) {
        c.send_all(answer_head(answer, true), answer.body, Clock::now() + limits.write_time);
        return Read::Refused;
    };
    // Blank lines before a request are let go (some clients send one after a body).
    const auto drop_blank_lines = [&] {
        std::size_t skip = 0;
        while (c.pending.compare(skip, 2, "\r\n") == 0) skip += 2;
        if (c.pending.size() == skip + 1 && c.pending[skip] == '\r') ++skip;  // the rest of a CRLF comes next
        c.pending.erase(0, skip);
    };
    drop_blank_lines();
    const std::size_t head_cap = limits.request_line + limits.header_bytes;
    bool started = !c.pending.empty();
    deadline = Clock::now() + (started ? limits.request_time : limits.idle_time);
    std::size_t scanned = 0;
    for (;;) {
        const std::size_t line_end = c.pending.find("\r\n");
        if (line_end == std::string::npos ? c.pending.size() > limits.request_line : line_end + 2 > limits.request_line) {
            return refuse(plain(414, "the request line is longer than " + std::to_string(limits.request_line) + " bytes"));
        }
        if (line_end != std::string::npos) {
            const std::size_t end = c.pending.find("\r\n\r\n", std::max(scanned, line_end));
            const std::size_t head_size = end == std::string::npos ? c.pending.size() : end + 4;
            if (head_size - line_end - 2 > limits.header_bytes) {
                return refuse(plain(431, "the request's headers are longer than " + std::to_string(limits.header_bytes) + " bytes"));
            }
            if (end != std::string::npos) {
                const std::string text = c.pending.substr(0, end + 4);
                c.pending.erase(0, end + 4);
                if (auto refused = parse_head(text, limits, head)) return refuse(*refused);
                return Read::Head;
            }
            scanned = c.pending.size() >= 3 ? c.pending.size() - 3 : 0;
        }
        const std::size_t room = head_cap + 1 - std::min(head_cap + 1, c.pending.size());
        const Got got = c.receive(c.pending, std::max<std::size_t>(room, 1), deadline);
        if (got == Got::Late && started) {
            return refuse(too_late(limits.request_time));
        }
        if (got != Got::Data) return Read::Quiet;
        if (!started) {
            drop_blank_lines();
            if (!c.pending.empty()) {
                started = true;
                deadline = Clock::now() + limits.request_time;
            }
        }
    }
}

void serve_connection(int fd, const LoopbackLimits& limits, const HeadCheck& check, const RequestHandler& handler) {
    Connection c(fd);
    for (std::size_t served = 0; served < limits.requests; ++served) {
        RequestHead head;
        Clock::time_point deadline;
        const Read read = read_head(c, limits, head, deadline);
        if (read == Read::Quiet) return;
        if (read == Read::Refused) return c.close_after_refusal();
        std::optional<LoopbackAnswer> refused = check(head);
        if (!refused && head.content_length > limits.body) {
            refused = plain(413, "the body is larger than " + std::to_string(limits.body) + " bytes");
        }
        if (refused) {
            c.send_all(answer_head(*refused, true), refused->body, Clock::now() + limits.write_time);
            return c.close_after_refusal();
        }
        if (head.count("Expect") != 0 && !c.send_all("HTTP/1.1 100 Continue\r\n\r\n", {}, deadline)) return;
        std::string body;
        const Got got = c.receive_body(body, head.content_length, deadline);
        if (got == Got::Late) {
            const LoopbackAnswer late = too_late(limits.request_time);
            c.send_all(answer_head(late, true), late.body, Clock::now() + limits.write_time);
            return c.close_after_refusal();
        }
        if (got != Got::Data) return;
        const LoopbackAnswer answer = handler(head, std::move(body));
        const bool last = closes(head) || served + 1 == limits.requests;
        if (!c.send_all(answer_head(answer, last), answer.body, Clock::now() + limits.write_time) || last) return;
    }
}

}  // namespace

std::size_t RequestHead::count(std::string_view name) const {
    return static_cast<std::size_t>(
        std::count_if(fields.begin(), fields.end(), [&](const auto& field) { return same_name(field.first, name); }));
}

std::optional<std::string_view> RequestHead::first(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (same_name(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

std::string_view status_reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

Result<std::shared_ptr<LoopbackServer>> bind_loopback(LoopbackLimits limits) {
    auto server = std::make_shared<LoopbackServer>();
    server->limits = limits;
    server->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->fd < 0) return fail("the bridge has no socket: " + errno_text(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(server->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server->fd, SOMAXCONN) != 0) {
        return fail("the bridge found no free port on 127.0.0.1: " + errno_text(errno));
    }
    socklen_t size = sizeof address;
    if (::getsockname(server->fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return fail("the bridge's port is not known: " + errno_text(errno));
    }
    server->port = ntohs(address.sin_port);
    return server;
}

int loopback_port(const LoopbackServer& server) { return server.port; }

void serve_loopback(const std::shared_ptr<LoopbackServer>& server, HeadCheck check, RequestHandler handler) {
    auto shared_check = std::make_shared<HeadCheck>(std::move(check));
    auto shared_handler = std::make_shared<RequestHandler>(std::move(handler));
    std::thread([server, shared_check, shared_handler] {
        LoopbackServer& s = *server;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(s.lock);
                s.freed.wait(hold, [&] { return s.open < s.limits.connections; });
            }
            const int fd = ::accept4(s.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // Out of descriptors or memory for now: try again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // An answer goes out in one write, but a browser's delayed acknowledgement would still
            // hold up the next one on a kept connection.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            {
                std::lock_guard<std::mutex> hold(s.lock);
                ++s.open;
            }
            s.pool.submit([server, fd, shared_check, shared_handler] {
                try {
                    serve_connection(fd, server->limits, *shared_check, *shared_handler);
                } catch (...) {
                    // No memory for a body, say: the connection is closed and the bridge goes on.
                }
                {
                    std::lock_guard<std::mutex> hold(server->lock);
                    --server->open;
                }
                server->freed.notify_one();
            });
        }
    }).detach();
}

}  // namespace vop::shell
