/*
 * Answers HTTP requests on a loopback port with the page's assets and commands. start_bridge()
 * makes the token, binds the port, publishes both in a new file and only then starts serving. The
 * server gets two callbacks: check() decides on the head alone, and answer() relies on what
 * check() let through. A GET is answered at once from the assets; a POST crosses to the main loop
 * while the calling thread waits on a future for the reply.
 */
#include "shell/bridge.hpp"


#include <future>
#include <mutex>
#include <optional>

#include <sodium.h>
#include <nlohmann/json.hpp>

#include "shell/assets.hpp"
#include "shell/files.hpp"
#include "shell/loopback_server.hpp"
#include "shell/main_loop.hpp"
#include "shell/random.hpp"

namespace vop::shell {

namespace {

Result<std::string> new_token() {
    unsigned char bytes[32];
    if (const int code = random_bytes(bytes, sizeof bytes); code != 0) {
        return fail("no random source for the bridge's token: " + errno_text(code));
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", so 32 bytes make a token of
    // 64 characters.
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

// The comparison takes equally long wherever the first difference lies, so its timing does not
// tell how much of a guess was right. The lengths are compared first because sodium_memcmp reads
// token.size() bytes from both sides.
bool same_secret(std::string_view given, const std::string& token) {
    return given.size() == token.size() && sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

LoopbackAnswer plain(int status, std::string message) {
    return LoopbackAnswer{status, "text/plain; charset=utf-8", {}, std::move(message)};
}

constexpr std::string_view invoke_prefix = "/invoke/";

}  // namespace

class Bridge {
public:
    std::shared_ptr<LoopbackServer> server;
    std::string token;
    std::string host;    // 127.0.0.1:{port}
    std::string origin;  // http://127.0.0.1:{port}
    CommandHandler handler;

    // The head's checks, in this order: one of each header that decides, the token, then Host
    // and Origin byte for byte, then the route.
    std::optional<LoopbackAnswer> check(const RequestHead& head) const {
        // The checks below read only first(), so a second, differing value would go unnoticed if
        // repeats were let through.
        for (const char* name : {"X-Caldra-Token", "Host", "Origin"}) {
            if (head.count(name) > 1) {
                return plain(400, std::string("the call repeats its ") + name + " header: send it once");
            }
        }
        // A missing header counts as an empty string and fails on its length. Only POST is held to
        // the token; a GET goes on to the Host and Origin checks without it.
        if (head.method == "POST" && !same_secret(head.first("X-Caldra-Token").value_or(""), token)) {
            return plain(401, "the call carries no valid X-Caldra-Token: take the token from the bridge file");
        }
        const auto given_origin = head.first("Origin");
        // Comparing optionals makes a missing Host a mismatch, while a missing Origin passes.
        if (head.first("Host") != std::optional<std::string_view>(host) || (given_origin && *given_origin != origin)) {
            return plain(403, "the call comes from another host or origin: use " + origin);
        }
        if (head.method == "GET") {
            if (head.content_length != 0) return plain(400, "a GET carries no body");
            return std::nullopt;
        }
        if (head.method != "POST") {
            LoopbackAnswer refused = plain(405, "the bridge answers GET and POST");
            refused.headers.emplace_back("Allow", "GET, POST");
            return refused;
        }
        if (!head.path.starts_with(invoke_prefix)) return plain(404, "calls are posted to /invoke/{command}");
        return std::nullopt;
    }

    LoopbackAnswer answer(const RequestHead& head, std::string body) const {
        if (head.method == "GET") {
            ServedAsset asset = serve_asset(head.path);
            return LoopbackAnswer{asset.status,
                                  asset.content_type.empty() ? "text/plain; charset=utf-8" : asset.content_type,
                                  std::move(asset.headers), std::move(asset.body)};
        }
        // std::function must be copyable and a promise is not, so the reply holds it through a
        // shared pointer. That also keeps the promise alive for as long as some copy of the reply
        // exists.
        auto promise = std::make_shared<std::promise<CommandReply>>();
        auto answered = promise->get_future();
        // Setting a promise twice throws; with the flag, a second reply is dropped and the first
        // one stands.
        auto once = std::make_shared<std::once_flag>();
        ReplyFn reply = [promise, once](CommandReply r) {
            std::call_once(*once, [&] { promise->set_value(std::move(r)); });
        };
        // check() has already matched the prefix, so this cannot start past the end:
        // "/invoke/save" gives "save", and "/invoke/" gives an empty name.
        std::string name = head.path.substr(invoke_prefix.size());
        const bool posted = main_loop_post([handler = handler, name = std::move(name), body = std::move(body), reply]() mutable {
            handler(std::move(name), std::move(body), reply);
        });
        if (!posted) return plain(503, "the program's main loop is not running: start it again");
        // The reply may come after the handler has returned. This must not run on the main loop's
        // own thread, which would then wait for a job that only it can run.
        CommandReply r = answered.get();
        if (!r.ok) return plain(400, std::move(r.text));
        return LoopbackAnswer{200, "application/json", {}, std::move(r.text)};
    }
};

std::string bridge_url(const Bridge& bridge) { return bridge.origin; }

Result<std::shared_ptr<Bridge>> start_bridge(const std::string& file, CommandHandler handler) {
    auto token = new_token();
    if (!token) return std::move(token).take_error();
    auto server = bind_loopback();
    if (!server) return std::move(server).take_error();
    auto bridge = std::make_shared<Bridge>();
    bridge->server = std::move(*server);
    bridge->token = std::move(*token);
    bridge->handler = std::move(handler);
    bridge->host = "127.0.0.1:" + std::to_string(loopback_port(*bridge->server));
    bridge->origin = "http://" + bridge->host;
    nlohmann::ordered_json published;
    published["url"] = bridge->origin;
    published["token"] = bridge->token;
    std::string text = published.dump() + "\n";
    const int code = publish_new_file(file, text, 0600);
    // The text contains the token, so it is wiped before the outcome is looked at, on success and
    // failure alike.
    sodium_memzero(text.data(), text.size());
    if (code != 0) {
        return fail(file + ": " + errno_text(code) +
                    (code == EEXIST ? ": name a file that does not exist yet in VOP_DESKTOP_BRIDGE" : ""));
    }
    // The bridge lives as long as the server's threads, which serve until the process ends.
    std::shared_ptr<const Bridge> serving = bridge;
    // Every field is set by now, and the callbacks only read them through a const pointer, so
    // request threads need no lock here.
    serve_loopback(
        bridge->server, [serving](const RequestHead& head) { return serving->check(head); },
        [serving](const RequestHead& head, std::string body) { return serving->answer(head, std::move(body)); });
    return bridge;
}

}  // namespace vop::shell
