/*
 * Speaks to a local port through a plain socket and picks answers apart with simple text searches.
 * raw_exchange is the whole path in one call: connect, send, optionally end the writing side, then
 * collect the bytes that come back. status_of and body_of work on that text, while proc_status_kb
 * reads a process's memory figures from /proc.
 */
#include "support/raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace vop::testing {

RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        throw std::runtime_error("no connection to the port");
    }
}

RawConnection::~RawConnection() { ::close(fd_); }

// A send may take part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a closed
// connection into a false answer instead of a SIGPIPE. True means the system took the bytes, not
// that the server read them.
bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Half a close: the answer can still be read afterwards.
void RawConnection::finish() { ::shutdown(fd_, SHUT_WR); }

bool RawConnection::readable(std::chrono::milliseconds wait) {
    pollfd one{fd_, POLLIN, 0};
    return ::poll(&one, 1, static_cast<int>(wait.count())) > 0;
}

std::string RawConnection::read_all(std::chrono::milliseconds wait) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char piece[65536];
    for (;;) {
        // One deadline covers the whole answer, so a server that trickles bytes cannot extend the
        // wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(left)) return out;
        const ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(piece, static_cast<std::size_t>(n));
    }
}

std::string raw_exchange(int port, std::string_view bytes, bool end_writing) {
    RawConnection connection(port);
    // The result is not checked, because a server may refuse and close before it has read the
    // whole request, and its answer still counts.
    connection.send(bytes);
    if (end_writing) connection.finish();
    return connection.read_all();
}

int status_of(std::string_view text) {
    // "HTTP/1.1 " has 9 characters and the status 3, hence at least 12.
    if (!text.starts_with("HTTP/1.1 ") || text.size() < 12) return 0;
    return std::stoi(std::string(text.substr(9, 3)));
}

std::string body_of(std::string_view text) {
    const auto end = text.find("\r\n\r\n");
    if (end == std::string_view::npos) return {};
    // The search stops at the blank line, so a body holding the same words is not mistaken for the
    // header. The header's name must be spelled exactly so.
    const auto length_at = text.substr(0, end).find("Content-Length: ");
    if (length_at == std::string_view::npos) return std::string(text.substr(end + 4));
    // The name with its colon and space has 16 characters; stoul stops at the line's end, so later
    // headers do no harm.
    const std::size_t length = std::stoul(std::string(text.substr(length_at + 16, end - length_at - 16)));
    return std::string(text.substr(end + 4, length));
}

std::uint64_t proc_status_kb(int pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string name;
    std::uint64_t value = 0;
    while (status >> name) {
        if (name == key + ":") {
            status >> value;
            return value;
        }
        // Skips the rest of the line, so the next word read is a key again.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

}  // namespace vop::testing
