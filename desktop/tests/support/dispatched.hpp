// Test support: a command sent through the dispatcher as the page sends it, its reply awaited on
// the test's own main loop. The call itself must succeed; its reply text is returned.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "support/main_loop.hpp"

namespace vop::testing {

inline std::string dispatched_reply(desktop::Caldra& caldra, TestLoop& loop, const std::string& command,
                                    const Json& arguments) {
    Answered a;
    EXPECT_TRUE(desktop::dispatch_command(caldra, command, desktop::compact_json_text(arguments), a.slot()));
    loop.run_until([&] { return a.reply.has_value(); });
    EXPECT_TRUE(a.reply.has_value());
    if (!a.reply) return {};
    EXPECT_TRUE(a.reply->ok) << a.reply->text;
    return a.reply->text;
}

}  // namespace vop::testing
