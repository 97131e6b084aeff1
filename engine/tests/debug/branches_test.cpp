/*
 * Runs OpenQASM programs through branches() and checks the outcome tree it returns: the nodes, the
 * leaves with their weights, and the distribution of final bits at each leaf. The first tests pin
 * small programs whose answers can be worked out by hand, along with the length and nesting
 * limits. The last test compares leaves with a small state-vector simulation written here: a
 * PlainProgram is printed as source by plain_text and also run directly by PlainWalk. The two
 * sides meet through source line numbers, since a leaf's path names lines and the walk forces
 * outcomes by line.
 */
#include "debug/branches.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <utility>
#include <vector>

#include "json/json_write.hpp"

namespace vop::debug {
namespace {

// A null noise leaves the key out of the request, otherwise it is parsed as JSON text. A failed
// call records a test failure without stopping the test and gives back a null Json, so a caller
// that indexes the result should expect no keys there.
Json tree_of(const std::string& qasm, const char* method = "auto", const char* noise = nullptr) {
    Json args = Json::object();
    args["qasm"] = qasm;
    args["method"] = method;
    if (noise != nullptr) args["noise"] = Json::parse(noise);
    auto answer = branches(args);
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
    // Moved, not copied: nlohmann's copy recurses once a level, as its dump does.
    return answer.ok() ? std::move(*answer) : Json();
}

// The measurement ends the program, so it makes no tree node: the two Bell readings appear in the
// single leaf's final distribution, and the leaf keeps weight 1.
TEST(DebugBranches, ProgramWithoutBranchesIsOneLeaf) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n");
    EXPECT_TRUE(tree["tree"].is_null());
    ASSERT_EQ(tree["leaves"].size(), 1u);
    const Json& leaf = tree["leaves"][0];
    EXPECT_EQ(leaf["path"], Json::array());
    EXPECT_EQ(leaf["outcomes"], Json::array());
    EXPECT_EQ(leaf["weight"], 1.0);
    EXPECT_EQ(leaf["final_outcomes"], 2);
    EXPECT_EQ(leaf["final"][0]["bits"], "00");
    EXPECT_EQ(leaf["final"][1]["bits"], "11");
    EXPECT_NEAR(leaf["final"][0]["p"].get<double>(), 0.5, 1e-15);
    EXPECT_EQ(leaf["weight_exact"], "1");
    EXPECT_EQ(tree["total_weight"], 1.0);
    EXPECT_EQ(tree["weights"],
              "exact: a noiseless Clifford program, each outcome's probability 1/2 or 1 by the stabilizer tableau");
}

// The x after the measurement puts it in the middle of the program, so it gets a node. The qubit
// is still 0, so outcome 1 has no entry.
TEST(DebugBranches, CertainOutcomesGiveOneEntry) {
    const std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\nx q;\n";
    const Json clifford = tree_of(text);
    const Json& entries = clifford["tree"]["branches"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["outcome"], 0);
    EXPECT_EQ(entries[0]["p"], 1.0);
    EXPECT_EQ(entries[0]["p_exact"], "1");

    // The two rotations cancel, so outcome 0 is certain again, but the angle takes auto to the
    // state vector, where an entry carries no exact fraction.
    const Json state = tree_of("OPENQASM 3.0;\nqubit q;\nbit c;\nrx(0.3) q;\nrx(-0.3) q;\nc = measure q;\nx q;\n");
    EXPECT_EQ(state["method"], "statevector");
    ASSERT_EQ(state["tree"]["branches"].size(), 1u);
    EXPECT_FALSE(state["tree"]["branches"][0].contains("p_exact"));
}

// After rx(0.7) the qubit reads 1 with probability sin²(0.35), about 0.118, so on a state vector
// the reset has two ways to fall. A density matrix holds the mixture of both, so the same reset
// needs no node and one leaf remains.
TEST(DebugBranches, ResetsBranchOnlyOnThePureForms) {
    const std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\nrx(0.7) q;\nreset q;\nc = measure q;\n";
    const Json pure = tree_of(text, "statevector");
    ASSERT_EQ(pure["tree"]["branches"].size(), 2u);
    EXPECT_EQ(pure["tree"]["kind"], "reset");
    for (const Json& leaf : pure["leaves"]) {
        ASSERT_EQ(leaf["final"].size(), 1u);
        EXPECT_EQ(leaf["final"][0]["bits"], "0");
    }
    const Json mixed = tree_of(text, "density_matrix");
    EXPECT_TRUE(mixed["tree"].is_null());
    EXPECT_EQ(mixed["leaves"].size(), 1u);
}

// Bit strings put c[0] rightmost. Under outcome 0 the conditional x is skipped and the bits end as
// 00; under outcome 1 it flips q[1] and they end as 11.
TEST(DebugBranches, ConditionsFollowEachBranch) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\n"
                              "if (c[0] == 1) x q[1];\nc[1] = measure q[1];\n");
    ASSERT_EQ(tree["leaves"].size(), 2u);
    EXPECT_EQ(tree["leaves"][0]["final"][0]["bits"], "00");
    EXPECT_EQ(tree["leaves"][1]["final"][0]["bits"], "11");
    EXPECT_EQ(tree["leaves"][1]["path"][0]["outcome"], 1);
    EXPECT_EQ(tree["leaves"][1]["path"][0]["label"], "measure q0 into bit 0");
}

// The qubit is certainly 1 at the first measurement, so both branches come from misreading: 0 with
// probability 0.1, 1 with 0.9. The second x makes that measurement a middle one.
TEST(DebugBranches, ReadoutSpreadsTheFinalReadings) {
    const Json tree = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nx q[0];\nc[0] = measure q[0];\nx q[0];\n"
                              "c[1] = measure q[1];\n",
                              "auto", R"({"readout": 0.1})");
    EXPECT_EQ(tree["method"], "density_matrix");
    const Json& entries = tree["tree"]["branches"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NEAR(entries[0]["p"].get<double>(), 0.1, 1e-15);
    EXPECT_NEAR(entries[1]["p"].get<double>(), 0.9, 1e-15);
    // Under reading 1, c[1] measures a qubit in 0 and is itself misread one time in ten, so the
    // final list holds 01 at 0.9 and a second entry for 11.
    const Json& leaf = tree["leaves"][1];
    EXPECT_EQ(leaf["final_outcomes"], 2);
    EXPECT_EQ(leaf["final"][0]["bits"], "01");
    EXPECT_NEAR(leaf["final"][0]["p"].get<double>(), 0.9, 1e-15);
    EXPECT_NEAR(tree["total_weight"].get<double>(), 1.0, 1e-15);
}

TEST(DebugBranches, ImplicitMeasurementAndLongFinalLists) {
    // With no classical bits declared, the final strings report the qubit itself. Whichever way
    // the reset falls, the x after it leaves the qubit at 1.
    const Json none = tree_of("OPENQASM 3.0;\nqubit q;\nh q;\nreset q;\nx q;\n", "statevector");
    for (const Json& leaf : none["leaves"]) EXPECT_EQ(leaf["final"], Json::parse(R"([{"bits":"1","p":1.0}])"));

    // Five qubits in equal superposition give 2^5 = 32 readings. The list stops at 16 entries,
    // 00000 to 01111, while final_outcomes still counts all 32.
    const Json wide = tree_of("OPENQASM 3.0;\nqubit[5] q;\nbit[5] c;\nh q;\nc = measure q;\n");
    const Json& leaf = wide["leaves"][0];
    EXPECT_EQ(leaf["final_outcomes"], 32);
    ASSERT_EQ(leaf["final"].size(), 16u);
    EXPECT_EQ(leaf["final"][0]["bits"], "00000");
    EXPECT_EQ(leaf["final"][15]["bits"], "01111");
}

// The argument is the exponent k of a weight 2^-k. The denominator is written out up to 2^62, and
// from 63 on the text switches to power form.
TEST(DebugBranches, ExactWeightText) {
    EXPECT_EQ(exact_weight_text(0), "1");
    EXPECT_EQ(exact_weight_text(10), "1/1024");
    EXPECT_EQ(exact_weight_text(62), "1/4611686018427387904");
    EXPECT_EQ(exact_weight_text(63), "2^-63");
}

TEST(DebugBranches, LongChainsOfCertainBranchesNeedNoRecursion) {
    std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\n";
    // The id after each measurement keeps it, the last one included, from being a final
    // measurement, so the path holds 4096 middle measurements, the most that is accepted.
    for (int i = 0; i < 4096; ++i) text += "c = measure q;\nid q;\n";
    const Json tree = tree_of(text);
    ASSERT_EQ(tree["leaves"].size(), 1u);
    EXPECT_EQ(tree["leaves"][0]["outcomes"].size(), 4096u);
    // At the cap the tree nests three levels a measurement: written on the writer's own stack.
    const std::string written = compact_json_text(tree);
    // Counts the nodes of the chain in the written text by the opening of their branches list, so
    // a chain cut short by the writer would show as a lower count.
    std::size_t chain = 0;
    const std::string step = R"("branches":[{"outcome":0,)";
    for (std::size_t at = written.find(step); at != std::string::npos; at = written.find(step, at + 1)) ++chain;
    EXPECT_EQ(chain, 4096u);
    // Measures the nesting of the text with a counter instead of a parser. Brackets inside quoted
    // strings are skipped, and a backslash skips the character after it so that an escaped quote
    // doesn't end the string.
    std::size_t depth = 0, deepest = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    // Zero at the end means that each opened bracket was closed. The depth must pass 3 × 4096 =
    // 12288, so a writer recursing once a level would be that deep in calls.
    EXPECT_EQ(depth, 0u);
    EXPECT_GT(deepest, 3u * 4096u);

    // A random first outcome, then the same long chain under each: the chain under outcome 0 is
    // finished, and kept, while the walk goes down the chain under outcome 1.
    std::string forked = "OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\n";
    for (int i = 0; i < 4096; ++i) forked += "c = measure q;\nid q;\n";
    const Json both = tree_of(forked);
    ASSERT_EQ(both["leaves"].size(), 2u);
    EXPECT_EQ(both["leaves"][1]["outcomes"].size(), 4096u);
    // Both chains must be in the text, so it is nearly twice as long as the single chain's; the
    // 2000 characters leave room for the parts that don't double.
    EXPECT_GT(compact_json_text(both).size(), 2 * compact_json_text(tree).size() - 2000);

    std::string deeper = "OPENQASM 3.0;\nqubit q;\nbit c;\n";
    // One measurement more than the cap turns the answer into an error.
    for (int i = 0; i < 4097; ++i) deeper += "c = measure q;\nid q;\n";
    Json args = Json::object();
    args["qasm"] = deeper;
    EXPECT_EQ(branches(args).error(),
              "a path of this program meets more than 4096 measurements in the middle; step one path with outcomes "
              "instead");
}

// ---- leaves against a state vector written here ----------------------------------------

using Amplitudes = std::vector<std::complex<double>>;

// One line of a test program: h, x, ry(angle), cx, a measurement, a reset, or an x under the
// condition that a bit holds a value.
struct PlainOp {
    // The meaning of a, b and angle depends on the kind. An XIf flips qubit a when bit b equals
    // angle, which is cut to an int.
    enum Kind { H, X, Ry, Cx, Measure, Reset, XIf } kind;
    std::uint32_t a = 0;  // the qubit (the control of cx)
    std::uint32_t b = 0;  // cx's target, the bit a measurement writes, the bit a condition reads
    double angle = 0.0;   // ry's angle; a condition's value
};

struct PlainProgram {
    std::string name;
    std::uint32_t qubits, bits;
    std::vector<PlainOp> ops;
};

constexpr int plain_first_line = 5;  // the header takes four lines, then one op a line

// Prints four header lines and then exactly one line per op, so op k stands on line
// plain_first_line + k. PlainWalk relies on this to match forced outcomes to ops, so a change to
// the header must change that constant too.
std::string plain_text(const PlainProgram& program) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(program.qubits) +
                       "] q;\nbit[" + std::to_string(program.bits) + "] c;\n";
    const auto q = [](std::uint32_t i) { return "q[" + std::to_string(i) + "]"; };
    for (const PlainOp& op : program.ops) {
        switch (op.kind) {
            case PlainOp::H: text += "h " + q(op.a) + ";\n"; break;
            case PlainOp::X: text += "x " + q(op.a) + ";\n"; break;
            // std::to_string writes six decimals. The angles used here fit in that, as 1.1 becomes
            // 1.100000; a finer angle would make the printed program differ from the one the walk
            // runs.
            case PlainOp::Ry: text += "ry(" + std::to_string(op.angle) + ") " + q(op.a) + ";\n"; break;
            case PlainOp::Cx: text += "cx " + q(op.a) + ", " + q(op.b) + ";\n"; break;
            case PlainOp::Measure: text += "c[" + std::to_string(op.b) + "] = measure " + q(op.a) + ";\n"; break;
            case PlainOp::Reset: text += "reset " + q(op.a) + ";\n"; break;
            case PlainOp::XIf:
                text += "if (c[" + std::to_string(op.b) + "] == " + std::to_string(static_cast<int>(op.angle)) +
                        ") x " + q(op.a) + ";\n";
                break;
        }
    }
    return text;
}

// The joint weight of each final bit string over every way the program's measurements and
// resets fall, those on the lines of `forced` falling only as given (line → outcome, each line
// met once). Qubit q is the bit of weight 2^(n-1-q) of a basis index; classical bit 0 is the
// rightmost character.
struct PlainWalk {
    // Both references are borrowed, so the program and the forced map must outlive the walk.
    const PlainProgram& program;
    const std::map<int, int>& forced;
    std::map<std::string, double> weights;

    // With three qubits, qubit 0 has mask 4 and qubit 2 has mask 1.
    std::size_t mask(std::uint32_t q) const { return std::size_t{1} << (program.qubits - 1 - q); }

    // Visits the indices where the qubit is 0 and swaps each with its partner; visiting both
    // halves would swap every pair back.
    void flip(Amplitudes& s, std::uint32_t q) const {
        for (std::size_t i = 0; i < s.size(); ++i) {
            if ((i & mask(q)) == 0) std::swap(s[i], s[i | mask(q)]);
        }
    }

    // Gates change s in place as the loop goes on. A measurement or reset instead calls run again
    // for each outcome, which is why the state and the bits are taken by value: one outcome must
    // not disturb the other.
    void run(std::size_t k, Amplitudes s, std::string bits, double weight) {
        for (; k < program.ops.size(); ++k) {
            const PlainOp& op = program.ops[k];
            if (op.kind == PlainOp::H || op.kind == PlainOp::Ry) {
                // h is [[r, r], [r, -r]]; ry(t) is [[cos t/2, -sin t/2], [sin t/2, cos t/2]].
                const double r = std::sqrt(0.5), c = std::cos(op.angle / 2), t = std::sin(op.angle / 2);
                const double m[2][2] = {{op.kind == PlainOp::H ? r : c, op.kind == PlainOp::H ? r : -t},
                                        {op.kind == PlainOp::H ? r : t, op.kind == PlainOp::H ? -r : c}};
                for (std::size_t i = 0; i < s.size(); ++i) {
                    if ((i & mask(op.a)) != 0) continue;
                    // Both amplitudes are copied first, because the first assignment below
                    // overwrites one that the second still needs.
                    const auto zero = s[i], one = s[i | mask(op.a)];
                    s[i] = m[0][0] * zero + m[0][1] * one;
                    s[i | mask(op.a)] = m[1][0] * zero + m[1][1] * one;
                }
            } else if (op.kind == PlainOp::X) {
                flip(s, op.a);
            } else if (op.kind == PlainOp::Cx) {
                for (std::size_t i = 0; i < s.size(); ++i) {
                    // Taking only the indices with the control set and the target clear swaps each
                    // pair once.
                    if ((i & mask(op.a)) != 0 && (i & mask(op.b)) == 0) std::swap(s[i], s[i | mask(op.b)]);
                }
            } else if (op.kind == PlainOp::XIf) {
                // Bit b is character bits - 1 - b: of two bits, c[0] is character 1.
                if (bits[program.bits - 1 - op.b] - '0' == static_cast<int>(op.angle)) flip(s, op.a);
            } else {
                const auto at = forced.find(plain_first_line + static_cast<int>(k));
                for (int o = 0; o < 2; ++o) {
                    // A forced outcome drops the other one without scaling anything up, so the
                    // weights collected add up to the probability of the forced path, not to 1.
                    if (at != forced.end() && at->second != o) continue;
                    Amplitudes kept = s;
                    double p = 0.0;
                    for (std::size_t i = 0; i < kept.size(); ++i) {
                        // Projects onto outcome o by clearing the amplitudes where the qubit has
                        // the other value; what remains sums to the outcome's probability.
                        if (((i & mask(op.a)) != 0) != (o == 1)) kept[i] = 0.0;
                        p += std::norm(kept[i]);
                    }
                    // Leaves out impossible outcomes, rounding residue included, before the
                    // division by sqrt(p) below.
                    if (p < 1e-14) continue;
                    for (auto& amplitude : kept) amplitude /= std::sqrt(p);
                    std::string written = bits;
                    if (op.kind == PlainOp::Measure) written[program.bits - 1 - op.b] = static_cast<char>('0' + o);
                    // A reset that found 1 flips the qubit back to 0 and leaves the bits alone.
                    if (op.kind == PlainOp::Reset && o == 1) flip(kept, op.a);
                    run(k + 1, std::move(kept), std::move(written), weight * p);
                }
                // The calls above have already run the rest of the program; going on here would
                // run it again on the uncollapsed state.
                return;
            }
        }
        // Added rather than assigned, because different outcomes can end in the same bits, as when
        // a later measurement overwrites an earlier reading.
        weights[bits] += weight;
    }
};

std::map<std::string, double> plain_weights(const PlainProgram& program, const std::map<int, int>& forced) {
    PlainWalk walk{program, forced, {}};
    Amplitudes start(std::size_t{1} << program.qubits, 0.0);
    start[0] = 1.0;
    walk.run(0, std::move(start), std::string(program.bits, '0'), 1.0);
    return walk.weights;
}

// Each op lists its kind, a, b and angle, with trailing fields left at zero. In the first program
// {Measure, 1, 0} puts the 1 of qubit 1 into c[0], then qubit 0's 0 overwrites it, so the final
// bits are 00.
std::vector<PlainProgram> programs_writing_bits_twice() {
    using O = PlainOp;
    return {
        {"the final reading of c[0] written over in the middle", 2, 2,
         {{O::X, 1}, {O::Measure, 1, 0}, {O::Measure, 0, 0}, {O::Measure, 0, 1}}},
        {"a random final reading written over", 2, 2,
         {{O::Ry, 1, 0, 1.1}, {O::Measure, 1, 0}, {O::H, 0}, {O::Measure, 0, 0}, {O::X, 0}, {O::Measure, 0, 1}}},
        {"a reading in the middle written over by a final one", 2, 2,
         {{O::H, 0}, {O::Measure, 0, 0}, {O::Cx, 0, 1}, {O::Ry, 1, 0, 0.8}, {O::Measure, 1, 0}}},
        {"a reset between two readings into one bit", 2, 2,
         {{O::Ry, 0, 0, 0.9}, {O::Measure, 0, 1}, {O::Reset, 0}, {O::H, 0}, {O::Measure, 0, 1}, {O::Ry, 1, 0, 0.4},
          {O::Measure, 1, 0}}},
        {"a condition on a bit written twice", 3, 2,
         {{O::H, 1}, {O::Measure, 1, 0}, {O::X, 0}, {O::Measure, 0, 0}, {O::XIf, 2, 0, 1.0}, {O::Ry, 2, 0, 0.5},
          {O::Measure, 2, 1}}},
        {"three readings into one bit, a reset and a condition between", 3, 2,
         {{O::Ry, 0, 0, 0.3}, {O::Measure, 0, 0}, {O::Ry, 1, 0, 1.2}, {O::Measure, 1, 0}, {O::XIf, 2, 0, 0.0},
          {O::Reset, 1}, {O::X, 1}, {O::Measure, 1, 1}, {O::H, 2}, {O::Measure, 2, 0}}},
        {"a Clifford program walked on the tableau", 3, 2,
         {{O::H, 0}, {O::Cx, 0, 1}, {O::Measure, 1, 0}, {O::Measure, 0, 0}, {O::H, 2}, {O::Measure, 2, 1},
          {O::Reset, 0}, {O::Measure, 2, 0}}},
    };
}

// Each leaf's weight is the probability of its path, and its final distribution the bits'
// distribution given the path, both from the state vector above; the leaves together give the
// program's distribution.
TEST(DebugBranches, LeavesHoldEachBitsLastReading) {
    for (const PlainProgram& program : programs_writing_bits_twice()) {
        SCOPED_TRACE(program.name);
        const std::map<std::string, double> truth = plain_weights(program, {});
        for (const char* method : {"auto", "statevector", "density_matrix"}) {
            SCOPED_TRACE(method);
            const Json tree = tree_of(plain_text(program), method);
            ASSERT_TRUE(tree.contains("leaves")) << tree.dump();
            std::map<std::string, double> mixed;
            for (const Json& leaf : tree["leaves"]) {
                std::map<int, int> forced;
                // The path gives the forced outcomes by source line. Where a reset made no branch,
                // as on the density matrix, nothing forces it and the walk sums over both of its
                // outcomes.
                for (const Json& entry : leaf["path"]) forced[entry["line"].get<int>()] = entry["outcome"].get<int>();
                const std::map<std::string, double> given = plain_weights(program, forced);
                double weight = 0.0;
                for (const auto& [bits, w] : given) weight += w;
                EXPECT_NEAR(leaf["weight"].get<double>(), weight, 1e-9) << leaf.dump();
                std::map<std::string, double> stated;
                for (const Json& entry : leaf["final"]) stated[entry["bits"].get<std::string>()] = entry["p"].get<double>();
                // Compared before the lookups below, since stated[bits] inserts a zero for a
                // missing string. Two bits give at most four strings, well under the length where
                // the final list is cut.
                EXPECT_EQ(leaf["final_outcomes"].get<std::size_t>(), stated.size());
                for (const auto& [bits, w] : given) {
                    // Readings too unlikely to matter may be absent from the leaf, so they aren't
                    // required. For the rest, dividing by the path's weight turns the joint weight
                    // into the probability given the path.
                    if (w / weight < 1e-12) continue;
                    EXPECT_NEAR(stated[bits], w / weight, 1e-9) << bits << " in " << leaf.dump();
                    // Leaf weight times conditional probability is the joint probability again, so
                    // the sum over leaves must match the unforced walk.
                    mixed[bits] += leaf["weight"].get<double>() * stated[bits];
                }
                for (const auto& [bits, p] : stated) EXPECT_TRUE(given.contains(bits)) << bits << " in " << leaf.dump();
            }
            for (const auto& [bits, p] : truth) EXPECT_NEAR(mixed[bits], p, 1e-9) << bits;
        }
    }
    // A bit measured twice: one leaf, c[0] holding its last reading.
    const Json issue = tree_of("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nx q[1];\nc[0] = measure q[1];\n"
                               "c[0] = measure q[0];\nc[1] = measure q[0];\n");
    ASSERT_EQ(issue["leaves"].size(), 1u);
    EXPECT_EQ(issue["leaves"][0]["final"], Json::parse(R"([{"bits": "00", "p": 1.0}])"));
}

}  // namespace
}  // namespace vop::debug
