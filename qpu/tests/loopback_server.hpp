// Test helper: an HTTP server on 127.0.0.1 at a free port whose one handler answers every
// method, recording each request it gets (method, raw target, headers, body).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace vop::qpu::testing {

struct RecordedRequest {
    std::string method, target, body;
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
        return {};
    }
    bool has(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
        return false;
    }
};

struct CannedAnswer {
    int status = 200;
    std::string body;
};

class LoopbackServer {
public:
    using Handler = std::function<CannedAnswer(const RecordedRequest&)>;
    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            RecordedRequest r{req.method, req.target, req.body, {}};
            for (const auto& [n, v] : req.headers) r.headers.emplace(n, v);
            CannedAnswer a;
            {
                std::lock_guard lock(mutex_);
                seen_.push_back(r);
                a = handler_(r);
            }
            res.status = a.status;
            res.set_content(a.body, "application/json");
        };
        server_.Get(".*", serve);
        server_.Post(".*", serve);
        server_.Put(".*", serve);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the loop starts would be lost, and the join would wait for ever.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<RecordedRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void forget() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    Handler handler_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<RecordedRequest> seen_;
};

}  // namespace vop::qpu::testing
