/*
 * Checks how a JSON specification becomes a PreparedSpec. read_specification parses it and
 * prepare_specification then expands the input values into sizes, reads the reference at each size
 * and turns the gate list into a set. The tests cover the order of the sizes, the references that
 * are refused and the treatment of the gate list.
 */
#include "discover/prepare.hpp"

#include <gtest/gtest.h>

#include "discover_support.hpp"

namespace vop::discover::prepare_test {
namespace {

// Runs both stages and passes on the first error, so a test cannot tell from the Result alone
// which stage refused; it has to look at the message.
Result<PreparedSpec> prepare_json(const Json& value) {
    auto spec = read_specification(value);
    if (!spec) return fail(spec.error());
    return prepare_specification(std::move(spec).value());
}

std::vector<std::string> labels(const PreparedSpec& p) {
    std::vector<std::string> out;
    for (const Size& s : p.sizes) out.push_back(size_label(s.inputs));
    return out;
}

Json spec_with(const std::string& reference, Json inputs) {
    return Json{{"name", "t"}, {"task", "prepares"}, {"reference", reference}, {"inputs", std::move(inputs)},
                {"cost", Json{{"gates", 1}}}};
}

TEST(DiscoverPrepare, SizesInNameOrderSortedAndUnique) {
    const std::string two = "input uint a;\ninput uint b;\nqubit q;\nh q;\n";
    // Two values for each input give 2 * 2 = 4 sizes. Names and values arrive unsorted, and the
    // result has a first and slowest, with b changing fastest.
    auto p = prepare_json(spec_with(two, Json{{"b", Json::array({2, 1})}, {"a", Json::array({5, 6})}}));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(labels(*p), (std::vector<std::string>{"a = 5, b = 1", "a = 5, b = 2", "a = 6, b = 1", "a = 6, b = 2"}));

    // The repeated 4 counts once, leaving two sizes. Each size carries the reference read with its
    // own inputs, so the second one has four qubits.
    auto ghz = prepare_json(spec_with(support::ghz_generator, Json{{"n", Json::array({4, 3, 4})}}));
    ASSERT_TRUE(ghz) << ghz.error();
    EXPECT_EQ(labels(*ghz), (std::vector<std::string>{"n = 3", "n = 4"}));
    EXPECT_EQ(ghz->sizes[1].reference.num_qubits, 4u);

    const std::string signed_ref = "input int n;\nqubit q;\nh q;\n";
    // The values must be ordered as signed numbers: compared as unsigned ones, -1 would come last.
    auto neg = prepare_json(spec_with(signed_ref, Json{{"n", Json::array({2, -1, 0})}}));
    ASSERT_TRUE(neg) << neg.error();
    EXPECT_EQ(labels(*neg), (std::vector<std::string>{"n = -1", "n = 0", "n = 2"}));

    // No inputs still means one size with an empty input list, so the reference is checked once
    // and not skipped.
    auto none = prepare_json(spec_with("qubit q;\nh q;\n", Json::object()));
    ASSERT_TRUE(none) << none.error();
    ASSERT_EQ(none->sizes.size(), 1u);
    EXPECT_TRUE(none->sizes[0].inputs.empty());
}

TEST(DiscoverPrepare, ReferenceRefusals) {
    auto unread = prepare_json(spec_with("qubit q;\nfoo q;\n", Json::object()));
    ASSERT_FALSE(unread);
    // Without inputs the size has an empty label, so nothing stands between "at" and the colon.
    EXPECT_TRUE(unread.error().starts_with("the reference at : line 2: ")) << unread.error();

    // Reads at n = 3, not at n = 4, where the index runs past the register.
    const std::string at_four = "input uint n;\nqubit[4] q;\nx q[2 * n - 4];\n";
    // The index 2 * n - 4 is 2 at n = 3, inside the four qubits, but 4 at n = 4, one past the
    // last. The message must therefore name the second size.
    auto fails = prepare_json(spec_with(at_four, Json{{"n", Json::array({3, 4})}}));
    ASSERT_FALSE(fails);
    EXPECT_TRUE(fails.error().starts_with("the reference at n = 4: ")) << fails.error();

    auto middle = prepare_json(spec_with("qubit q;\nbit c;\nc = measure q;\nh q;\n", Json::object()));
    ASSERT_FALSE(middle);
    EXPECT_EQ(middle.error(),
              "the reference at  measures in the middle or acts on what it measured; the workbench compares circuits "
              "whose measurements all come at the end");

    // Calls prepare_specification directly with a default Spec, so the refusal is shown to come
    // from this stage and not from reading the JSON.
    auto empty_cost = prepare_specification(Spec{});
    ASSERT_FALSE(empty_cost);
    EXPECT_EQ(empty_cost.error(), "the specification gives no cost: weigh at least one measure");
}

TEST(DiscoverPrepare, GatesLowerCasedIntoASet) {
    Json d = spec_with("qubit q;\nh q;\n", Json::object());
    // Four spellings of two gates collapse to {cx, h} in the prepared set, while the Spec keeps
    // the list as written, with case, order and repeats.
    d["gates"] = Json::array({"H", "cx", "h", "CX"});
    auto p = prepare_json(d);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*p->gates, (std::set<std::string>{"cx", "h"}));
    EXPECT_EQ(*p->spec.gates, (std::vector<std::string>{"H", "cx", "h", "CX"}));
    d["gates"] = Json::array();
    auto e = prepare_json(d);
    ASSERT_TRUE(e);
    // An empty list gives a set that is present but empty, and a missing list gives no set at all.
    // Code that uses `gates` has to keep the two apart.
    EXPECT_TRUE(e->gates && e->gates->empty());
    d.erase("gates");
    auto n = prepare_json(d);
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->gates);
}

}  // namespace
}  // namespace vop::discover::prepare_test
