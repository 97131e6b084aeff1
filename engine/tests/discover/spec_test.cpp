/*
 * Checks how a discovery specification is read from JSON: which documents are refused and in what
 * words, which defaults and shorter forms are accepted, and what the digest covers. Variations of
 * a small valid document go through read_specification; a refusal is then compared as text, an
 * accepted document by its fields or by specification_digest. The digest is taken from the
 * specification as read, not from the JSON, so the digest tests depend on the reader too.
 */
#include "discover/spec.hpp"

#include <gtest/gtest.h>

#include "discover_support.hpp"
#include "receipt/receipt.hpp"

namespace vop::discover::spec_test {
namespace {

using support::ghz_generator;

const char* const plain_reference = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";

// Valid as it stands, so a test that changes one member knows which one caused the refusal. The
// inputs are empty because the reference declares none; a value given here would itself be
// refused.
Json base_spec() {
    return Json{{"name", "bell"}, {"task", "equivalent"}, {"reference", plain_reference}, {"inputs", Json::object()},
                {"cost", Json{{"depth", 1}}}};
}

// An accepted document gives "(read)", which matches no expected message. A case that should be
// refused but is read therefore fails with a plain difference of text, instead of asking a success
// for its error.
std::string refusal(const Json& value) {
    auto read = read_specification(value);
    return read ? std::string("(read)") : read.error();
}

TEST(DiscoverSpec, RefusalsNameTheFirstProblem) {
    struct Case {
        const char* what;
        Json doc;
        std::string message;
    };
    // Two members are missing at once, and the expected message names only the first. This fixes
    // the order in which the reader looks for them.
    Json no_cost_no_name = base_spec();
    no_cost_no_name.erase("cost");
    no_cost_no_name.erase("name");
    Json no_cost = base_spec();
    no_cost.erase("cost");
    const auto with = [](const char* key, Json value) {
        Json d = base_spec();
        d[key] = std::move(value);
        return d;
    };
    Json ghz = base_spec();
    ghz["reference"] = ghz_generator;
    // The generator reference declares the input n, which the plain one lacks, so its values can
    // be tested past the check that input names agree.
    const auto ghz_inputs = [&](Json inputs) {
        Json d = ghz;
        d["inputs"] = std::move(inputs);
        return d;
    };
    const std::string measures =
        "qubits, gates, one_qubit, two_qubit, three_qubit, t_count, non_clifford, depth, two_qubit_depth";
    // The integer cases sit at the edges: 18446744073709551615 is 2^64 - 1, 9223372036854775808 is
    // 2^63, 9007199254740993 is 2^53 + 1, and -9007199254740992 is one below the lowest value
    // admitted. A whole floating value such as -1e19 is refused for its size, while 2.5 is refused
    // for its type. The position in the message counts from 0, so the second value of [3,
    // 9007199254740993] is n[1].
    const std::vector<Case> cases = {
        {"name reported before cost", no_cost_no_name, "the specification: missing field `name`"},
        {"missing cost", no_cost, "the specification: missing field `cost`"},
        {"empty cost", with("cost", Json::object()), "the specification gives no cost: weigh at least one measure"},
        {"unknown measure", with("cost", Json{{"depth", 1}, {"size", 2}}),
         "the cost names `size`, which is not a measure; the measures are " + measures},
        {"negative weight", with("cost", Json{{"depth", -1}}),
         "the cost's weight on `depth` is -1; a weight is a finite number, 0 or more"},
        {"negative half", with("cost", Json{{"gates", -0.5}}),
         "the cost's weight on `gates` is -0.5; a weight is a finite number, 0 or more"},
        {"unknown task", with("task", "same"),
         "the specification: unknown variant `same`, expected `equivalent` or `prepares`"},
        {"unknown connectivity", with("connectivity", "ring"),
         "the specification: unknown variant `ring`, expected `all` or `line`"},
        {"one axis", with("axes", Json::array({"depth"})),
         "the specification: invalid length 1, expected an array of length 2"},
        {"three axes", with("axes", Json::array({"a", "b", "c"})),
         "the specification: invalid length 3, expected an array of length 2"},
        {"axis not a measure", with("axes", Json::array({"depth", "width"})),
         "the axis `width` is not a measure; the measures are " + measures},
        {"inputs for a program without", with("inputs", Json{{"n", Json::array({1})}}),
         "the reference takes inputs {}, and the specification gives values for {\"n\"}"},
        {"other input name", ghz_inputs(Json{{"m", Json::array({2})}}),
         "the reference takes inputs {\"n\"}, and the specification gives values for {\"m\"}"},
        {"no values", ghz_inputs(Json{{"n", Json::array()}}),
         "the specification checks no size: give each input at least one value"},
        {"fractional value", ghz_inputs(Json{{"n", Json::array({2.5})}}),
         "the specification: invalid type: floating point `2.5`, expected i64"},
        // Past 64 bits is past the seal's bound too: the input and that bound are named.
        {"value beyond i64", ghz_inputs(Json{{"n", Json::array({18446744073709551615ull})}}),
         "the specification's inputs.n[0]: an integer past 2^53 - 1 in size, which a seal cannot tell from its "
         "neighbours; give one from -9007199254740991 to 9007199254740991"},
        {"value just past i64", ghz_inputs(Json{{"n", Json::array({1, 9223372036854775808ull})}}),
         "the specification's inputs.n[1]: an integer past 2^53 - 1 in size, which a seal cannot tell from its "
         "neighbours; give one from -9007199254740991 to 9007199254740991"},
        {"whole value past 64 bits", ghz_inputs(Json{{"n", Json::array({-1e19})}}),
         "the specification's inputs.n[0]: an integer past 2^53 - 1 in size, which a seal cannot tell from its "
         "neighbours; give one from -9007199254740991 to 9007199254740991"},
        // Past 2^53 - 1 the digest could not tell the value from its neighbours.
        {"value past 2^53 - 1", ghz_inputs(Json{{"n", Json::array({3, 9007199254740993ll})}}),
         "the specification's inputs.n[1]: an integer past 2^53 - 1 in size, which a seal cannot tell from its "
         "neighbours; give one from -9007199254740991 to 9007199254740991"},
        {"value below -(2^53 - 1)", ghz_inputs(Json{{"n", Json::array({-9007199254740992ll})}}),
         "the specification's inputs.n[0]: an integer past 2^53 - 1 in size, which a seal cannot tell from its "
         "neighbours; give one from -9007199254740991 to 9007199254740991"},
        {"budget evaluations negative", with("budget", Json{{"evaluations", -1}}),
         "the specification: invalid value: integer `-1`, expected u64"},
        {"budget evaluations fractional", with("budget", Json{{"evaluations", 2.5}}),
         "the specification: invalid type: floating point `2.5`, expected u64"},
        {"budget null", with("budget", nullptr), "the specification: invalid type: null, expected struct Budget"},
        {"budget array too long", with("budget", Json::array({1, 2, 3, 4})),
         "the specification: invalid length 4, expected fewer elements in array"},
        {"name null", with("name", nullptr), "the specification: invalid type: null, expected a string"},
        {"not a spec", Json(5), "the specification: invalid type: integer `5`, expected struct Spec"},
        {"reference does not lex", with("reference", "qubit q; \"open"), "(lexer)"},
    };
    for (const Case& c : cases) {
        const std::string got = refusal(c.doc);
        // A marker, not a message: the words after the prefix are the lexer's own, so only the
        // prefix is held fixed.
        if (c.message == "(lexer)") {
            EXPECT_TRUE(got.starts_with("the reference: ")) << c.what << ": " << got;
        } else {
            EXPECT_EQ(got, c.message) << c.what;
        }
    }
}

// The bound is inclusive on both sides. 9007199254740991 is 2^53 - 1, and the digests must still
// tell it from the value just below it and from its negative.
TEST(DiscoverSpec, LargestExactInputsReadWithTheirOwnDigests) {
    Json ghz = base_spec();
    ghz["reference"] = ghz_generator;
    std::vector<std::string> digests;
    for (std::int64_t v : {9007199254740991ll, 9007199254740990ll, -9007199254740991ll}) {
        ghz["inputs"] = Json{{"n", Json::array({v})}};
        auto read = read_specification(ghz);
        ASSERT_TRUE(read) << read.error();
        digests.push_back(specification_digest(*read));
    }
    EXPECT_NE(digests[0], digests[1]);
    EXPECT_NE(digests[0], digests[2]);
}

// The number of sizes is the product of the lengths of the input lists. Two lists of eight give 8
// * 8 = 64, which is just allowed; a ninth value for n gives 9 * 8 = 72, which is refused.
TEST(DiscoverSpec, SizeCountIsExact) {
    Json d = base_spec();
    d["reference"] = "input uint n;\ninput uint m;\nqubit q;\nh q;\n";
    Json n8 = Json::array({1, 2, 3, 4, 5, 6, 7, 8});
    d["inputs"] = Json{{"n", n8}, {"m", n8}};
    EXPECT_TRUE(read_specification(d)) << refusal(d);
    d["inputs"]["n"].push_back(9);
    EXPECT_EQ(refusal(d), "the specification checks 72 sizes; at most 64");
    // Far beyond 64 bits the product is still written whole.
    std::string ref = "qubit q;\nh q;\n";
    // Eight inputs, ka to kh, get 1000 values each, so the product is 1000^8 = 10^24, a 1 and 24
    // zeros. An unsigned 64-bit count ends near 1.8 * 10^19 and would wrap.
    Json inputs = Json::object();
    Json many = Json::array();
    for (int v = 0; v < 1000; ++v) many.push_back(v);
    for (int i = 0; i < 8; ++i) {
        const std::string name = std::string("k") + static_cast<char>('a' + i);
        ref = "input uint " + name + ";\n" + ref;
        inputs[name] = many;
    }
    Json big = base_spec();
    big["reference"] = ref;
    big["inputs"] = inputs;
    EXPECT_EQ(refusal(big), "the specification checks 1" + std::string(24, '0') + " sizes; at most 64");
    // Repeats count each time.
    Json g = base_spec();
    g["reference"] = ghz_generator;
    g["inputs"] = Json{{"n", Json::array({3, 3})}};
    EXPECT_TRUE(read_specification(g));
}

TEST(DiscoverSpec, DefaultsAndAcceptedForms) {
    Json d = base_spec();
    // A weight of 0 is enough to count as a cost; the refusal is for a cost with no members.
    d["cost"] = Json{{"depth", 0}};
    d["note"] = "ignored";
    auto spec = read_specification(d);
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->axes.first, "two_qubit");
    EXPECT_EQ(spec->axes.second, "depth");
    EXPECT_EQ(spec->connectivity, Connectivity::all);
    EXPECT_FALSE(spec->gates);
    EXPECT_FALSE(spec->budget.evaluations);

    // A task may also be an object with the variant as its key and null as its value. Both axes
    // may name the same measure, seconds may be negative although evaluations may not, and a null
    // evaluations is accepted.
    Json variants = base_spec();
    variants["task"] = Json{{"prepares", nullptr}};
    variants["axes"] = Json::array({"depth", "depth"});
    variants["budget"] = Json{{"seconds", -5}, {"joules", 0}, {"evaluations", nullptr}};
    auto v = read_specification(variants);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->task, Task::prepares);
    EXPECT_EQ(*v->budget.seconds, -5.0);
    EXPECT_EQ(*v->budget.joules, 0.0);

    Json ghz = base_spec();
    ghz["reference"] = ghz_generator;
    ghz["inputs"] = Json{{"n", Json::array({-3})}};
    EXPECT_TRUE(read_specification(ghz));

    // The array form: seven members at least, nine at most.
    Json array = Json::array({"n", "equivalent", plain_reference, Json::object(), nullptr, "all", Json{{"depth", 1}}});
    // The positions are name, task, reference, inputs, gates, connectivity, cost, axes and budget.
    // The first seven must be present, with null standing for no gates; the last two may be left
    // off.
    auto a = read_specification(array);
    ASSERT_TRUE(a) << a.error();
    EXPECT_FALSE(a->gates);
    EXPECT_EQ(a->axes.first, "two_qubit");
    Json short_array = array;
    short_array.erase(6);
    EXPECT_EQ(refusal(short_array), "the specification: invalid length 6, expected struct Spec with 9 elements");
    Json long_array = array;
    long_array.push_back(Json::array({"depth", "gates"}));
    // The budget has an array form too, with evaluations in first position, so [5] sets that limit
    // to 5.
    long_array.push_back(Json::array({5}));
    auto nine = read_specification(long_array);
    ASSERT_TRUE(nine) << nine.error();
    EXPECT_EQ(*nine->budget.evaluations, 5u);
    long_array.push_back(1);
    EXPECT_EQ(refusal(long_array), "the specification: invalid length 10, expected fewer elements in array");
}

// Uses EXPECT because an ASSERT cannot return from a function that has a result. The test in the
// return line then keeps a refused document from being dereferenced.
std::string digest_of(const Json& value) {
    auto spec = read_specification(value);
    EXPECT_TRUE(spec) << spec.error();
    return spec ? specification_digest(*spec) : std::string();
}

// The digest is compared with one from the separate b3sum program over text put together by hand,
// so the engine's hashing and ordering are not checked against themselves. Without that program
// the test is skipped, not passed.
TEST(DiscoverSpec, DigestIsTheB3sumOfTheCanonicalText) {
    Json d = Json{{"task", "prepares"}, {"name", "ghz"}, {"reference", ghz_generator},
                  {"inputs", Json{{"n", Json::array({3, 4})}}}, {"cost", Json{{"two_qubit", 1.0}}},
                  {"budget", Json{{"evaluations", 7}}}};
    // The text written out by hand, as RFC 8785 orders and spells it.
    std::string reference_json;
    canonical_string(ghz_generator, reference_json);
    // The budget is {} although the document sets evaluations to 7, the weight 1.0 is written as
    // 1, the defaults for axes and connectivity are filled in, and gates is left out because none
    // were given.
    const std::string text = "{\"axes\":[\"two_qubit\",\"depth\"],\"budget\":{},\"connectivity\":\"all\",\"cost\":{\"two_qubit\":1},"
                             "\"inputs\":{\"n\":[3,4]},\"name\":\"ghz\",\"reference\":" +
                             reference_json + ",\"task\":\"prepares\"}";
    const auto b3 = support::b3sum_digest(text);
    if (!b3) GTEST_SKIP() << "b3sum is not installed";
    EXPECT_EQ(digest_of(d), *b3);
}

TEST(DiscoverSpec, DigestIgnoresTheBudgetOnly) {
    Json d = base_spec();
    const std::string base = digest_of(d);
    const auto changed = [&](const char* key, Json value) {
        Json c = d;
        c[key] = std::move(value);
        return digest_of(c);
    };
    EXPECT_EQ(changed("budget", Json{{"evaluations", 9}, {"seconds", 2}}), base);
    EXPECT_EQ(changed("note", "other"), base);
    EXPECT_EQ(changed("gates", nullptr), base);
    // An empty list of gates is not the same as no list, and gate names keep their case in the
    // digest.
    EXPECT_NE(changed("gates", Json::array()), base);
    EXPECT_NE(changed("gates", Json::array({"h"})), changed("gates", Json::array({"H"})));
    EXPECT_NE(changed("name", "other"), base);
    Json g = d;
    g["reference"] = ghz_generator;
    g["inputs"] = Json{{"n", Json::array({3, 4})}};
    Json g2 = g;
    // The order of an input's values counts: [3, 4] and [4, 3] hold the same sizes yet give
    // different digests.
    g2["inputs"] = Json{{"n", Json::array({4, 3})}};
    EXPECT_NE(digest_of(g), digest_of(g2));
}

}  // namespace
}  // namespace vop::discover::spec_test
