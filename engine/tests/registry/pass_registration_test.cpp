/*
 * Checks how compile passes enter the registry, from the built-in list to passes registered by
 * hand. The first test walks the registry's passes beside builtin_passes() and rebuilds each
 * digest from text put together by hand, so a change in the digested form shows up as a mismatch.
 * The second registers EchoPass objects in fresh registries to find which fidelity bounds are
 * accepted, then tries a taken name and a missing object. Refusals are checked by their message,
 * and for a bad bound also by the unchanged length of the pass list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pipeline/pass/compile_pass.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "registry/registry.hpp"

namespace {

using vop::registry::ComponentKind;
using vop::registry::ComponentObject;
using vop::registry::ComponentOrigin;
using vop::registry::Json;

// A test-only pass that hands its input back, with a bound of our choosing.
class EchoPass final : public vop::CompilePass {
public:
    // An empty bound declares no fidelity distance, which the digest text below writes as a check
    // by "ladder".
    EchoPass(std::string name, std::optional<double> bound) : name_(std::move(name)), bound_(bound) {}
    std::string name() const override { return name_; }
    std::string version() const override { return "1.0"; }
    Json descriptor() const override { return Json{{"does", "nothing"}}; }
    vop::PassBasis takes() const override { return vop::PassBasis::Any; }
    vop::PassBasis gives() const override { return vop::PassBasis::Any; }
    std::optional<double> fidelity_bound() const override { return bound_; }
    // Copies the incoming ops into a fresh result and leaves its other fields at their defaults.
    vop::PassOutput run(const vop::PassArgs& args) const override {
        vop::PassResult out;
        out.ops.assign(args.ops.begin(), args.ops.end());
        return out;
    }

private:
    std::string name_;
    std::optional<double> bound_;
};

TEST(PassRegistration, TheEightBuiltInsWithTheirDigests) {
    const auto& r = vop::registry::builtin_registry();
    const auto passes = vop::builtin_passes();
    // Stops the test on a length mismatch, because the loop indexes both lists by the same
    // position.
    ASSERT_EQ(r.passes.size(), passes.size());
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const auto& entry = r.passes[i];
        EXPECT_EQ(entry.name, passes[i].name());
        EXPECT_EQ(entry.version, "0.9.0");
        EXPECT_EQ(entry.kind, ComponentKind::Pass);
        // Compares addresses: the entry must point at the pass object in the built-in list, not at
        // an equal copy.
        EXPECT_EQ(entry.pass, &passes[i]);
        // The lookup returns a pointer into r.passes, so finding a different entry under the same
        // name would fail here.
        EXPECT_EQ(vop::registry::find_component(r, ComponentKind::Pass, entry.name), &entry);
        // The digest written out by hand from the canonical text of its object.
        const auto bound = passes[i].fidelity_bound();
        // A pass with a bound of 1e-12 gives {"by":"fidelity","max_distance":1e-12}; the number
        // goes through the canonical writer so that its spelling matches the digested text.
        std::string check = bound ? R"({"by":"fidelity","max_distance":)" +
                                        vop::registry::registry_canonical_text(Json(*bound)) + "}"
                                  : R"({"by":"ladder"})";
        // Canonical text has no spaces and sorts its keys at each level: check, declared, gives,
        // takes inside the descriptor, and descriptor, kind, name, version outside. Moving a key
        // here changes the digest.
        const std::string text = R"({"descriptor":{"check":)" + check + R"(,"declared":{"does":)" +
                                 vop::registry::registry_canonical_text(passes[i].descriptor().at("does")) +
                                 R"(},"gives":")" + vop::pass_basis_name(passes[i].gives()) + R"(","takes":")" +
                                 vop::pass_basis_name(passes[i].takes()) + R"("},"kind":"pass","name":")" +
                                 entry.name + R"(","version":"0.9.0"})";
        EXPECT_EQ(entry.digest.text(), vop::hex_digest(vop::blake3(text))) << entry.name;
    }
    // The descriptor itself keeps the order its keys were added in, with check last, unlike the
    // sorted text that is digested.
    EXPECT_EQ(vop::registry::pass_registry_descriptor(passes[0]).dump(),
              R"({"declared":{"does":"every gate in the basis h x y z s sdg t tdg cx cz swap rz, each decomposition )"
              R"(checked against its gate's matrix"},"takes":"any","gives":"basis",)"
              R"("check":{"by":"fidelity","max_distance":1e-12}})");
    // Names match by case: "lower" is a built-in pass, "Lower" is not.
    EXPECT_EQ(vop::registry::find_component(r, ComponentKind::Pass, "Lower"), nullptr);
}

TEST(PassRegistration, TheFidelityBoundIsAFiniteDistance) {
    struct Case {
        std::optional<double> bound;
        // Start of the printed bound in the expected refusal, or null where the bound is accepted.
        const char* refusal;
    };
    // Negative zero is accepted because it compares equal to 0. The tiny negative -1e-300 prints
    // as a long row of decimal zeros, so its case gives just the first few characters.
    const Case cases[] = {
        {std::nullopt, nullptr},
        {0.0, nullptr},
        {-0.0, nullptr},
        {0.25, nullptr},
        {-1e-300, "-0.000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-1.0, "-1"},
    };
    for (const Case& c : cases) {
        // A fresh registry per case, as an accepted "echo" would make the next one a duplicate
        // name.
        auto r = vop::registry::build_registry();
        const auto before = r.passes.size();
        EchoPass pass("echo", c.bound);
        ComponentObject object;
        object.kind = ComponentKind::Pass;
        object.pass = &pass;
        const auto status = vop::registry::register_component(r, object, ComponentOrigin::Registered);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(status.ok()) << status.error();
            ASSERT_EQ(r.passes.size(), before + 1);
            // A pass registered from outside is listed with certified false.
            EXPECT_EQ(vop::registry::component_json(r.passes.back()).at("certified"), false);
            continue;
        }
        ASSERT_FALSE(status.ok());
        // rfind with position 0 can match only at the start, so this is a starts-with test; the
        // rest of the printed number stays unchecked.
        EXPECT_EQ(status.error().rfind("the pass echo: its fidelity check's bound is a finite distance, at least 0, not " +
                                           std::string(c.refusal),
                                       0),
                  0u)
            << status.error();
        EXPECT_TRUE(status.error().ends_with(" [J063]"));
        // A refused pass must leave the list as long as it was.
        EXPECT_EQ(r.passes.size(), before);
    }
    auto r = vop::registry::build_registry();
    // No bound is given, so the taken name is the one reason left for a refusal.
    EchoPass lower("lower", std::nullopt);
    ComponentObject object;
    object.kind = ComponentKind::Pass;
    object.pass = &lower;
    const auto status = vop::registry::register_component(r, object, ComponentOrigin::Registered);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "the pass lower: a built-in pass holds that name already [J063]");
    // With a null pass there is no name to read, so this message names none.
    object.pass = nullptr;
    EXPECT_EQ(vop::registry::register_component(r, object, ComponentOrigin::Registered).error(),
              "a pass without its object cannot be registered [J063]");
}

}  // namespace
