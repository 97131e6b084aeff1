// The loopback bridge's own HTTP/1.1 server: 127.0.0.1 only, a thread for each connection, and
// nothing read that a limit does not bound.
//
// - At most `connections` connections at once; more wait in the listening socket's queue.
// - A request's head (its request line of at most 8 KiB, then at most 100 header lines of at
//   most 16 KiB together) is read first, in pieces that never go past those caps (414, 431).
//   Header values are the bytes sent, less blanks at both ends: nothing is decoded, and a
//   control byte (NUL among them) refuses the request (400).
// - The whole request must arrive within `request_time` of its first byte, and a connection
//   waits at most `idle_time` for the next request (408, or a silent close between requests);
//   it serves at most `requests` requests, and writes each answer within `write_time`.
// - The head goes to the check before a byte of the body is read: a refusal is answered and
//   the connection closed with the body unread. Only then is the body read, at most `body`
//   bytes (413), sized by Content-Length alone (a transfer coding is refused with 501); its
//   Content-Type plays no part. "Expect: 100-continue" is answered once the head has passed.
// - Every socket is opened close-on-exec, so no child process inherits one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vop::shell {

struct LoopbackLimits {
    std::size_t request_line = 8 * 1024;
    std::size_t header_bytes = 16 * 1024;
    std::size_t header_lines = 100;
    std::uint64_t body = std::uint64_t{64} << 20;
    std::size_t connections = 128;
    std::size_t requests = 100;
    std::chrono::milliseconds idle_time{5'000};
    std::chrono::milliseconds request_time{10'000};
    std::chrono::milliseconds write_time{30'000};
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct RequestHead {
    std::string method;
    std::string target;  // as sent
    std::string path;    // the target less its query, percent-decoded
    int minor_version = 1;
    HeaderFields fields;  // in the order sent, names as sent
    std::uint64_t content_length = 0;

    // How many fields carry this name (compared without regard to case), and the first one's value.
    std::size_t count(std::string_view name) const;
    std::optional<std::string_view> first(std::string_view name) const;
};

struct LoopbackAnswer {
    int status = 200;
    std::string content_type;  // no Content-Type header when empty
    HeaderFields headers;
    std::string body;
};

// Decides on a request from its head alone: an answer refuses it, nothing lets its body be read.
using HeadCheck = std::function<std::optional<LoopbackAnswer>(const RequestHead&)>;
// Answers a request that passed the check, with its whole body.
using RequestHandler = std::function<LoopbackAnswer(const RequestHead&, std::string body)>;

class LoopbackServer;

// Binds 127.0.0.1 on a port the system picks; the message names what failed.
Result<std::shared_ptr<LoopbackServer>> bind_loopback(LoopbackLimits limits = {});
int loopback_port(const LoopbackServer& server);
// Serves on a thread of its own until the process ends.
void serve_loopback(const std::shared_ptr<LoopbackServer>& server, HeadCheck check, RequestHandler handler);

// The status line's words for a status ("Payload Too Large").
std::string_view status_reason(int status);

}  // namespace vop::shell
