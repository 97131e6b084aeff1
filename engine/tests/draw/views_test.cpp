/*
 * Checks the view that turns the program text of an answer into JSON to draw. The result either
 * holds a layout with a description, or a null layout with a reason in words. The sizes are tried
 * right at the limits and just past them.
 */
#include <gtest/gtest.h>

#include "draw/layout.hpp"
#include "draw/views.hpp"
#include "draw_support.hpp"
#include "json/json_write.hpp"

namespace {

using vop::compact_json_text;
using vop::draw::draw_answer_program;

// Only q[0] gets gates, so the number of qubits and the number of operations can be set
// independently of each other.
std::string program_of(std::uint32_t qubits, std::uint32_t gates) {
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\n";
    for (std::uint32_t i = 0; i < gates; ++i) text += "x q[0];\n";
    return text;
}

TEST(DrawAnswerProgram, RefusalsSayWhy) {
    EXPECT_EQ(compact_json_text(draw_answer_program(std::nullopt)),
              "{\"layout\":null,\"why\":\"the answer names no program to draw\"}");
    const auto unread = draw_answer_program(std::string_view("OPENQASM 3.0;\nqubit q;\nh q\n"));
    EXPECT_TRUE(unread["layout"].is_null());
    // The first 11 characters are the fixed opening; the rest must be the reader's own error, word
    // for word.
    const auto why = unread["why"].get<std::string>();
    EXPECT_EQ(why.substr(0, 11), "Not drawn: ");
    EXPECT_EQ(why.substr(11), vop::program_from_qasm("OPENQASM 3.0;\nqubit q;\nh q\n").error());
    const std::string big = program_of(65, 10);
    EXPECT_EQ(compact_json_text(draw_answer_program(std::string_view(big))),
              "{\"layout\":null,\"why\":\"Not drawn: 65 qubits and 10 operations, past what a view draws (64 qubits, "
              "4000 operations); draw_circuit gives it as text.\"}");
    // One operation past the limit is enough to refuse, even with 2 qubits.
    const std::string many = program_of(2, 4001);
    EXPECT_TRUE(draw_answer_program(std::string_view(many))["layout"].is_null());
}

TEST(DrawAnswerProgram, DrawsLayoutAndDescription) {
    // Both limits are inclusive: 64 qubits with 4000 operations still give a layout.
    const std::string limit = program_of(64, 4000);
    const auto view = draw_answer_program(std::string_view(limit));
    ASSERT_TRUE(view["layout"].is_object());
    const std::string bell = draw_test::bell;
    const auto drawn = draw_answer_program(std::string_view(bell));
    std::vector<std::string> keys;
    for (const auto& [key, value] : drawn.items()) keys.push_back(key);
    // Comparing the keys as a list fixes their order as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"layout", "description"}));
    EXPECT_EQ(drawn["layout"], vop::draw::circuit_layout(draw_test::read(bell)));
    EXPECT_EQ(drawn["description"].get<std::string>().substr(0, 46), "A circuit on 2 qubits and 2 classical bits, 2 ");
}

}  // namespace
