// Test support: HTTP spoken byte for byte over a real socket to 127.0.0.1, for requests that no
// well-behaved client would send.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vop::testing {

// A blocking connection to 127.0.0.1:port; closed with the object.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Writes what it can of the bytes: false once the server has closed or reset the connection.
    bool send(std::string_view bytes);
    // Ends the writing side, so the server reads the end of the stream.
    void finish();
    // Everything the server sends until it closes the connection or `wait` passes.
    std::string read_all(std::chrono::milliseconds wait = std::chrono::seconds(20));
    // Whether the server has sent something (or closed) within `wait`.
    bool readable(std::chrono::milliseconds wait);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Sends the bytes, ends the writing side (unless told not to: the request then asks for the
// close itself) and answers everything the server sends back.
std::string raw_exchange(int port, std::string_view bytes, bool end_writing = true);

// The status of the first answer in `text` ("HTTP/1.1 413 ..." gives 413), or 0.
int status_of(std::string_view text);
// The body of the first answer in `text` (what follows its blank line, by its Content-Length).
std::string body_of(std::string_view text);

// A process's figure in kB from /proc/{pid}/status ("VmRSS", "VmHWM").
std::uint64_t proc_status_kb(int pid, const std::string& key);

}  // namespace vop::testing
