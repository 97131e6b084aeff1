// Test support: a cpp-httplib server on 127.0.0.1 at a free port, serving in a thread of its own
// while the object lives; the test adds its routes before start().
#pragma once

#include <httplib.h>

#include <string>
#include <chrono>
#include <thread>

namespace vop::testing {

class LocalServer {
public:
    httplib::Server server;

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vop::testing
