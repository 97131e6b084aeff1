// Test support: a command sent through the dispatcher, then `signer` while the first still runs
// on the blocking pool; the first one's reply awaited on the test's own main loop, and the order
// in which the two answered.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/dispatcher.hpp"
#include "support/main_loop.hpp"

namespace vop::testing {

struct AnsweredMeanwhile {
    bool answered_at_once = false;  // the command replied on the calling thread
    std::optional<shell::CommandReply> signer;
    std::optional<shell::CommandReply> reply;
    std::vector<std::string> order;  // "signer" and the command's name, as they answered
};

inline AnsweredMeanwhile signer_meanwhile(desktop::Caldra& caldra, TestLoop& loop, const std::string& command,
                                          const std::string& arguments) {
    AnsweredMeanwhile out;
    EXPECT_TRUE(desktop::dispatch_command(caldra, command, arguments, [&out, command](shell::CommandReply r) {
        out.order.push_back(command);
        out.reply = std::move(r);
    }));
    out.answered_at_once = !out.order.empty();
    EXPECT_TRUE(desktop::dispatch_command(caldra, "signer", "{}", [&out](shell::CommandReply r) {
        out.order.push_back("signer");
        out.signer = std::move(r);
    }));
    loop.run_until([&out] { return out.reply.has_value(); });
    return out;
}

}  // namespace vop::testing
