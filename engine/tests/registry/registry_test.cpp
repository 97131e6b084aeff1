/*
 * Checks the registry of noise channels and methods: the built-in entries and their digests,
 * lookup by kind and name, the JSON form of a component, and the rules a new channel must meet.
 * Tests that add a component work on their own Registry, while those that read the built-ins share
 * the one from builtin_registry(). Refusals are provoked by changing one or two declarations of a
 * valid TestChannel and comparing the whole message. The last tests cover the canonical number and
 * string text, and the superoperator helpers.
 */
#include "registry/registry.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "registry/test_channel.hpp"

namespace vop::registry {
namespace {

using noise::ChannelParameter;
using registry_test::TestChannel;

TEST(Registry, ChannelsInOrderWithDigests) {
    const Registry& r = builtin_registry();
    std::vector<std::string> names;
    for (const Component& c : r.channels) {
        names.push_back(c.name);
        EXPECT_EQ(c.version, "0.9.0");
        EXPECT_EQ(c.origin, ComponentOrigin::BuiltIn);
        // 64 lowercase hex digits, that is 256 bits; the length is asserted before the characters
        // are looked at.
        ASSERT_EQ(c.digest.text().size(), 64u);
        EXPECT_EQ(c.digest.text().find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"depolarizing_1q", "depolarizing_2q", "amplitude_damping", "dephasing",
                                               "readout"}));
    // Two builds digest alike.
    const Registry again = build_registry();
    // Entries are compared by position, so a changed order between builds would fail as well as a
    // changed digest.
    for (std::size_t i = 0; i < r.channels.size(); ++i) EXPECT_EQ(again.channels[i].digest.text(), r.channels[i].digest.text());
}

// A built-in's digest is worked out when first read: the same as the checks and digest that
// registering the same object eagerly gives.
TEST(Registry, BuiltInDigestsMatchEagerRegistration) {
    const Registry& r = builtin_registry();
    for (ComponentKind kind : {ComponentKind::Method, ComponentKind::Channel}) {
        for (const Component& c : r.list(kind)) {
            // An empty registry for each component, so the built-in's own name is free to be
            // registered again.
            Registry eager;
            // The same object is handed over through its method or channel pointer, whichever
            // belongs to this kind.
            ASSERT_TRUE(register_component(eager, {kind, c.method, c.channel}, ComponentOrigin::Registered)) << c.name;
            // The eager registry holds this one entry, hence front(). The two entries differ in
            // origin, BuiltIn against Registered, so equal digests also show that origin plays no
            // part in them.
            EXPECT_EQ(c.digest.text(), eager.list(kind).front().digest.text()) << c.name;
        }
    }
    // Without this an empty method list would let the loop above pass with no method checked.
    EXPECT_FALSE(r.methods.empty());
}

TEST(Registry, LookupsAreExactAndKindsApart) {
    const Registry& r = builtin_registry();
    EXPECT_NE(find_component(r, ComponentKind::Channel, "readout"), nullptr);
    EXPECT_EQ(find_component(r, ComponentKind::Channel, "Readout"), nullptr);
    // The name exists, but as a channel; the kind is part of the lookup.
    EXPECT_EQ(find_component(r, ComponentKind::Pass, "readout"), nullptr);
    EXPECT_EQ(find_component(r, ComponentKind::Method, "auto"), nullptr);
}

TEST(Registry, OneRegistryForEveryThread) {
    const Registry* a = nullptr;
    const Registry* b = nullptr;
    // Each thread writes its own pointer, and both are read after the joins, so the test adds no
    // data race of its own. The two calls may overlap and must still give one address.
    std::thread t1([&] { a = &builtin_registry(); });
    std::thread t2([&] { b = &builtin_registry(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
}

TEST(Registry, ComponentJson) {
    // The component is filled in directly, without registration, so the digest is a plain
    // placeholder of 64 letters and the dump can be compared whole, key order included.
    Component c{"x", "1", std::string(64, 'a'), ComponentOrigin::Registered, ComponentKind::FrontEnd};
    EXPECT_EQ(component_json(c).dump(),
              R"({"kind":"front_end","name":"x","version":"1","digest":")" + std::string(64, 'a') +
                  R"(","origin":"registered","certified":false})");
    // For a built-in the certified key is left out altogether, rather than set to true.
    c.origin = ComponentOrigin::BuiltIn;
    EXPECT_FALSE(component_json(c).contains("certified"));
}

TEST(Registration, PlainNames) {
    // 64 characters is the longest name allowed; the list below starts with 65.
    EXPECT_TRUE(is_plain_name(std::string(64, 'a')));
    EXPECT_TRUE(is_plain_name("0.9.0"));
    // Besides the lengths 65 and 0, these cover the four punctuation marks that may appear inside
    // a name but not first, a space, and letters outside ASCII.
    for (std::string bad : {std::string(65, 'a'), std::string(), std::string("_a"), std::string(".a"),
                            std::string("+a"), std::string("-a"), std::string("a b"), std::string("\xc3\xa9t\xc3\xa9")}) {
        EXPECT_FALSE(is_plain_name(bad)) << bad;
    }
}

TEST(Registration, AccuracyClassesCaseSensitive) {
    std::vector<std::string> ok{"exact", "bit-exact"};
    // One unknown class is enough to flag the list: "exact" is known, but "Exact" differs in case.
    std::vector<std::string> bad{"exact", "Exact"};
    EXPECT_FALSE(has_unknown_accuracy_class(ok));
    EXPECT_TRUE(has_unknown_accuracy_class(bad));
}

// Tries to register the channel in a fresh registry and returns the refusal, or an empty string if
// it was accepted. On a refusal it also checks that the channel list did not grow.
std::string refusal(const TestChannel& channel) {
    Registry r = build_registry();
    const std::size_t before = r.channels.size();
    Status s = register_component(r, {ComponentKind::Channel, nullptr, &channel}, ComponentOrigin::Registered);
    if (s) return "";
    EXPECT_EQ(r.channels.size(), before);
    return s.error();
}

TEST(Registration, ChannelRefusals) {
    struct Case {
        const char* what;
        // Applied to a default TestChannel, which is valid, so the refusal comes from this change
        // alone.
        std::function<void(TestChannel&)> change;
        std::string message;
    };
    // The "arity first" case breaks both arity and parameters and expects the arity message, which
    // fixes the order of those two checks. A range of 1.0 to 0.0 is refused, while one whose ends
    // are both 0.5 is accepted, shown by its empty message.
    const std::vector<Case> cases = {
        {"name", [](TestChannel& c) { c.name_ = "a b"; },
         "a channel named \"a b\": a name is 1 to 64 letters, digits, `_ - . +`, starting with a letter or digit [J063]"},
        {"version", [](TestChannel& c) { c.version_ = "-1"; },
         "the channel mine: its version \"-1\" is 1 to 64 letters, digits, `_ - . +` [J063]"},
        {"descriptor", [](TestChannel& c) { c.descriptor_ = Json::array(); },
         "the channel mine: its descriptor is a JSON object of what it declares [J063]"},
        {"duplicate", [](TestChannel& c) { c.name_ = "readout"; },
         "the channel readout: a built-in channel holds that name already [J063]"},
        {"arity first", [](TestChannel& c) { c.arity_ = 3; c.params_.clear(); },
         "the channel mine: it acts on 1 or 2 qubits, not 3 [J063]"},
        {"range", [](TestChannel& c) { c.params_[0].least = 1.0; c.params_[0].greatest = 0.0; },
         "the channel mine: it has at least one parameter, each with a plain name and a finite range, its least value "
         "first [J063]"},
        {"no parameters", [](TestChannel& c) { c.params_.clear(); },
         "the channel mine: it has at least one parameter, each with a plain name and a finite range, its least value "
         "first [J063]"},
        {"equal range", [](TestChannel& c) { c.params_[0].least = c.params_[0].greatest = 0.5; }, ""},
    };
    for (const Case& k : cases) {
        TestChannel c;
        k.change(c);
        EXPECT_EQ(refusal(c), k.message) << k.what;
    }
}

TEST(Registration, RegisteredChannelIsListedAfterTheBuiltIns) {
    Registry r = build_registry();
    auto c = std::make_shared<TestChannel>();
    ASSERT_TRUE(register_component(r, {ComponentKind::Channel, nullptr, c.get()}, ComponentOrigin::Registered, c));
    // New entries go to the end, so back() is the channel just added.
    ASSERT_EQ(r.channels.back().name, "mine");
    EXPECT_EQ(r.channels.back().origin, ComponentOrigin::Registered);
    // The same object is refused by its name. The message says "a registered channel" here, where
    // a clash with "readout" says "a built-in channel".
    Status again = register_component(r, {ComponentKind::Channel, nullptr, c.get()}, ComponentOrigin::Registered);
    EXPECT_EQ(again.error(), "the channel mine: a registered channel holds that name already [J063]");
}

TEST(Registration, CanonicalText) {
    Json v = Json::object();
    v["b"] = 1.0;
    v["a"] = Json::array({0.5, 1e-12});
    // The key "b" was added first but "a" is written first, and the whole number 1.0 loses its
    // fraction.
    EXPECT_EQ(registry_canonical_text(v), R"({"a":[0.5,1e-12],"b":1})");
    EXPECT_EQ(registry_canonical_text(Json(1e-9)), "1e-9");
    EXPECT_EQ(registry_canonical_text(Json(1e16)), "1e+16");
    // At 2^53 a whole number keeps its ".0", unlike the 1.0 above, which becomes 1.
    EXPECT_EQ(registry_canonical_text(Json(9007199254740992.0)), "9007199254740992.0");
    // The sign of negative zero is dropped, so 0.0 and -0.0 cannot give different digests.
    EXPECT_EQ(registry_canonical_text(Json(-0.0)), "0");
    // 0.00001 is still written in plain decimals, while 1.5e-6 on the next line takes an exponent.
    EXPECT_EQ(registry_canonical_text(Json(0.00001)), "0.00001");
    EXPECT_EQ(registry_canonical_text(Json(1.5e-6)), "1.5e-6");
    EXPECT_EQ(registry_canonical_text(Json("a\"\\\n\x01\x7f")), "\"a\\\"\\\\\\n\\u0001\x7f\"");
}

TEST(Superoperator, IdentityAndX) {
    const Complex o(1, 0), z(0, 0);
    // One term of weight 1 with a 2 by 2 matrix gives a 4 by 4 result, stored row by row, so entry
    // (r, c) is at r * 4 + c.
    auto id = superoperator_of_terms(2, {{1.0, {o, z, z, o}}});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(id[r * 4 + c], r == c ? o : z);
    // X has ones off the diagonal, and its product with its own conjugate has them on the
    // antidiagonal: (0,3), (1,2), (2,1) and (3,0), where r + c is 3.
    auto x = superoperator_of_terms(2, {{1.0, {z, o, o, z}}});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(x[r * 4 + c], r + c == 3 ? o : z) << r << c;
}

TEST(Superoperator, DistanceOverCommonPrefixSkippingNaN) {
    // Three entries against two. Entry 0 differs by |1 - 0.5| = 0.5, entry 1 is skipped for its
    // NaN, and entry 2 has no partner.
    std::vector<Complex> a{{1, 0}, {std::nan(""), 0}, {0, 0}};
    std::vector<Complex> b{{0.5, 0}, {0, 0}};
    EXPECT_EQ(superoperator_distance(a, b), 0.5);
    // With nothing in common to compare, the distance is 0 rather than an error.
    EXPECT_EQ(superoperator_distance({}, b), 0.0);
}

}  // namespace
}  // namespace vop::registry
