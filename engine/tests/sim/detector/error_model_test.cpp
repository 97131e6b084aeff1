/*
 * Checks the list of independent error mechanisms derived from a noisy circuit: which detectors
 * and observables each one flips, and how likely it is. Small circuits fix single answers by hand,
 * covering merging, tags, depolarizing channels, the split into parts and the refusal of random
 * detectors. The last test is a second, simpler calculation: random_circuit writes a circuit,
 * events_of lists its elementary errors, forward_effects pushes each one through the remaining
 * ops, and the merged outcome must equal the model. Both sides depend on the same circuit builder,
 * so this comparison tests the model and not the parsing.
 */
#include "sim/detector/error_model.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "sim/detector/detector_test_support.hpp"

namespace vop::detector {
namespace {

using testing::built;

DetectorErrorModel model_of(std::string_view text) {
    auto model = detector_error_model(built(text));
    if (!model) {
        // A failure is recorded and an empty model returned, so the caller's size assertion stops
        // the test before it indexes a mechanism.
        ADD_FAILURE() << fmt_circuit_error(model.error());
        return {};
    }
    return *model;
}

std::string model_error(std::string_view text) {
    auto model = detector_error_model(built(text));
    // The empty string means that a model was made. Text that does not even build is reported as a
    // test failure inside built.
    return model ? "" : fmt_circuit_error(model.error());
}

TEST(DetectorErrorModel, SingleMechanismsAndMerging) {
    const DetectorErrorModel noiseless = model_of("R 0\nM 0\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(1) rec[-1]\n");
    EXPECT_TRUE(noiseless.mechanisms.empty());
    EXPECT_EQ(noiseless.detectors, 1u);
    // The count runs to the highest observable id used, so including only id 1 gives 2.
    EXPECT_EQ(noiseless.observables, 2u);

    const DetectorErrorModel one = model_of("R 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n");
    ASSERT_EQ(one.mechanisms.size(), 1u);
    EXPECT_EQ(one.mechanisms[0].detectors, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(one.mechanisms[0].probability, 0.1);
    EXPECT_EQ(one.mechanisms[0].observables, 0u);
    EXPECT_EQ(one.mechanisms[0].parts, (std::vector<MechanismPart>{{{0}, 0}}));

    // A noisy read-out flips the record itself, and it gives the same kind of mechanism as an X
    // error before the measurement.
    const DetectorErrorModel flip = model_of("R 0\nM(0.2) 0\nDETECTOR rec[-1]\n");
    ASSERT_EQ(flip.mechanisms.size(), 1u);
    EXPECT_EQ(flip.mechanisms[0].probability, 0.2);

    const DetectorErrorModel merged = model_of("R 0\nX_ERROR(0.1) 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n");
    ASSERT_EQ(merged.mechanisms.size(), 1u);
    // Two equal effects cancel when both happen, so the merged probability is that of exactly one:
    // 0.1 + 0.1 - 2 * 0.1 * 0.1 = 0.18.
    EXPECT_NEAR(merged.mechanisms[0].probability, 0.18, 1e-15);

    const DetectorErrorModel tagged = model_of("R 0\nX_ERROR[b](0.1) 0\nX_ERROR[a](0.1) 0\nM 0\nDETECTOR rec[-1]\n");
    ASSERT_EQ(tagged.mechanisms.size(), 2u);
    // Mechanisms with the same effect but different tags stay apart. They come out in tag order,
    // although the text has b first.
    EXPECT_EQ(tagged.mechanisms[0].tag, std::optional<std::string>("a"));
    EXPECT_EQ(tagged.mechanisms[1].tag, std::optional<std::string>("b"));

    // A Z error does not change a Z-basis outcome, and an error that flips nothing leaves no
    // mechanism.
    EXPECT_TRUE(model_of("R 0\nZ_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n").mechanisms.empty());
}

TEST(DetectorErrorModel, ObservablesTakeIdsPastTheDetectors) {
    const DetectorErrorModel m = model_of("R 0\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(2) rec[-1]\n");
    EXPECT_EQ(m.observables, 3u);
    ASSERT_EQ(m.mechanisms.size(), 1u);
    // Observables are a bit mask, so id 2 appears as 1 << 2 = 4.
    EXPECT_EQ(m.mechanisms[0].observables, 4u);
}

TEST(DetectorErrorModel, DepolarizingChannelsSplitIntoEqualEvents) {
    const DetectorErrorModel one = model_of("R 0 1\nH 1\nCX 1 0\nDEPOLARIZE1(0.75) 0\nCX 1 0\nH 1\nM 0 1\n"
                                            "DETECTOR rec[-2]\nDETECTOR rec[-1]\n");
    ASSERT_EQ(one.mechanisms.size(), 3u);
    // Entangling qubit 0 with qubit 1 and undoing it after the noise gives each Pauli its own
    // signature: X flips the first detector, Z the second and Y both. At 0.75 each independent
    // event has (1 - sqrt(1 - 4 * 0.75 / 3)) / 2 = 0.5.
    for (const ErrorMechanism& m : one.mechanisms) EXPECT_NEAR(m.probability, 0.5, 1e-15);
    const DetectorErrorModel two = model_of("R 0 1 2 3\nH 2 3\nCX 2 0 3 1\nDEPOLARIZE2(0.9375) 0 1\nCX 2 0 3 1\nH 2 3\n"
                                            "M 0 1 2 3\nDETECTOR rec[-4]\nDETECTOR rec[-3]\nDETECTOR rec[-2]\n"
                                            "DETECTOR rec[-1]\n");
    // Each noisy qubit has a partner, so the four detectors tell all 2^4 - 1 = 15 non-identity
    // Pauli pairs apart. The probability is again 0.5, since 16 * 0.9375 / 15 = 1 leaves nothing
    // under the root.
    ASSERT_EQ(two.mechanisms.size(), 15u);
    for (const ErrorMechanism& m : two.mechanisms) EXPECT_NEAR(m.probability, 0.5, 1e-12);
}

TEST(DetectorErrorModel, PartsSplitWideMechanisms) {
    // Y on half of a Bell pair: its X part flips the two ZZ checks, its Z part the XX read-out.
    const DetectorErrorModel y = model_of("R 0 1 2 3\nH 0\nCX 0 1\nY_ERROR(0.1) 0\nCX 0 2 1 2\nCX 0 3 1 3\n"
                                          "CX 0 1\nH 0\nM 2 3 0 1\nDETECTOR rec[-4]\nDETECTOR rec[-3]\nDETECTOR rec[-2]\n");
    ASSERT_EQ(y.mechanisms.size(), 1u);
    EXPECT_EQ(y.mechanisms[0].detectors, (std::vector<std::uint32_t>{0, 1, 2}));
    // The X part comes first, then the Z part, and together they make up the full detector list.
    // The X part also flips qubit 1's read-out, rec[-1], but no detector includes that record.
    EXPECT_EQ(y.mechanisms[0].parts, (std::vector<MechanismPart>{{{0, 1}, 0}, {{2}, 0}}));
    // A correlated error lowered through its carrier keeps a single part.
    const DetectorErrorModel e = model_of("R 0 1\nE(0.1) X0 X1\nM 0 1\nDETECTOR rec[-2]\nDETECTOR rec[-1]\n");
    ASSERT_EQ(e.mechanisms.size(), 1u);
    EXPECT_EQ(e.mechanisms[0].detectors, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(e.mechanisms[0].parts.size(), 1u);
}

TEST(DetectorErrorModel, RefusesDetectorsThatAreNotDeterministic) {
    EXPECT_EQ(model_error("R 0\nH 0\nM 0\nDETECTOR rec[-1]\n"),
              "a detector or observable is not deterministic (it anticommutes with op 0)");
    EXPECT_EQ(model_error("H 0\nM 0\nDETECTOR rec[-1]\n"),
              "a detector or observable is not deterministic (it anticommutes with the start of qubit 0, where every "
              "qubit is 0)");
    // R with two targets makes one op per qubit, so the reset of qubit 1 is op 1.
    EXPECT_EQ(model_error("R 0 1\nH 1\nM 1\nDETECTOR rec[-1]\n"),
              "a detector or observable is not deterministic (it anticommutes with op 1)");
    // Both detectors are random here. The message names qubit 2, although qubit 3 comes first in
    // the H line and in the detectors.
    EXPECT_EQ(model_error("R 0 1\nH 3 2\nM 2 3\nDETECTOR rec[-1]\nDETECTOR rec[-2]\n"),
              "a detector or observable is not deterministic (it anticommutes with the start of qubit 2, where every "
              "qubit is 0)");
    // Without a reset the outcome is still fixed, because every qubit starts at 0.
    EXPECT_EQ(model_error("M 0\nDETECTOR rec[-1]\n"), "");
}

// ---- the model against single events pushed forward through the circuit ----

struct Event {
    std::vector<std::pair<std::uint32_t, FramePauli>> factors;  // empty: a flipped record
    std::uint32_t record = 0;
    double probability = 0.0;
    std::size_t op = 0;
};

// The detectors and observables one event flips, pushing its Pauli frame forward from its op.
std::vector<std::uint32_t> forward_effects(const DetectorCircuit& c, const Event& e) {
    // The frame is one X bit and one Z bit per qubit. Observable parities get 64 slots, in line
    // with the 64-bit mask used for comparison.
    std::vector<std::uint8_t> x(c.qubits, 0), z(c.qubits, 0), flipped(c.measurements, 0), obs(64, 0);
    if (e.factors.empty()) flipped[e.record] = 1;
    for (const auto& [q, pauli] : e.factors) {
        // Y sets both bits, since it is neither Z nor X.
        if (pauli != FramePauli::Z) x[q] ^= 1;
        if (pauli != FramePauli::X) z[q] ^= 1;
    }
    // Starts after the event's own op: the error has already taken effect there, and a flipped
    // record must not be measured again.
    for (std::size_t i = e.op + 1; i < c.ops.size(); ++i) {
        const FrameOp& op = c.ops[i];
        switch (op.kind) {
            case FrameOpKind::measure:
                // An outcome flips when the frame anticommutes with the measured basis: the X bit
                // matters for a Z measurement and the Z bit for an X measurement.
                flipped[op.record] ^= op.z_basis ? x[op.a] : z[op.a];
                if (op.reset_after) x[op.a] = z[op.a] = 0;
                break;
            case FrameOpKind::reset: x[op.a] = z[op.a] = 0; break;
            case FrameOpKind::h: std::swap(x[op.a], z[op.a]); break;
            // Signs are not tracked, so S only turns X into Y by adding a Z bit, and its inverse
            // would act the same.
            case FrameOpKind::s: z[op.a] ^= x[op.a]; break;
            case FrameOpKind::sqrt_x: x[op.a] ^= z[op.a]; break;
            // An X on the control spreads to the target and a Z on the target spreads to the
            // control.
            case FrameOpKind::cx: x[op.b] ^= x[op.a], z[op.a] ^= z[op.b]; break;
            case FrameOpKind::cz: z[op.a] ^= x[op.b], z[op.b] ^= x[op.a]; break;
            case FrameOpKind::swap: std::swap(x[op.a], x[op.b]), std::swap(z[op.a], z[op.b]); break;
            case FrameOpKind::observable_include:
                // A Pauli observable flips when the frame anticommutes with it. For Y that is one
                // of the two bits but not both, so a Y error leaves a Y observable unchanged.
                obs[op.observable] ^= op.pauli == FramePauli::X ? z[op.a] : op.pauli == FramePauli::Z ? x[op.a] : x[op.a] ^ z[op.a];
                break;
            // Noise ops leave the frame alone, because just one event is followed at a time.
            default: break;
        }
    }
    std::vector<std::uint32_t> ids;
    const auto d_count = static_cast<std::uint32_t>(c.detectors.size());
    for (std::uint32_t d = 0; d < d_count; ++d) {
        std::uint8_t parity = 0;
        for (std::uint32_t r : c.detectors[d]) parity ^= flipped[r];
        if (parity) ids.push_back(d);
    }
    // Observables are numbered after the detectors, and both loops count upwards, so the returned
    // ids are in ascending order.
    for (std::uint32_t k = 0; k < c.observables.size(); ++k) {
        std::uint8_t parity = obs[k];
        for (std::uint32_t r : c.observables[k]) parity ^= flipped[r];
        if (parity) ids.push_back(d_count + k);
    }
    return ids;
}

std::vector<Event> events_of(const DetectorCircuit& c) {
    std::vector<Event> events;
    // Indexed by a base-4 digit where 0 means identity. Entry 0 is filler and is never read, since
    // zero digits are skipped below.
    constexpr FramePauli codes[] = {FramePauli::X, FramePauli::X, FramePauli::Y, FramePauli::Z};
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
        const FrameOp& op = c.ops[i];
        // Events come only from measure, pauli_error and depolarize2 ops, so the other noise in
        // the text has to reach this point as one of these.
        if (op.kind == FrameOpKind::measure && op.probability > 0) events.push_back({{}, op.record, op.probability, i});
        if (op.kind == FrameOpKind::pauli_error && op.probability > 0) {
            if (op.pauli == FramePauli::Depolarize) {
                // Turns one exclusive choice of X, Y or Z into three independent events. For 0.03
                // each gets (1 - sqrt(0.96)) / 2, about 0.0101. X then results from X alone or
                // from Y and Z together, which adds up to p * (1 - p) = 0.01, a third of 0.03.
                const double p = (1 - std::sqrt(1 - 4 * op.probability / 3)) / 2;
                for (FramePauli pauli : {FramePauli::X, FramePauli::Y, FramePauli::Z}) events.push_back({{{op.a, pauli}}, 0, p, i});
            } else {
                events.push_back({{{op.a, op.pauli}}, 0, op.probability, i});
            }
        }
        if (op.kind == FrameOpKind::depolarize2 && op.probability > 0) {
            // The same conversion for the 15 two-qubit Paulis. For 0.04 it gives about 0.00272
            // each, slightly above 0.04 / 15, to make up for events that cancel.
            const double p = (1 - std::pow(1 - 16 * op.probability / 15, 0.125)) / 2;
            // The high digit of k is the Pauli on a and the low digit the one on b: k = 6 is X on
            // a with Y on b, k = 3 is Z on b alone. k = 0 would be no error and is left out.
            for (unsigned k = 1; k < 16; ++k) {
                Event e{{}, 0, p, i};
                if (k / 4) e.factors.push_back({op.a, codes[k / 4]});
                if (k % 4) e.factors.push_back({op.b, codes[k % 4]});
                events.push_back(e);
            }
        }
    }
    return events;
}

// Random circuits whose Z measurements are deterministic: Z resets, gates that map basis
// states to basis states (and H pairs around X-basis work), noise of every kind.
std::string random_circuit(std::uint64_t seed) {
    std::uint64_t s = seed;
    const auto draw = [&](std::uint64_t n) { return splitmix64_next(s) % n; };
    // Two to five qubits, so pair below always has a second qubit to choose.
    const std::uint32_t n = 2 + static_cast<std::uint32_t>(draw(4));
    std::string text = "R";
    for (std::uint32_t q = 0; q < n; ++q) text += " " + std::to_string(q);
    text += "\n";
    std::uint32_t measured = 0;
    const auto q = [&]() { return std::to_string(draw(n)); };
    const auto pair = [&]() {
        const std::uint64_t a = draw(n);
        std::uint64_t b = draw(n - 1);
        // Steps over a, so the two qubits differ without drawing again: with n = 4 and a = 1,
        // draws 0, 1, 2 become 0, 2, 3.
        if (b >= a) ++b;
        return std::to_string(a) + " " + std::to_string(b);
    };
    for (int step = 0; step < 30; ++step) {
        switch (draw(12)) {
            case 0: text += "CX " + pair() + "\n"; break;
            case 1: text += "SWAP " + pair() + "\n"; break;
            case 2: text += "CZ " + pair() + "\n"; break;
            case 3: text += "S " + q() + "\n"; break;
            case 4: text += "X_ERROR(0.01) " + q() + "\n"; break;
            case 5: text += "Y_ERROR(0.02) " + q() + "\n"; break;
            case 6: text += "DEPOLARIZE1(0.03) " + q() + "\n"; break;
            case 7: text += "DEPOLARIZE2(0.04) " + pair() + "\n"; break;
            case 8: text += "PAULI_CHANNEL_1(0.01, 0.02, 0.03) " + q() + "\n"; break;
            case 9: text += "E(0.05) X" + q() + " Z" + q() + "\n"; break;
            case 10: {
                const std::string t = q();
                // The Z error sits between two H gates on the same qubit, so it acts as a bit flip
                // and the qubit is back in the Z basis afterwards.
                text += "H " + t + "\nZ_ERROR(0.02) " + t + "\nH " + t + "\n";
                break;
            }
            default:
                text += (draw(2) ? "M(0.01) " : "MR ") + q() + "\n";
                ++measured;
                // The second record lies between rec[-2] and the earliest one, so it neither
                // repeats rec[-1] nor reaches before the start. After 5 measurements the draw of 0
                // to 3 gives 2 to 5. The guard also keeps draw from dividing by zero.
                if (measured >= 2) text += "DETECTOR rec[-1] rec[-" + std::to_string(1 + draw(measured - 1) + 1) + "]\n";
                if (draw(3) == 0) text += "OBSERVABLE_INCLUDE(" + std::to_string(draw(3)) + ") rec[-1]\n";
                break;
        }
    }
    text += "M";
    for (std::uint32_t k = 0; k < n; ++k) text += " " + std::to_string(k);
    text += "\nDETECTOR rec[-1]\nDETECTOR rec[-2] rec[-1]\nOBSERVABLE_INCLUDE(0) rec[-3]\n";
    return text;
}

TEST(DetectorErrorModel, AgreesWithEventsPushedForwardOnRandomCircuits) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const std::string text = random_circuit(seed);
        const DetectorCircuit c = built(text);
        auto model = detector_error_model(c);
        ASSERT_TRUE(model) << fmt_circuit_error(model.error()) << "\n" << text;
        const auto d_count = static_cast<std::uint32_t>(c.detectors.size());
        // Expected: each event's effect, merged by effect.
        std::map<std::pair<std::vector<std::uint32_t>, std::uint64_t>, double> expected;
        for (const Event& e : events_of(c)) {
            const auto ids = forward_effects(c, e);
            // An event that no detector or observable sees has no mechanism in the model either.
            if (ids.empty()) continue;
            std::vector<std::uint32_t> dets;
            std::uint64_t obs = 0;
            for (std::uint32_t id : ids) {
                if (id < d_count) {
                    dets.push_back(id);
                } else {
                    obs |= std::uint64_t{1} << (id - d_count);
                }
            }
            auto [it, fresh] = expected.try_emplace({dets, obs}, e.probability);
            // When the effect is already present, the two probabilities combine to that of exactly
            // one happening, p + q - 2pq, as in the merging test above.
            if (!fresh) it->second = it->second + e.probability - 2 * it->second * e.probability;
        }
        // Equal sizes together with the lookups below rule out missing mechanisms as well as extra
        // ones.
        ASSERT_EQ(model->mechanisms.size(), expected.size()) << text;
        for (const ErrorMechanism& m : model->mechanisms) {
            // The key was built in ascending order, so this lookup also needs the model's detector
            // lists to be sorted.
            const auto it = expected.find({m.detectors, m.observables});
            ASSERT_NE(it, expected.end()) << text;
            EXPECT_NEAR(m.probability, it->second, 1e-12) << text;
        }
    }
}

}  // namespace
}  // namespace vop::detector
