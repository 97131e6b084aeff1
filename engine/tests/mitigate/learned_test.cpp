// The learned noise model: the Q20 routines at known points, the exact rates of simple
// channels, the noise-free model and its digest written out byte by byte, and how close the
// learning comes with many shots.
#include "mitigate/learned.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "mitigate/q20.hpp"
#include "mitigate/tables.hpp"
#include "receipt/digest.hpp"

namespace vop::mitigate {
namespace {

using Json = nlohmann::ordered_json;

TEST(Q20, KnownPoints) {
    EXPECT_EQ(q20_exp_neg(726817), 524288);  // ln 2 gives one half
    EXPECT_EQ(q20_exp_neg(45062654), 0);
    EXPECT_EQ(q20_exp_neg(45062653), 0);
    EXPECT_EQ(q20_exp_neg(0), 1048576);
    EXPECT_EQ(q20_exp_neg(-5), 1048576);
    EXPECT_EQ(q20_exp_neg(1), 1048575);
    EXPECT_EQ(q20_ln(1048576), 0);
    EXPECT_EQ(q20_mul(3 << 20, -(1 << 19)), -(3 << 19));
    EXPECT_EQ(q20_mul(-1, 1), -1);  // toward minus infinity
    EXPECT_EQ(q20_atanh(0), 0);
    // Close to the real functions where the series are good.
    EXPECT_NEAR(q20_ln(524288) / 1048576.0, std::log(0.5), 1e-5);
    EXPECT_NEAR(q20_exp_neg(104858) / 1048576.0, std::exp(-0.1), 1e-5);
    EXPECT_NEAR(q20_atanh(-314573) / 1048576.0, std::atanh(-0.3), 1e-5);
}

LearnedNoiseModel learned(const noisy::NoiseStrengths& s, std::uint32_t qubits, std::uint32_t shots, std::uint64_t seed) {
    return learn_noise_model(twirled_fidelities(s, qubits).values, qubits, shots, seed);
}

std::string hex(const Digest32& d) {
    std::string out;
    char buf[3];
    for (const std::uint8_t b : d) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

TEST(LearnedModel, NoiseFree) {
    const LearnedNoiseModel one = learned({}, 1, 1000, 5);
    EXPECT_EQ(one.learned_rates, std::vector<double>(4, 0.0));
    EXPECT_EQ(one.true_rates, std::vector<double>(4, 0.0));
    const Json json = model_json(one);
    EXPECT_EQ(json["qubits"], 1);
    EXPECT_EQ(json["generators"], 3);
    EXPECT_EQ(json["total_rate"], 0.0);
    // The digest: the tag, version 1, then each generator's key and Q20 rate little-endian,
    // keys ascending: Z (1), X (2^32), Y (2^32 + 1).
    std::vector<std::uint8_t> bytes;
    for (const char c : std::string("vop:qc-noise-model")) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(1);
    for (const std::uint64_t key : {1ull, 1ull << 32, (1ull << 32) + 1}) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
        for (int i = 0; i < 8; ++i) bytes.push_back(0);
    }
    EXPECT_EQ(one.model_hash, hex(blake3(bytes)));
    EXPECT_EQ(json["model_hash"], one.model_hash);
    EXPECT_EQ(model_json(learned({}, 2, 1000, 5))["generators"], 15);
}

TEST(LearnedModel, TrueRatesOfSimpleChannels) {
    noisy::NoiseStrengths dephasing;
    dephasing.dephasing = 0.05;
    const LearnedNoiseModel z = learned(dephasing, 1, 100, 1);
    EXPECT_NEAR(z.true_rates[3], -std::log(1 - 2 * 0.05) / 2, 1e-15);
    EXPECT_NEAR(z.true_rates[1], 0.0, 1e-15);
    EXPECT_NEAR(z.true_rates[2], 0.0, 1e-15);
    // Depolarizing p: every Pauli decays by c = 1 − 4p/3 and each anticommutes with two of the
    // three generators, so each rate is −ln(c)/4.
    noisy::NoiseStrengths dep;
    dep.depolarizing_1q = 0.03;
    const LearnedNoiseModel d = learned(dep, 1, 100, 1);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(d.true_rates[i], -std::log(1 - 0.04) / 4, 1e-15);
    // On a pair with two-qubit depolarizing p every Pauli decays by 1 − 16p/15 and anticommutes
    // with 8 of the 15 generators.
    noisy::NoiseStrengths pair;
    pair.depolarizing_2q = 0.03;
    const LearnedNoiseModel two = learned(pair, 2, 100, 1);
    for (int i = 1; i < 16; ++i) EXPECT_NEAR(two.true_rates[i], -std::log(1 - 16 * 0.03 / 15) / 16, 1e-14) << i;
    // A fidelity of 0 has no finite rate: the summary writes null.
    noisy::NoiseStrengths full;
    full.depolarizing_1q = 0.75;
    const Json dead = model_json(learned(full, 1, 100, 1));
    EXPECT_TRUE(dead["true_total_rate"].is_null());
    EXPECT_TRUE(dead["mean_rate_error"].is_null());
    EXPECT_TRUE(dead["total_rate"].is_number());
}

TEST(LearnedModel, CloseWithManyShotsAndRepeatable) {
    noisy::NoiseStrengths dep;
    dep.depolarizing_1q = 0.01;
    const Json json = model_json(learned(dep, 1, 1000000, 7));
    EXPECT_LT(json["mean_rate_error"].get<double>(), json["true_total_rate"].get<double>() / 10) << json.dump();
    const LearnedNoiseModel a = learned(dep, 1, 60000, 7);
    const LearnedNoiseModel b = learned(dep, 1, 60000, 7);
    EXPECT_EQ(a.learned_rates, b.learned_rates);
    EXPECT_EQ(a.model_hash, b.model_hash);
    const LearnedNoiseModel c = learned(dep, 1, 60000, 8);
    EXPECT_NE(c.model_hash, a.model_hash);
    EXPECT_EQ(c.true_rates, a.true_rates);
    for (const double r : a.learned_rates) EXPECT_GE(r, 0.0);
}

}  // namespace
}  // namespace vop::mitigate
