// The loopback bridge: the page's commands over HTTP on 127.0.0.1, for browser tests and
// machines without a display. Started only when asked for; it publishes its address and a
// fresh 256-bit token in a new file readable by the user alone.
//
//   POST /invoke/{name}   body: the arguments' JSON text   -> 200 and the reply text, or 400 and
//                                                              the refusal message
//   GET  {path}           the page's assets (serve_asset)
//
// Each request is decided on its head, before its body is read (loopback_server.hpp gives the
// limits on what is read): a request that repeats X-Caldra-Token, Host or Origin is refused
// (400); every POST must carry X-Caldra-Token with the token (else 401), every request Host
// exactly 127.0.0.1:{port} and either no Origin or http://127.0.0.1:{port} (else 403), each
// compared byte for byte as sent. No Access-Control-* header is ever sent. Each call goes to
// the handler on the main loop; the request's thread waits for its reply, so calls in flight
// each hold a thread.
#pragma once

#include <memory>
#include <string>

#include "core/result.hpp"
#include "shell/command_handler.hpp"

namespace vop::shell {

class Bridge;

// Binds a random port, writes {"url", "token"} to `file` (created new, mode 0600) and serves
// until the process ends. The message names what failed.
Result<std::shared_ptr<Bridge>> start_bridge(const std::string& file, CommandHandler handler);

// The bridge's base address, "http://127.0.0.1:{port}".
std::string bridge_url(const Bridge& bridge);

}  // namespace vop::shell
