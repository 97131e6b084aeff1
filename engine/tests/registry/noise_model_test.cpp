/*
 * Checks how the "noise" member of a request is read into a noise model, and what the built-in
 * channels compute. Requests go through read_noise_model with a list of registered channels; the
 * result is either a model holding the active channels or an error whose full text is compared. A
 * test channel with adjustable operators reaches the refusals that depend on a channel's own
 * mathematics. The remaining tests call the built-in channels directly, by their position in the
 * list.
 */
#include "registry/noise_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vop::noise {
namespace {

// The text is the value of "noise", not the whole request: "3" becomes {"noise": 3}.
Json noise(const char* text) { return Json{{"noise", Json::parse(text)}}; }

const std::vector<registry::Component>& channels() { return registry::builtin_registry().channels; }

TEST(NoiseModel, AbsentOrNullIsNotGiven) {
    // A request that is not an object, such as the empty array, counts as having no noise and is
    // no error.
    for (Json request : {Json::array(), Json::object(), Json{{"noise", nullptr}}}) {
        auto m = read_noise_model(channels(), request);
        ASSERT_TRUE(m) << m.error();
        EXPECT_FALSE(m->given);
        EXPECT_TRUE(m->channels.empty());
    }
}

// A zero probability leaves no channel to apply, yet given stays true, so a caller can tell it
// from a request without noise.
TEST(NoiseModel, ZeroIsGivenAndInactive) {
    auto m = read_noise_model(channels(), noise(R"({"depolarizing_1q": 0})"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->given);
    EXPECT_TRUE(m->channels.empty());
}

TEST(NoiseModel, RegistryOrderAndBuiltInFields) {
    // The request names readout first, but the model follows registry order, indexes 0 and 4. A
    // bare number and an object with "p" are two spellings of the same setting.
    auto m = read_noise_model(channels(), noise(R"({"readout": 0.1, "depolarizing_1q": {"p": 0.25}})"));
    ASSERT_TRUE(m) << m.error();
    ASSERT_EQ(m->channels.size(), 2u);
    EXPECT_EQ(m->channels[0].index, 0u);
    EXPECT_EQ(m->channels[1].index, 4u);
    EXPECT_EQ(m->depolarizing_1q, 0.25);
    EXPECT_EQ(m->readout, 0.1);
    EXPECT_EQ(m->dephasing, 0.0);
}

TEST(NoiseModel, Refusals) {
    // A bare number out of range is reported under the channel's name, the same fault inside an
    // object under channel.p. The last case spells out the channel list, so adding or reordering
    // built-in channels changes its text.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"3", "\"noise\" is an object [J003]"},
        {R"({"depolarizing_1q": 1.5})", "noise depolarizing_1q is a probability, 0 to 1 [J003]"},
        {R"({"depolarizing_1q": {"q": 1}})", "noise depolarizing_1q: no parameter q; its parameters are p [J003]"},
        {R"({"depolarizing_1q": {}})", "noise depolarizing_1q: give p (a probability, 0 to 1) [J003]"},
        {R"({"depolarizing_1q": {"p": 2}})", "noise depolarizing_1q.p is a probability, 0 to 1 [J003]"},
        {R"({"depolarizing_1q": true})", "noise depolarizing_1q is a number: a probability, 0 to 1 [J003]"},
        {R"({"thermal": 0.1})",
         "noise thermal: no such channel; the channels are depolarizing_1q, depolarizing_2q, amplitude_damping, "
         "dephasing, readout [J003]"},
    };
    for (const auto& [text, message] : cases) {
        auto m = read_noise_model(channels(), noise(text));
        ASSERT_FALSE(m) << text;
        EXPECT_EQ(m.error(), message);
    }
}

// A registered channel with operators a test chooses.
class Scaled final : public NoiseChannel {
public:
    double scale = 1.0;
    // Empty means the channel offers no Pauli form.
    std::optional<std::vector<PauliTerm>> form;
    std::string name() const override { return "scaled"; }
    std::string version() const override { return "1"; }
    std::string title() const override { return "scaled"; }
    Json descriptor() const override { return Json::object(); }
    std::vector<ChannelParameter> parameters() const override { return {{"p", "a probability", 0.0, 1.0}}; }
    std::uint32_t arity() const override { return 1; }
    bool on_readout() const override { return false; }
    // One operator, sqrt(scale) times the identity, as a flat row-major 2x2 matrix. K†K is then
    // scale times the identity, so a scale of 1 preserves the trace and 1.001 misses by 1e-3. The
    // parameter is ignored.
    std::vector<KrausOperator> kraus(const std::vector<double>&) const override {
        const double a = std::sqrt(scale);
        return {{a, 0, 0, a}};
    }
    std::optional<std::vector<PauliTerm>> pauli_form(const std::vector<double>&) const override { return form; }
    ChannelModel modelled_by(std::string_view) const override { return {}; }
};

// Returns the error text, or an empty string if the model is accepted. Each call builds a new
// registry, so the name "scaled" can be registered again. Registration succeeds even with bad
// operators; the refusal comes from reading the model, and needs a nonzero probability to make the
// channel active.
std::string refusal(const Scaled& channel) {
    registry::Registry r = registry::build_registry();
    EXPECT_TRUE(register_component(r, {registry::ComponentKind::Channel, nullptr, &channel},
                                   registry::ComponentOrigin::Registered));
    auto m = read_noise_model(r.channels, noise(R"({"scaled": 0.5})"));
    return m ? "" : m.error();
}

TEST(NoiseModel, RegisteredChannelOperatorChecks) {
    Scaled c;
    c.scale = 1.001;
    EXPECT_EQ(refusal(c),
              "noise scaled: its Kraus operators are not trace preserving: their sum of K\u2020K is 1.000e-3 from the "
              "identity (at most 1e-9) [J062]");
    // With the trace restored, the refusals below come from the Pauli form alone. In doubles 0.7 +
    // 0.2 is 0.8999999999999999, and the message prints it unrounded.
    c.scale = 1.0;
    c.form = std::vector<PauliTerm>{{0.7, "I"}, {0.2, "X"}};
    EXPECT_EQ(refusal(c), "noise scaled: its Pauli form's probabilities sum to 0.8999999999999999, not 1 [J062]");
    c.form = std::vector<PauliTerm>{{1.0, "Q"}};
    EXPECT_EQ(refusal(c), "noise scaled: its Pauli form names \"Q\", not a string of I, X, Y and Z [J062]");
    c.form = std::vector<PauliTerm>{{1.0, "XX"}};
    EXPECT_EQ(refusal(c), "noise scaled: its Pauli form names \"XX\", not a Pauli string on its 1 qubits [J062]");
    // A well-formed form that sums to 1 but describes a bit flip, while the operator is the
    // identity. Their superoperators have ones in different places, so entries differ by 1.
    c.form = std::vector<PauliTerm>{{1.0, "X"}};
    EXPECT_EQ(refusal(c),
              "noise scaled: its Pauli form is not the channel its Kraus operators make: their superoperators differ "
              "by 1.000e0 [J062]");
    c.form = std::vector<PauliTerm>{{1.0, "I"}};
    EXPECT_EQ(refusal(c), "");
}

TEST(NoiseChannels, KrausOperators) {
    const auto& list = builtin_channels();
    // With p = 0.15 the identity keeps weight 0.85 and the other 15 Pauli pairs share the rest,
    // 0.01 each. Counting I, X, Y, Z as 0 to 3, XZ is at 4 * 1 + 3 = 7.
    auto d2 = list[1]->kraus({0.15});
    ASSERT_EQ(d2.size(), 16u);
    EXPECT_NEAR(d2[0][0].real(), std::sqrt(0.85), 1e-15);
    // XZ: rows (0,0,1,0), (0,0,0,-1), (1,0,0,0), (0,-1,0,0) times sqrt(0.01).
    const auto& xz = d2[7];
    const double a = std::sqrt(0.15 / 15.0);
    const double want[16] = {0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, -1, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(xz[i], std::complex<double>(a * want[i], 0)) << i;
    // Pauli terms of weight zero are left out, so only the identity remains at p = 0. Amplitude
    // damping below keeps both of its operators even at 0.
    EXPECT_EQ(list[1]->kraus({0.0}).size(), 1u);
    auto damp = list[2]->kraus({1.0});
    ASSERT_EQ(damp.size(), 2u);
    EXPECT_EQ(damp[0][3], std::complex<double>(0, 0));
    EXPECT_EQ(damp[1][1], std::complex<double>(1, 0));
    EXPECT_EQ(list[2]->kraus({0.0}).size(), 2u);
    EXPECT_FALSE(list[2]->pauli_form({0.5}));
    EXPECT_EQ(list[0]->kraus({}).size(), 1u);
    EXPECT_EQ(list[3]->kraus({1.0}).size(), 1u);
}

TEST(NoiseChannels, ModelledBy) {
    const auto& list = builtin_channels();
    // Amplitude damping has no Pauli form, and the stabilizer method does not model it; the other
    // two methods queried here do.
    EXPECT_FALSE(list[2]->modelled_by("stabilizer").modelled);
    EXPECT_TRUE(list[2]->modelled_by("trajectories").modelled);
    EXPECT_TRUE(list[2]->modelled_by("density_matrix").modelled);
    auto sv = list[0]->modelled_by("statevector");
    EXPECT_FALSE(sv.modelled);
    EXPECT_EQ(sv.sentence, "statevector does not model noise");
}

TEST(NoiseChannels, EveryBuiltInPreservesTrace) {
    for (const auto& entry : registry::builtin_registry().channels) {
        // Both ends of the range are included because terms vanish there.
        for (double p : {0.0, 0.3, 1.0}) {
            auto m = read_noise_model(channels(), Json{{"noise", Json{{entry.name, p}}}});
            EXPECT_TRUE(m) << entry.name << " " << p << ": " << m.error();
        }
    }
}

TEST(NoiseModel, ExponentText) {
    // The exponent has no plus sign or padding, unlike printf's 1.000e+00. Zero has no logarithm
    // to take an exponent from, and is written with exponent 0.
    EXPECT_EQ(exponent_text3(2.5e-3), "2.500e-3");
    EXPECT_EQ(exponent_text3(1.0), "1.000e0");
    EXPECT_EQ(exponent_text3(0.0), "0.000e0");
}

}  // namespace
}  // namespace vop::noise
