/*
 * Runs the built-in twirl pass on small gate lists and compares its gates with frames worked out
 * here without the pass. A seed goes through first_draw to a number from 0 to 15, which picks a
 * row of kFrames, and add turns the row's letters into the Pauli gates expected around the
 * two-qubit gate. The pass gets the same seed through the twirl helper, so both sides must make
 * the same draw. The second test turns to gates that get no frame and to longer lists, for the
 * counts, repeatability and whole-circuit verdict.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace {

using vop::qasm::GateKind;
using vop::qasm::Op;

Op twirl_g(GateKind kind, std::vector<std::uint32_t> qubits) { return Op{kind, std::move(qubits), {}}; }

// The first draw of a seed, by the SplitMix64 step written out.
std::uint32_t first_draw(std::uint64_t seed) {
    std::uint64_t state = seed ^ 0x74171d00f00d5eedull;
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);
    // Keeps the top four of the 64 bits, so the result is 0 to 15 and always fits kFrames.
    return static_cast<std::uint32_t>(z >> 60);
}

vop::PassResult twirl(const std::vector<Op>& ops, std::uint32_t qubits, std::optional<std::uint64_t> seed) {
    vop::PassArgs args;
    args.ops = ops;
    args.qubits = qubits;
    args.options.twirl = seed;
    auto out = vop::run_builtin_pass("twirl", args);
    EXPECT_TRUE(out.ok());
    return std::move(out).value();
}

// The sixteen frames: before a, before b, then after a and after b for cx, cz and swap ('-' none).
const char* const kFrames[16] = {
    "-- -- -- --", "-Z ZZ -Z Z-", "-X -X ZX X-", "-Y ZY ZY Y-", "Z- Z- Z- -Z", "ZZ -Z ZZ ZZ",
    "ZX ZX -X XZ", "ZY -Y -Y YZ", "X- XX XZ -X", "XZ YY X- ZX", "XX X- YY XX", "XY YZ YX YX",
    "Y- YX YZ -Y", "YZ XY Y- ZY", "YX Y- XY XY", "YY XZ XX YY",
};

// A dash matches none of the three letters and adds nothing, so row 0 expects the bare gate.
void add(std::vector<Op>& out, char letter, std::uint32_t q) {
    if (letter == 'X') out.push_back(twirl_g(GateKind::X, {q}));
    if (letter == 'Y') out.push_back(twirl_g(GateKind::Y, {q}));
    if (letter == 'Z') out.push_back(twirl_g(GateKind::Z, {q}));
}

TEST(TwirlPass, EveryDrawFramesAsTheTableSays) {
    std::set<std::uint32_t> seen;
    // Stops once sixteen different draws were met. The cap of 2000 seeds ends the loop if one is
    // missing, and the size check after it then fails.
    for (std::uint64_t seed = 0; seen.size() < 16 && seed < 2000; ++seed) {
        const std::uint32_t d = first_draw(seed);
        if (!seen.insert(d).second) continue;
        // Draw 2 gives "-X -X ZX X-": X on qubit 1 before the gate, then X on 1 after cx, Z on 4
        // and X on 1 after cz, or X on 4 after swap.
        const std::string frame = kFrames[d];
        const GateKind kinds[] = {GateKind::Cx, GateKind::Cz, GateKind::Swap};
        for (std::size_t k = 0; k < 3; ++k) {
            // The gate's first qubit takes the first Pauli, in either order of the qubits.
            const Op gate = twirl_g(kinds[k], {4, 1});
            std::vector<Op> expected;
            add(expected, frame[0], 4);
            add(expected, frame[1], 1);
            expected.push_back(gate);
            add(expected, frame[3 + 3 * k], 4);
            add(expected, frame[4 + 3 * k], 1);
            const auto out = twirl({gate}, 5, seed);
            EXPECT_EQ(out.ops, expected) << "d " << d << " kind " << k;
            EXPECT_EQ(out.check.at("verdict"), "proof");
            EXPECT_EQ(out.check.at("twirled"), 1);
            EXPECT_EQ(out.check.at("frames_checked"), 1);
            EXPECT_EQ(out.check.at("seed"), seed);
        }
    }
    EXPECT_EQ(seen.size(), 16u);
}

TEST(TwirlPass, SeedsCountsAndUnframedGates) {
    const std::vector<Op> none = {twirl_g(GateKind::H, {0}), twirl_g(GateKind::Cy, {0, 1}), twirl_g(GateKind::Ch, {1, 0}),
                                  twirl_g(GateKind::Iswap, {0, 1}), Op{GateKind::Rzz, {0, 1}, {0.3}}};
    auto out = twirl(none, 2, 7);
    EXPECT_EQ(out.ops, none);
    EXPECT_EQ(out.check.at("twirled"), 0);
    EXPECT_EQ(out.check.at("frames_checked"), 0);
    EXPECT_EQ(out.check.at("verdict"), "proof");
    EXPECT_EQ(out.distance, 0.0);
    // The keys are compared in stored order, so moving a member of the check object fails here
    // too.
    EXPECT_EQ(std::vector<std::string>({"how", "verdict", "seed", "twirled", "frames_checked", "whole"}),
              [&] {
                  std::vector<std::string> keys;
                  for (const auto& [key, value] : out.check.items()) keys.push_back(key);
                  return keys;
              }());

    std::vector<Op> chain;
    // The remainder fixes both gate and qubits: swap on 0 and 1, cz on 1 and 2, cx on 2 and 0.
    for (int i = 0; i < 40; ++i) chain.push_back(twirl_g(i % 3 == 0 ? GateKind::Swap : i % 3 == 1 ? GateKind::Cz : GateKind::Cx,
                                                   {static_cast<std::uint32_t>(i % 3), static_cast<std::uint32_t>((i + 1) % 3)}));
    const auto first = twirl(chain, 3, 5);
    EXPECT_EQ(twirl(chain, 3, 5).ops, first.ops);
    EXPECT_NE(twirl(chain, 3, 6).ops, first.ops);
    // With no seed given, the pass must draw as it does for seed 1.
    EXPECT_EQ(twirl(chain, 3, std::nullopt).ops, twirl(chain, 3, 1).ops);
    EXPECT_EQ(first.check.at("twirled"), 40);
    // Three different gates with sixteen frames each leave at most 48 distinct cases to check.
    EXPECT_LE(first.check.at("frames_checked").get<std::uint64_t>(), 48u);
    EXPECT_EQ(first.check.at("whole").at("verdict"), "equivalent");
    EXPECT_TRUE(vop::check_local_equivalence(chain, first.ops));
    // Ten equal gates drawing the same frame are checked once.
    const std::vector<Op> same(10, twirl_g(GateKind::Cx, {0, 1}));
    const auto repeated = twirl(same, 2, 3);
    EXPECT_LE(repeated.check.at("frames_checked").get<std::uint64_t>(), 10u);
    EXPECT_LE(repeated.check.at("frames_checked").get<std::uint64_t>(), 16u);
}

}  // namespace
