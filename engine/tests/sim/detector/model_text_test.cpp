/*
 * Tests the reader that turns error model text into a ModelBuilder of folded mechanisms, detector
 * coordinates and running counts. Most cases go through two helpers: one returns the builder and
 * records a test failure if the text is refused, the other returns the refusal as a string, so
 * accepted and refused texts can be compared directly. Later tests check the limits on unrolled
 * instructions and on bytes, the first against a plain count made pass by pass over the parsed
 * block tree. The last one writes the models of memory circuits as text and reads them back.
 */
#include "sim/detector/model_text.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/memory_circuit.hpp"
#include "sim/detector/model_text_writer.hpp"

namespace vop::detector {
namespace {

// A refused text is recorded as a failure that does not stop the test, and an empty builder is
// returned. Callers therefore check the size first or use at(), because plain indexing into that
// empty builder would run past its end.
ModelBuilder read(std::string_view text) {
    auto builder = read_error_model(text);
    if (!builder) {
        ADD_FAILURE() << "line " << builder.error().line << ": " << builder.error().text;
        return {};
    }
    return std::move(*builder);
}

// "line {n}: {message}", or "" when the text reads.
std::string failure(std::string_view text) {
    auto builder = read_error_model(text);
    if (builder) return "";
    return "line " + std::to_string(builder.error().line) + ": " + builder.error().text;
}

using Ids = std::vector<std::uint32_t>;

TEST(ModelText, ErrorLines) {
    const ModelBuilder one = read("error(0.1) D0 D1");
    ASSERT_EQ(one.mechanisms.size(), 1u);
    EXPECT_EQ(one.mechanisms[0].detectors, (Ids{0, 1}));
    EXPECT_EQ(one.mechanisms[0].observables, 0u);
    EXPECT_EQ(one.mechanisms[0].parts, (std::vector<MechanismPart>{{{0, 1}, 0}}));
    // Exact equality is meant: one line that folds with nothing must keep the very double its text
    // gives.
    EXPECT_EQ(one.mechanisms[0].probability, 0.1);
    EXPECT_FALSE(one.mechanisms[0].tag.has_value());
    EXPECT_EQ(one.detector_count, 2u);
    EXPECT_EQ(one.observable_count, 0u);

    // A target named twice cancels itself, within a part or across parts, and a mechanism with no
    // effect left is dropped. The detector it named still counts: "error(0.1) D0 D0" gives no
    // mechanism but a detector count of 1, while "error(0.1)" names none and gives 0.
    for (const char* nothing : {"error(0.1) D0 D0", "error(0.1)", "error(0.1) D0 ^ D0"}) {
        const ModelBuilder none = read(nothing);
        EXPECT_TRUE(none.mechanisms.empty()) << nothing;
        EXPECT_EQ(none.detector_count, std::string_view(nothing).find("D0") != std::string_view::npos ? 1u : 0u);
    }

    // Observables are a bit mask, so L1 is 1 << 1 = 2, and the observable count is the highest
    // index plus one. The mechanism holds the joint effect of both sides of '^', while parts keeps
    // each side on its own.
    const ModelBuilder split = read("error[t](0.1) D0 L1 ^ D1");
    ASSERT_EQ(split.mechanisms.size(), 1u);
    EXPECT_EQ(split.mechanisms[0].detectors, (Ids{0, 1}));
    EXPECT_EQ(split.mechanisms[0].observables, 2u);
    EXPECT_EQ(split.mechanisms[0].parts, (std::vector<MechanismPart>{{{0}, 2}, {{1}, 0}}));
    EXPECT_EQ(split.mechanisms[0].tag, std::optional<std::string>("t"));
    EXPECT_EQ(split.observable_count, 2u);

    // Both ends of the probability range are accepted, and a line of probability 0 still makes a
    // mechanism.
    EXPECT_EQ(read("error(1) D0").mechanisms.size(), 1u);
    EXPECT_EQ(read("error(0) D0 D1").mechanisms.at(0).probability, 0.0);
}

TEST(ModelText, EqualLinesFoldInTextOrder) {
    const ModelBuilder two = read("error(0.1) D0\nerror(0.2) D1\nerror(0.1) D0\n");
    ASSERT_EQ(two.mechanisms.size(), 2u);
    EXPECT_EQ(two.mechanisms[0].detectors, (Ids{0}));
    // Two causes of the same effect show only when exactly one of them happens, so a and b fold to
    // a + b - 2ab, here 0.1 + 0.1 - 0.02 = 0.18. The folded mechanism keeps the place of its first
    // line, ahead of D1.
    EXPECT_EQ(two.mechanisms[0].probability, 0.1 + 0.1 - 2 * 0.1 * 0.1);
    EXPECT_NEAR(two.mechanisms[0].probability, 0.18, 1e-15);
    EXPECT_EQ(two.mechanisms[1].probability, 0.2);
    // A different tag, or different parts of the same effect, stay apart only by the tag.
    EXPECT_EQ(read("error[a](0.1) D0\nerror(0.1) D0\n").mechanisms.size(), 2u);
    // Both lines have the effect {0, 1} and no tag, so they become one mechanism, which keeps the
    // two parts of the line that came first.
    const ModelBuilder parts = read("error(0.1) D0 ^ D1\nerror(0.3) D0 D1\n");
    ASSERT_EQ(parts.mechanisms.size(), 1u);
    EXPECT_EQ(parts.mechanisms[0].parts.size(), 2u);
    // Three folds, one after another, as the same line repeated.
    const ModelBuilder repeated = read("repeat 3 {\nerror(0.1) D0\n}\n");
    double p = 0.1;
    // The values go 0.1, 0.18, 0.244. The expression is spelled out in this operand order because
    // the result is compared exactly, and another order could round differently.
    p = 0.1 + p - 2 * p * 0.1;
    p = 0.1 + p - 2 * p * 0.1;
    ASSERT_EQ(repeated.mechanisms.size(), 1u);
    EXPECT_EQ(repeated.mechanisms[0].probability, p);
}

TEST(ModelText, ShiftsCoordinatesAndBlocks) {
    // The shift is added to later detector indices: D0 becomes 2, and the count is the highest
    // index plus one, so 3 although only one detector is named.
    const ModelBuilder shifted = read("shift_detectors 2\nerror(0.1) D0\n");
    EXPECT_EQ(shifted.mechanisms.at(0).detectors, (Ids{2}));
    EXPECT_EQ(shifted.detector_count, 3u);

    // The numbers in parentheses shift coordinates alone, so the detector shift stays 0 and (1, 2,
    // 0) is recorded as (1, 2, 1). D1 comes without coordinates: it raises the count to 2 but adds
    // no entry.
    const ModelBuilder coords = read("shift_detectors(0, 0, 1)\ndetector(1, 2, 0) D0\ndetector D1\n");
    EXPECT_EQ(coords.detector_coords.size(), 1u);
    EXPECT_EQ(coords.detector_coords.at(0), (std::vector<double>{1, 2, 1}));
    EXPECT_EQ(coords.detector_count, 2u);
    EXPECT_EQ(coords.detector_shift, 0u);
    // A later line replaces what was recorded, and offsets reach only as far as they go.
    const ModelBuilder again = read("shift_detectors(5) 0\ndetector(1, 2) D3\ndetector(7) D3\n");
    EXPECT_EQ(again.detector_coords.at(3), (std::vector<double>{12}));

    const ModelBuilder block = read("repeat 3 {\n  error(0.1) D0\n  shift_detectors 1\n}\n");
    ASSERT_EQ(block.mechanisms.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(block.mechanisms[i].detectors, (Ids{i}));
    EXPECT_EQ(block.detector_shift, 3u);
    // Each pass of a block counts one besides its instructions, so 3 * (1 + 2) = 9.
    EXPECT_EQ(block.instruction_count, 9u);

    // The probability 5 is not refused here, since an instruction's values are checked when it is
    // applied and a block of zero passes applies nothing.
    EXPECT_EQ(failure("repeat 0 {\nerror(5) D0\n}\n"), "");
    const ModelBuilder observable = read("logical_observable L5 L2");
    EXPECT_EQ(observable.observable_count, 6u);
    EXPECT_TRUE(observable.mechanisms.empty());
}

TEST(ModelText, Refusals) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"error(0.1) D0 ^ ^ D1", "line 1: a part between '^' separators is empty"},
        {"error(0.1) ^ D1", "line 1: a part between '^' separators is empty"},
        {"error D0", "line 1: error takes one probability"},
        {"error(0.1, 0.2) D0", "line 1: error takes one probability"},
        {"error(1.5) D0", "line 1: probability 1.5 is outside [0, 1]"},
        {"error(-0.25) D0", "line 1: probability -0.25 is outside [0, 1]"},
        {"error(0.1) L64", "line 1: observable indices are 0 to 63"},
        {"error(0.1) 5", "line 1: error takes detector and observable targets"},
        {"shift_detectors 16777216", "line 1: detector 16777216 is past the 16777216 a model here holds"},
        {"shift_detectors 1 2", "line 1: shift_detectors takes one count"},
        {"shift_detectors D1", "line 1: shift_detectors takes one count"},
        {"shift_detectors 16777215\nerror(0.1) D1", "line 2: detector 16777216 is past the 16777216 a model here holds"},
        {"shift_detectors 18446744073709551615\nshift_detectors 5",
         "line 1: detector 18446744073709551615 is past the 16777216 a model here holds"},
        {"error(0.1) D16777216", "line 1: detector 16777216 is past the 16777216 a model here holds"},
        {"detector L0", "line 1: detector takes detector targets"},
        {"logical_observable D0", "line 1: logical_observable takes observable targets L0 to L63"},
        {"logical_observable L64", "line 1: logical_observable takes observable targets L0 to L63"},
        {"Error(0.1) D0", "line 1: unsupported model instruction 'Error'"},
        {"DETECTOR D0", "line 1: unsupported model instruction 'DETECTOR'"},
        {"error(0.1) d0", "line 1: 'd0' is not a target"},
        {"error(0.1) Dx", "line 1: 'x' is not a detector"},
        {"error(0.1) L-1", "line 1: '-1' is not an observable"},
        {"error(0.1) L4294967296", "line 1: '4294967296' is not an observable"},
        {"error(0.1) 18446744073709551616", "line 1: '18446744073709551616' is not a target"},
        {"error(x) D0", "line 1: 'x' is not a number"},
        {"\n\nrepeat 2 {\nerror(0.1) D0\n", "line 3: this repeat block is not closed"},
        {"error(0.1) D0\n}", "line 2: unmatched '}'"},
        {"repeat {", "line 1: expected 'repeat <n> {'"},
        {"repeat 3", "line 1: expected 'repeat <n> {'"},
        {"repeat -3 {", "line 1: expected 'repeat <n> {'"},
        {"repeat 100000000 {\n  error(0.1) D0\n}", "line 1: the blocks unroll to more than 50000000 instructions"},
        {"repeat 2 {\nrepeat 30000000 {\n}\n}", "line 2: the blocks unroll to more than 50000000 instructions"},
        {"repeat 5 {\nerror(0.1) D0\nshift_detectors 1\nerror(0.1) D2 ^\n}", "line 4: a part between '^' separators is empty"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(failure(text), expected) << text;

    std::string nested;
    for (int i = 0; i < 33; ++i) nested += "repeat 1 {\n";
    for (int i = 0; i < 33; ++i) nested += "}\n";
    EXPECT_EQ(failure(nested),
              "line 33: blocks nested deeper than 32: write the inner ones out, or fold them into one with the product "
              "of their counts");
    // Dropping the first opener (11 characters) and the last "}\n" (2 characters) accounts for the
    // 13 and leaves 32 levels, the deepest nesting that reads.
    EXPECT_EQ(failure(nested.substr(std::string("repeat 1 {\n").size(), nested.size() - 13)), "");
}

// The instruction limit counted pass by pass, as it is defined: every instruction and every pass
// of a block counts one; the line of the block whose pass ends past the limit, or nothing.
std::optional<std::uint64_t> passes_past_limit(const std::vector<ModelInstruction>& instructions, std::uint64_t& count) {
    // The count is shared through the reference across all levels, so a caller has to start it at
    // 0.
    for (const ModelInstruction& in : instructions) {
        if (!in.is_block) {
            count += 1;
            continue;
        }
        for (std::uint64_t pass = 0; pass < in.count; ++pass) {
            // The pass itself is counted before its body, so a block with an empty body still
            // moves towards the limit and a huge repeat count ends after about 50 million steps. A
            // block repeated 0 times adds nothing.
            count += 1;
            // The inner block gets its answer first, so the line returned is that of the innermost
            // block whose pass crossed the limit.
            if (auto past = passes_past_limit(in.body, count)) return past;
            // Tested at the end of a pass only, and with > so that exactly 50000000 is still
            // allowed. Instructions outside a block raise the count but are not themselves
            // reported.
            if (count > 50000000) return in.line;
        }
    }
    return std::nullopt;
}

TEST(ModelText, BlocksPastTheInstructionLimitAreRefusedAtTheLinePassByPassCountingFinds) {
    const std::vector<std::string> texts{
        "repeat 1000000000 {\nerror(0.1) D0\nshift_detectors 1\n}",
        "repeat 1000000000 {\nshift_detectors 2\nerror(0.1) D0\n}",
        "repeat 25000001 {\nerror(0.1) D0\n}",
        "repeat 25000000 {\nerror(0.1) D0\n}",
        "error(0.1) D0\nrepeat 3 {\nerror(0.1) D1\nrepeat 20000000 {\nerror(0.1) D2\n}\n}",
        "repeat 2 {\nrepeat 0 {\nerror(0.1) D0\n}\nrepeat 10 {\nrepeat 3000000 {\n}\n}\n}",
        "repeat 18446744073709551615 {\nrepeat 18446744073709551615 {\nerror(0.1) D0\n}\n}",
        "repeat 0 {\nrepeat 1000000000 {\nerror(0.1) D0\n}\n}",
    };
    for (const std::string& text : texts) {
        const std::vector<CircuitLine> lines = read_circuit_lines(text);
        std::size_t position = 0;
        std::uint64_t ordinal = 0;
        // The expected line comes from the parsed tree, not from a constant, so the reader's own
        // limit check is held against an independent count of the same instructions.
        auto tree = read_model_block(lines, position, false, 0, 0, ordinal);
        ASSERT_TRUE(tree) << text;
        std::uint64_t count = 0;
        const auto past = passes_past_limit(*tree, count);
        const std::string expected =
            past ? "line " + std::to_string(*past) + ": the blocks unroll to more than 50000000 instructions" : "";
        EXPECT_EQ(failure(text), expected) << text;
    }
}

TEST(ModelText, DistinctMechanismsPastTheJobBytesAreRefusedAsTheyAreMade) {
    const std::string shifting = "repeat 1000 {\nerror(0.1) D0\nshift_detectors 1\n}";
    auto refused = read_error_model(shifting, 10000);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().line, 2u);
    EXPECT_EQ(refused.error().text,
              "the error mechanisms read so far take more than 10000 bytes, the most a job here takes; give a model "
              "with fewer distinct mechanisms");
    // Lines that fold into one mechanism cost one, however often they repeat.
    auto folded = read_error_model("repeat 1000000 {\nerror(0.1) D0 L0\n}", 10000);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->mechanisms.size(), 1u);
    EXPECT_EQ(read(shifting).mechanisms.size(), 1000u);
}

TEST(ModelText, ReadsBackTheModelsOfMemoryCircuits) {
    for (std::uint32_t d : {3u, 5u}) {
        const auto model = detector_error_model(testing::built(*memory_circuit_text(d, d, 0.001)));
        ASSERT_TRUE(model.ok());
        // The round trip asks for the same mechanisms in the same order, so the text must list
        // them as the model does and no two may fold together on reading.
        const ModelBuilder back = read(testing::model_text_of(*model));
        EXPECT_EQ(back.detector_count, model->detectors);
        EXPECT_EQ(back.observable_count, model->observables);
        ASSERT_EQ(back.mechanisms.size(), model->mechanisms.size());
        for (std::size_t i = 0; i < back.mechanisms.size(); ++i) {
            const ErrorMechanism& a = back.mechanisms[i];
            const ErrorMechanism& b = model->mechanisms[i];
            EXPECT_EQ(a.detectors, b.detectors) << i;
            EXPECT_EQ(a.observables, b.observables) << i;
            EXPECT_EQ(a.parts, b.parts) << i;
            EXPECT_EQ(a.tag, b.tag) << i;
            // Compared exactly, so the text has to carry enough digits to give back the same
            // double.
            EXPECT_EQ(a.probability, b.probability) << i;
        }
        ASSERT_EQ(back.detector_coords.size(), model->detector_coords.size());
        // The builder keys coordinates by detector index, while the model is looked up by that
        // index as a position. With the sizes equal, each detector of the model must have come
        // back with its own entry.
        for (const auto& [index, coords] : back.detector_coords) EXPECT_EQ(coords, model->detector_coords.at(index));
    }
}

}  // namespace
}  // namespace vop::detector
