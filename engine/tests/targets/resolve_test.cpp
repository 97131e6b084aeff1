/*
 * Checks how the target value of a job turns into a target: a built-in's name, a whole document,
 * or a refusal. Results are held against what builtin_target and read_target give for the same
 * input, and refusals are compared word for word. The last test checks the quoting and escaping of
 * text by itself.
 */
#include "targets/resolve.hpp"

#include <gtest/gtest.h>

#include "core/quoted_character.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"

namespace vop::targets {
namespace {

// The order counts, because the refusal is compared as one whole string.
const std::string builtins = "synthetic-line-5, synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5";

TEST(ResolveTarget, ABuiltInName) {
    auto t = resolve_target(Json("synthetic-ring-8"));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, *builtin_target("synthetic-ring-8"));
}

TEST(ResolveTarget, ADocument) {
    auto line = builtin_target("synthetic-line-5");
    auto t = resolve_target(target_to_json(*line));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(*t, *line);
    Json broken = target_to_json(*line);
    // One extra member is enough for a refusal, and the reader's own error must come through
    // unchanged.
    broken["budget"] = 1;
    EXPECT_EQ(resolve_target(broken).error(), read_target(broken).error());
}

TEST(ResolveTarget, Refusals) {
    const std::string tail = "; the built-in targets are " + builtins +
                             ". A target of your own goes in the job as its document (the command line puts the "
                             "documents it keeps there itself: vop-quantum run --target NAME)";
    EXPECT_EQ(resolve_target(Json("my-device")).error(), "no built-in target named \"my-device\"" + tail);
    EXPECT_EQ(resolve_target(Json("say \"hi\"\n")).error(), "no built-in target named \"say \\\"hi\\\"\\n\"" + tail);
    const std::string shape = "\"target\" is a target document (vop.rodavar.target/1) or a built-in target's name";
    // An array is refused even when it holds a good name; it is not unwrapped.
    for (const Json& v : {Json(7), Json(nullptr), Json(true), Json::array({"synthetic-line-5"})}) {
        EXPECT_EQ(resolve_target(v).error(), shape) << v.dump();
    }
}

TEST(ResolveTarget, TheNotFoundMessage) {
    EXPECT_EQ(no_target_message("nowhere"),
              "no target \"nowhere\": not one you keep, not a built-in (synthetic-line-5, synthetic-ring-8, "
              "synthetic-heavy-hex-27, synthetic-all-5), and not a file");
}

TEST(QuotedDebugText, Escapes) {
    // The length 3 keeps the NUL inside the text, where a plain C string would end at "a".
    // Zero-width and combining characters are escaped, é and → stay as they are, and a byte that
    // is not UTF-8 becomes U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\r\n", "\"\\t\\r\\n\""},
        {std::string("a\0b", 3), "\"a\\0b\""},
        {"\x07", "\"\\u{7}\""},
        {"it's", "\"it's\""},
        {"caf\u00e9 \u2192", "\"caf\u00e9 \u2192\""},
        {"\u200b", "\"\\u{200b}\""},
        {"e\u0301", "\"e\\u{301}\""},
        {"\xff", "\"\ufffd\""},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(quoted_debug_text(text), quoted);
}

}  // namespace
}  // namespace vop::targets
