/*
 * Checks estimates that start from declared counts instead of a circuit. The counts are taken from
 * the filled-in struct, while the JSON document beside it serves for the digest, which is why
 * several tests can pass an empty object. As no angles are known, rotations are priced by
 * synthesising a fixed set of reference angles and charging the worst of them. The same overflow,
 * qubit and nothing-to-estimate refusals apply as for a circuit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "estimate/declared.hpp"
#include "json/json_text.hpp"
#include "receipt/receipt.hpp"
#include "synth/rz/synthesize.hpp"

namespace {

using vop::estimate::count_declared;
using vop::estimate::DeclaredCounts;
using Json = nlohmann::ordered_json;

TEST(EstimateDeclaredCounts, TCountsAloneNeedNoSynthesis) {
    DeclaredCounts d;
    d.qubits = 10;
    d.t_gates = 100;
    const Json doc = {{"numQubits", 10}, {"tCount", 100}};
    auto out = count_declared(doc, "counts", d, 1e-3);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->epsilon["each"], nullptr);
    EXPECT_EQ(out->epsilon["t_per_rotation"], nullptr);
    EXPECT_EQ(out->epsilon["bound"], 0.0);
    EXPECT_EQ(out->counts["rotation_steps"], 0);
    EXPECT_EQ(out->counts["t_states"], 100);
    EXPECT_EQ(out->counts["bound"], "as given");
    EXPECT_EQ(out->counts["not_read"], Json::array());
    // T gates alone make up the steps here. No measurement is declared, and that is accepted
    // because the T gates already give the model work to do.
    EXPECT_EQ(out->layout.min_steps, 100u);
    // Null says that no list of angles exists, unlike the empty array a circuit without rotations
    // gives.
    EXPECT_EQ(out->rotations, nullptr);
    EXPECT_FALSE(out->t_depth.has_value());
    EXPECT_FALSE(out->depth.has_value());
    EXPECT_EQ(out->origin, "counts");
    ASSERT_EQ(out->notes.size(), 1u);
    EXPECT_EQ(out->notes[0], "The counts are the counts document's, as given; its digest is BLAKE3 of its canonical JSON.");
    std::string keys;
    for (const auto& [key, value] : out->counts.items()) keys += key + " ";
    EXPECT_EQ(keys,
              "qubits ancillas logical_qubits measurements t_gates toffolis rotations rotation_t t_states "
              "rotation_layers rotation_steps t_depth depth bound not_read ");
}

TEST(EstimateDeclaredCounts, EveryRotationCostsTheHardestReferenceAngle) {
    DeclaredCounts d;
    d.qubits = 4;
    d.rotations = 6;
    d.rotation_depth = 2;
    auto out = count_declared(Json::object(), "counts", d, 1e-3);
    ASSERT_TRUE(out.ok()) << out.error();
    // A third of the budget, shared by the declared number of rotations: 1e-3 / 3 / 6.
    const double each = 1e-3 / 3 / 6;
    EXPECT_EQ(out->each, each);
    std::uint64_t hardest = 0, easiest = ~std::uint64_t{0};
    for (int k = 0; k < 8; ++k) {
        // The reference angles are the odd multiples of pi/17 from pi/17 to 15 pi/17. None is a
        // multiple of pi/4, so none collapses to a Clifford or T gate.
        const auto word = vop::synth::synthesize_rz((2 * k + 1) * 3.141592653589793 / 17, each);
        ASSERT_TRUE(word.ok());
        hardest = std::max(hardest, word->t_count);
        easiest = std::min(easiest, word->t_count);
    }
    EXPECT_EQ(out->epsilon["t_per_rotation"]["max"], hardest);
    EXPECT_EQ(out->epsilon["t_per_rotation"]["min"], easiest);
    EXPECT_EQ(out->rotation_t, 6 * hardest);
    // Steps are charged per declared layer, so 2 layers cost twice the hardest T count, while the
    // T states are charged for all 6 rotations.
    EXPECT_EQ(out->counts["rotation_steps"], 2 * hardest);
    EXPECT_EQ(out->layout.t_per_rotation, hardest);
    // The bound is built from the accuracy asked for, not from a distance reached, because the
    // true angles are unknown.
    EXPECT_EQ(out->epsilon["bound"], 6 * each);
}

TEST(EstimateDeclaredCounts, NotesForARoutine) {
    DeclaredCounts d;
    d.qubits = 2;
    d.rotations = 3;
    d.rotation_depth = 3;
    // The flag records that the depth was filled in and not given. The value 3 equals the number
    // of rotations, the case with nothing in parallel, and the flag is what brings the second
    // note.
    d.rotation_depth_left_out = true;
    d.not_read = {"depth", "cost"};
    auto out = count_declared(Json::object(), "routine", d, 1e-3);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->counts["rotation_layers"], 3);
    ASSERT_EQ(out->notes.size(), 3u);
    EXPECT_EQ(out->notes[0], "The counts are the routine document's, as given; its digest is BLAKE3 of its canonical JSON.");
    EXPECT_EQ(out->notes[1], "The routine gives no rotation_depth: each rotation is taken as its own layer.");
    EXPECT_EQ(out->notes[2], "Resources not read: depth, cost.");
}

TEST(EstimateDeclaredCounts, RefusalsInOrder) {
    DeclaredCounts d;
    d.qubits = 1;
    d.rotations = 1;
    // This depth is 2^62 - 1, so multiplying it by a T count of 5 or more passes 64 bits. One
    // rotation is enough to reach that product.
    d.rotation_depth = ~std::uint64_t{0} / 4;
    auto out = count_declared(Json::object(), "counts", d, 1e-3);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "the counts overflow 64 bits [QE07]");
    DeclaredCounts none;
    // The T gates rule out the nothing-to-estimate refusal, so the missing qubits are the sole
    // cause.
    none.t_gates = 5;
    out = count_declared(Json::object(), "counts", none, 1e-3);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "the program has no qubits: nothing to estimate [QE05]");
    DeclaredCounts idle;
    idle.qubits = 3;
    out = count_declared(Json::object(), "counts", idle, 1e-3);
    ASSERT_FALSE(out.ok());
    EXPECT_NE(out.error().find("measures nothing"), std::string::npos);
}

TEST(EstimateDeclaredCounts, TheDigestIsOfTheCanonicalDocument) {
    DeclaredCounts d;
    d.qubits = 10;
    d.t_gates = 100;
    const auto a = count_declared(*vop::read_json_text("{\"numQubits\": 10, \"tCount\": 100}"), "counts", d, 1e-3);
    // The spacing and member order differ from the first document but the content does not, so the
    // digests must agree.
    const auto b = count_declared(*vop::read_json_text("{ \"tCount\":100,\n \"numQubits\":10 }"), "counts", d, 1e-3);
    // The struct passed is the same as before, still with 100 T gates. The digest changes because
    // it is taken from the document.
    const auto c = count_declared(*vop::read_json_text("{\"numQubits\": 10, \"tCount\": 101}"), "counts", d, 1e-3);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ(a->digest, b->digest);
    EXPECT_NE(a->digest, c->digest);
    // The canonical form has its keys sorted and no spaces, as this literal shows.
    EXPECT_EQ(a->digest, vop::blake3(std::string_view("{\"numQubits\":10,\"tCount\":100}")));
}

}  // namespace
