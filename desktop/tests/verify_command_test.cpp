// The `verify` command reads a stored document on the blocking pool, so the window answers
// other calls while a large one is judged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/verify.hpp"
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "support/main_loop.hpp"
#include "support/signer_meanwhile.hpp"

namespace vop::desktop {
namespace {

using testing::TestLoop;

TEST(VerifyCommand, SignerAnswersWhileALargeDocumentIsJudged) {
    TestLoop loop;
    Caldra caldra;
    caldra.signing_key = *fresh_signing_key();
    // A few megabytes: 200,000 members for the reader, the canonical text and the digest.
    Json modules = Json::array();
    for (int i = 0; i < 200000; ++i) modules.push_back(Json{{"name", "m" + std::to_string(i)}, {"bytes", i}});
    Json job = Json::object();
    job["request"] = Json{{"modules", modules}};
    job["result"] = Json{{"format", "vop.rodavar.wasmq.result/2"}, {"receipt", Json::object()}};
    const std::string text = compact_json_text(job);

    const auto meanwhile = testing::signer_meanwhile(caldra, loop, "verify", compact_json_text(Json{{"job", text}}));
    // Nothing answered on the calling thread: the document went to the pool.
    EXPECT_FALSE(meanwhile.answered_at_once);
    ASSERT_TRUE(meanwhile.signer && meanwhile.signer->ok);
    EXPECT_TRUE(Json::parse(meanwhile.signer->text)["did"].get<std::string>().starts_with("did:key:z"));
    ASSERT_TRUE(meanwhile.reply && meanwhile.reply->ok);
    EXPECT_EQ(meanwhile.order, (std::vector<std::string>{"signer", "verify"}));
    const std::optional<shell::CommandReply>& verified = meanwhile.reply;
    // The same answer as the engine's own.
    EXPECT_EQ(verified->text, compact_json_text(verify_command(text)));
}

}  // namespace
}  // namespace vop::desktop
