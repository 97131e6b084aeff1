#include "shell/bridge.hpp"


#include <future>
#include <thread>

#include <httplib.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include "shell/assets.hpp"
#include "shell/blocking_pool.hpp"
#include "shell/files.hpp"
#include "shell/main_loop.hpp"
#include "shell/random.hpp"

namespace vop::shell {

namespace {

// A thread for every connection in flight, so a call that waits long (a run) holds up no other
// call; idle threads serve the next connections.
class GrowingQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { pool_.submit(std::move(fn)); }
    void shutdown() override {}

private:
    GrowingPool pool_;
};

Result<std::string> new_token() {
    unsigned char bytes[32];
    if (const int code = random_bytes(bytes, sizeof bytes); code != 0) {
        return fail("no random source for the bridge's token: " + errno_text(code));
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

bool same_secret(const std::string& given, const std::string& token) {
    return given.size() == token.size() && sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace

class Bridge {
public:
    httplib::Server server;
    std::string token;
    std::string host;    // 127.0.0.1:{port}
    std::string origin;  // http://127.0.0.1:{port}
    CommandHandler handler;
    std::thread listener;
};

std::string bridge_url(const Bridge& bridge) { return bridge.origin; }

Result<std::shared_ptr<Bridge>> start_bridge(const std::string& file, CommandHandler handler) {
    auto token = new_token();
    if (!token) return std::move(token).take_error();
    auto bridge = std::make_shared<Bridge>();
    bridge->token = std::move(*token);
    bridge->handler = std::move(handler);
    Bridge* b = bridge.get();
    b->server.new_task_queue = [] { return new GrowingQueue; };
    // An answer goes out in more than one write; without this the second waits for the page's
    // delayed acknowledgement, about 40 ms a call.
    b->server.set_tcp_nodelay(true);
    b->server.set_pre_routing_handler([b](const httplib::Request& req, httplib::Response& res) {
        const bool host_ok = req.get_header_value("Host") == b->host;
        const bool origin_ok = !req.has_header("Origin") || req.get_header_value("Origin") == b->origin;
        if (req.method == "POST" && !same_secret(req.get_header_value("X-Caldra-Token"), b->token)) {
            res.status = 401;
            res.set_content("the call carries no valid X-Caldra-Token: take the token from the bridge file",
                            "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!host_ok || !origin_ok) {
            res.status = 403;
            res.set_content("the call comes from another host or origin: use " + b->origin, "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    b->server.Post(R"(/invoke/(.*))", [b](const httplib::Request& req, httplib::Response& res) {
        auto promise = std::make_shared<std::promise<CommandReply>>();
        auto answered = promise->get_future();
        auto once = std::make_shared<std::once_flag>();
        ReplyFn reply = [promise, once](CommandReply r) {
            std::call_once(*once, [&] { promise->set_value(std::move(r)); });
        };
        std::string name = req.matches[1];
        std::string body = req.body;
        CommandHandler handler = b->handler;
        const bool posted = main_loop_post([handler, name = std::move(name), body = std::move(body), reply]() mutable {
            handler(std::move(name), std::move(body), reply);
        });
        if (!posted) {
            res.status = 503;
            res.set_content("the program's main loop is not running: start it again", "text/plain; charset=utf-8");
            return;
        }
        CommandReply r = answered.get();
        res.status = r.ok ? 200 : 400;
        res.set_content(r.text, r.ok ? "application/json" : "text/plain; charset=utf-8");
    });
    b->server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
        ServedAsset asset = serve_asset(req.path);
        res.status = asset.status;
        for (auto& [key, value] : asset.headers) res.set_header(key.c_str(), value);
        res.set_content(asset.body, asset.content_type.empty() ? "text/plain; charset=utf-8" : asset.content_type.c_str());
    });
    const int port = b->server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return fail("the bridge found no free port on 127.0.0.1");
    b->host = "127.0.0.1:" + std::to_string(port);
    b->origin = "http://" + b->host;
    nlohmann::ordered_json published;
    published["url"] = b->origin;
    published["token"] = b->token;
    std::string text = published.dump() + "\n";
    const int code = publish_new_file(file, text, 0600);
    sodium_memzero(text.data(), text.size());
    if (code != 0) {
        b->server.stop();
        return fail(file + ": " + errno_text(code) +
                    (code == EEXIST ? ": name a file that does not exist yet in VOP_DESKTOP_BRIDGE" : ""));
    }
    b->listener = std::thread([b] { b->server.listen_after_bind(); });
    b->listener.detach();
    return bridge;
}

}  // namespace vop::shell
