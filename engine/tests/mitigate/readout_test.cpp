// Readout inversion: the counts' frequencies with the symmetric flip undone bit by bit, against
// the inverse of the whole 2^k × 2^k flip matrix, its listing, its error bars and its refusals.
#include <cmath>

#include "mitigate/arms.hpp"
#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

// invert_readout fills the object passed to it and returns only success or an error. This wrapper
// is for inputs that must succeed; refusals are tested by calling invert_readout directly.
Json inverted(const Json& counts, std::uint32_t k, double p) {
    Json out = Json::object();
    auto done = invert_readout(counts, k, p, out);
    EXPECT_TRUE(done.ok()) << (done.ok() ? "" : done.error());
    return out;
}

// The inverse of ⊗^k [[1−p, p], [p, 1−p]] applied to the frequencies by Gauss–Jordan on the
// whole matrix.
std::vector<double> full_inverse(const std::vector<double>& f, std::uint32_t k, double p) {
    // The matrix has one row for each of the 2^k outcomes and one column more, which carries the
    // frequencies through the elimination.
    const std::size_t n = std::size_t{1} << k;
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1));
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            double v = 1;
            // One factor for each bit: 1 − p where row and column agree, p where they differ. With
            // k = 3, row 000 and column 011 give (1 − p)·p².
            for (std::uint32_t b = 0; b < k; ++b) v *= ((r >> b) & 1) == ((c >> b) & 1) ? 1 - p : p;
            a[r][c] = v;
        }
        a[r][n] = f[r];
    }
    // No rows are swapped. For p below one half the matrix is symmetric with eigenvalues (1 −
    // 2p)^j, all positive, so no pivot becomes zero.
    for (std::size_t c = 0; c < n; ++c) {
        // Copied first, because the loop below overwrites a[c][c] with 1 when j reaches c and the
        // later entries would then be divided by 1.
        const double pivot = a[c][c];
        for (std::size_t j = 0; j <= n; ++j) a[c][j] /= pivot;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            // Copied for the same reason: a[r][c] is changed while the row is being reduced.
            const double m = a[r][c];
            for (std::size_t j = 0; j <= n; ++j) a[r][j] -= m * a[c][j];
        }
    }
    // The left part is now the identity, so the last column holds the solution.
    std::vector<double> out;
    for (std::size_t r = 0; r < n; ++r) out.push_back(a[r][n]);
    return out;
}

// The counts add up to 1000, and 010 and 100 are never seen.
TEST(ReadoutInversion, AgainstTheWholeFlipMatrix) {
    const Json counts = {{"000", 700}, {"011", 90}, {"101", 60}, {"110", 50}, {"111", 80}, {"001", 20}};
    const double p = 0.07;
    std::vector<double> f(8, 0.0);
    // The leftmost character is the highest bit: "011" is index 3, with frequency 90/1000 = 0.09.
    for (auto it = counts.begin(); it != counts.end(); ++it) f[std::stoul(it.key(), nullptr, 2)] = it->get<double>() / 1000;
    const std::vector<double> expected = full_inverse(f, 3, p);
    const Json m = inverted(counts, 3, p);
    std::size_t listed = 0;
    for (const Json& entry : m["distribution"]) {
        const std::size_t index = std::stoul(entry["bits"].get<std::string>(), nullptr, 2);
        EXPECT_NEAR(entry["mitigated"].get<double>(), expected[index], 1e-12) << index;
        ++listed;
    }
    // The two unseen outcomes are listed as well, since undoing the flips gives them values other
    // than zero.
    EXPECT_EQ(listed, 8u);
    double negative = 0;
    for (const double v : expected) negative += v < 0 ? v : 0;
    EXPECT_NEAR(m["details"]["negative_mass"].get<double>(), negative, 1e-12);
    // Each bit contributes 1/(1 − 2p), here 0.86^−3, about 1.572.
    EXPECT_NEAR(m["details"]["amplification"].get<double>(), std::pow(1 - 2 * p, -3), 1e-12);
    EXPECT_EQ(m["details"]["shots"], 1000);
    EXPECT_EQ(m["details"]["bits"], 3);
    EXPECT_EQ(m["cost"], (Json{{"circuits", 0}, {"shots", 0}, {"note", "the job's own counts; no circuit more"}}));
    EXPECT_EQ(mitigate_test::keys_of(m), (std::vector<std::string>{"distribution", "details", "cost"}));
    // Listed from the largest value down.
    for (std::size_t i = 1; i < m["distribution"].size(); ++i) {
        EXPECT_GE(m["distribution"][i - 1]["mitigated"].get<double>(), m["distribution"][i]["mitigated"].get<double>());
    }
    const Json& first = m["distribution"][0];
    EXPECT_EQ(first["bits"], "000");
    EXPECT_EQ(first["raw"], 0.7);
    // The binomial error of the raw frequency times the amplification: sqrt(0.21/1000) ≈ 0.01449,
    // times 1.572 gives about 0.0228.
    EXPECT_NEAR(first["stderr"].get<double>(), std::sqrt(0.3 * 0.7 / 1000) * std::pow(1 - 2 * p, -3), 1e-15);
}

// For one bit the value of "0" is ((1 − p)·f0 − p·f1)/(1 − 2p). With 900 and 100 that is (0.81 −
// 0.01)/0.8 = 1, and "1" gets (0.09 − 0.09)/0.8 = 0, so it drops out of the list.
TEST(ReadoutInversion, OneBit) {
    const Json exact = inverted(Json{{"0", 900}, {"1", 100}}, 1, 0.1);
    ASSERT_EQ(exact["distribution"].size(), 1u);
    EXPECT_EQ(exact["distribution"][0]["bits"], "0");
    EXPECT_NEAR(exact["distribution"][0]["mitigated"].get<double>(), 1.0, 1e-15);
    EXPECT_EQ(exact["details"]["amplification"], 1.25);
    EXPECT_EQ(exact["details"]["shots"], 1000);

    // Fewer ones than the flip alone would cause: (0.855 − 0.005)/0.8 = 1.0625 and (0.045 −
    // 0.095)/0.8 = −0.0625. The values are quasi-probabilities, clipped neither at 1 nor at 0.
    const Json m = inverted(Json{{"1", 50}, {"0", 950}}, 1, 0.1);
    ASSERT_EQ(m["distribution"].size(), 2u);
    EXPECT_EQ(m["distribution"][0]["bits"], "0");
    EXPECT_NEAR(m["distribution"][0]["mitigated"].get<double>(), 1.0625, 1e-15);
    EXPECT_EQ(m["distribution"][1]["bits"], "1");
    EXPECT_NEAR(m["distribution"][1]["mitigated"].get<double>(), -0.0625, 1e-15);
    EXPECT_EQ(m["details"]["negative_mass"], m["distribution"][1]["mitigated"]);
}

TEST(ReadoutInversion, EdgeCases) {
    // No flip: the frequencies themselves; negative_mass is −0.
    const Json plain = inverted(Json{{"10", 3}, {"01", 1}}, 2, 0.0);
    EXPECT_EQ(plain["distribution"][0]["mitigated"], 0.75);
    EXPECT_EQ(plain["distribution"][0]["raw"], 0.75);
    EXPECT_EQ(plain["details"]["amplification"], 1.0);
    // The sign bit is tested because −0 compares equal to 0.
    EXPECT_TRUE(std::signbit(plain["details"]["negative_mass"].get<double>()));
    // Equal values in index order; outcomes never seen listed with raw 0 and stderr 0.
    const Json equal = inverted(Json{{"11", 5}, {"00", 5}}, 2, 0.1);
    // Both get 0.5·(1.125² + 0.125²) = 0.640625, while 01 and 10 get −0.140625 each.
    EXPECT_EQ(equal["distribution"][0]["bits"], "00");
    EXPECT_EQ(equal["distribution"][1]["bits"], "11");
    EXPECT_EQ(equal["distribution"][2]["raw"], 0.0);
    EXPECT_EQ(equal["distribution"][2]["stderr"], 0.0);
    // All counts zero; counts that are not whole numbers count 0.
    const Json zero = inverted(Json{{"0", 0}, {"1", 2.5}}, 1, 0.1);
    EXPECT_TRUE(zero["distribution"].empty());
    EXPECT_EQ(zero["details"]["shots"], 0);
    // A leading plus reads; 0.49 inverts.
    EXPECT_EQ(inverted(Json{{"+1", 4}}, 1, 0.49)["details"]["shots"], 4);
    // More than 256 surviving outcomes: the 256 largest, negative mass over them all.
    Json many = Json::object();
    for (int i = 0; i < 512; ++i) {
        std::string bits(9, '0');
        // Bit b goes to position 8 − b, so the key is i in binary with its highest bit first.
        for (int b = 0; b < 9; ++b) bits[8 - b] = (i >> b) & 1 ? '1' : '0';
        many[bits] = 1 + (i % 7);
    }
    const Json big = inverted(many, 9, 0.2);
    EXPECT_EQ(big["distribution"].size(), 256u);
    double listed_negative = 0;
    for (const Json& e : big["distribution"]) listed_negative += std::min(0.0, e["mitigated"].get<double>());
    // The list keeps the largest values, so negative ones are among those cut; a sum over the list
    // alone would come out nearer to zero.
    EXPECT_LT(big["details"]["negative_mass"].get<double>(), listed_negative);

    Json out = Json::object();
    EXPECT_EQ(invert_readout(Json{{"0", 1}}, 1, 0.5, out).error(),
              "mitigate: a readout flip of one half or more cannot be inverted");
    // With k = 1, "10" is made of good digits but its value 2 does not fit in one bit. A plus sign
    // needs a digit after it, and a trailing space is refused.
    for (const char* key : {"0x1", "2", "", "+", "1 ", "10"}) {
        EXPECT_EQ(invert_readout(Json{{key, 1}}, 1, 0.1, out).error(),
                  std::string("mitigate: a count's key ") + key + " is not a bit string")
            << key;
    }
    // 65 ones exceed a 64-bit number; the key gets the usual refusal.
    EXPECT_EQ(invert_readout(Json{{std::string(65, '1'), 1}}, 16, 0.1, out).error(),
              "mitigate: a count's key " + std::string(65, '1') + " is not a bit string");
}

}  // namespace
}  // namespace vop::mitigate
