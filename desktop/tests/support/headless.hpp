// Test support: the program started headless with its loopback bridge under a temporary HOME,
// and calls made to it over HTTP.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "support/process.hpp"

namespace vop::testing {

struct Answer {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

// The request of a run far longer than any test waits for: it is there to be cancelled.
std::string long_run_request();

class HeadlessProgram {
public:
    // Starts the program and waits for its bridge file (at most a few seconds).
    explicit HeadlessProgram(Environment extra = {});
    ~HeadlessProgram();

    // POST /invoke/{name} with the token; `headers` are added (or replace Host and Origin).
    Answer invoke(const std::string& name, const std::string& body, const httplib::Headers& headers = {},
                  bool with_token = true) const;
    Answer get(const std::string& path) const;

    // Sends the signal and answers the exit status.
    int stop(int signal);

    const std::string& home() const { return home_.path(); }
    const std::string& url() const { return url_; }
    const std::string& token() const { return token_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Whether the program has a child process now, and their pids.
    bool has_child() const;
    std::vector<pid_t> children() const;

private:
    TempFolder home_;
    pid_t pid_ = -1;
    std::string url_;
    std::string token_;
    int port_ = 0;
};

}  // namespace vop::testing
