/*
 * Checks the sealed document of a finished provider job: its member order, accuracy class, counts,
 * and the distances between the counts and the exact distribution. A test checks a program through
 * the planner, wraps hand-made counts in an outcome, adds plain statements and passes all three to
 * write_job_result. Counts are indexed by classical bit; counts by qubit must first go through
 * counts_over_program_bits. The last test compares the distances for random circuits with two
 * reference calculations made here.
 */
#include "jobs/result.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>

#include "core/splitmix.hpp"
#include "sim/exact/bitexact.hpp"

namespace vop::qpu {
namespace {

// A refused program fails the test with the reason and the source text. An empty request is then
// returned, so the caller can go on without reading a missing value.
planner::ProviderRequest checked_request(const std::string& qasm, std::uint64_t shots) {
    auto checked = planner::check_provider_request(Json{{"qasm", qasm}, {"shots", shots}}, std::string("lab"));
    EXPECT_TRUE(checked) << (checked ? "" : checked.error()) << "\n" << qasm;
    return checked ? checked.value() : planner::ProviderRequest{};
}

// Fills in the least an outcome needs, with empty objects for compiled, cost and energy. The two
// overloads below end here after turning dense counts into sparse ones.
ProviderOutcome outcome_of(SparseCounts counts, const std::string& provenance = "simulator") {
    ProviderOutcome o;
    o.counts = std::move(counts);
    o.provider = Json{{"name", "lab"}, {"provenance", provenance}};
    o.compiled = Json::object();
    o.job = Json{{"id", "job-1"}, {"polls", 1}};
    o.cost = Json::object();
    o.energy = Json::object();
    return o;
}

// In the dense form the position is the outcome: {0, 0, 100, 0} means 100 shots of outcome 2,
// written 10.
ProviderOutcome outcome_of(const std::vector<std::uint64_t>& dense, const std::string& provenance = "simulator") {
    return outcome_of(sparse_counts(dense), provenance);
}

// Lets a test pass a braced list of counts directly. An initializer_list parameter matches such a
// list better than a conversion to either vector type, so the call is not ambiguous.
ProviderOutcome outcome_of(std::initializer_list<std::uint64_t> dense, const std::string& provenance = "simulator") {
    return outcome_of(std::vector<std::uint64_t>(dense), provenance);
}

// The defaults claim exact counts taken from shots; a test that needs an approximate simulator
// passes true.
ProviderStatements plain_statements(bool approximate = false) {
    ProviderStatements s;
    s.execution = Json{{"stated_by", "nobody"}};
    s.approximate = approximate;
    s.counts_source = CountsSource::Shots;
    return s;
}

// Both bits agree in each shot, so the ideal is one half for 00 and one half for 11, and the
// outcomes 01 and 10 are impossible.
const std::string kBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

TEST(JobResult, MembersInOrderAndBellDistances) {
    auto doc = write_job_result(checked_request(kBell, 100), outcome_of({50, 0, 0, 50}), plain_statements());
    ASSERT_TRUE(doc) << doc.error();
    std::vector<std::string> names;
    // The keys are read by iterating the document, so this pins the order in which they are
    // written and not just their presence.
    for (auto it = doc->begin(); it != doc->end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, (std::vector<std::string>{"method", "qubits", "gates", "accuracy", "shots", "provider", "calibration",
                                               "compiled", "job", "ideal", "cost", "energy", "counts_source", "execution",
                                               "counts", "distinct_outcomes", "omitted_shots", "engine", "schema"}));
    EXPECT_EQ((*doc)["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ((*doc)["counts_source"], "shots");
    EXPECT_EQ((*doc)["calibration"], nullptr);
    const Json& ideal = (*doc)["ideal"];
    EXPECT_EQ(ideal["computed"], true);
    EXPECT_EQ(ideal["ideal_outcomes"], 2);
    EXPECT_NEAR(ideal["total_variation_distance"].get<double>(), 0.0, 1e-15);
    EXPECT_NEAR(ideal["hellinger_fidelity"].get<double>(), 1.0, 1e-15);
    // For each outcome the expected deviation is sqrt(2p(1 - p) / (pi * shots)), and half the sum
    // over outcomes is the distance. With two outcomes at p = 0.5 and 100 shots this is about
    // 0.0399.
    const double expected = 0.5 * 2 * std::sqrt(2 * 0.5 * 0.5 / (100 * 3.141592653589793));
    EXPECT_NEAR(ideal["sampling_tvd_expected"].get<double>(), expected, 1e-15);
    // Only the length of the note is pinned, so rewording it without changing its size goes
    // unnoticed here.
    EXPECT_EQ(std::string(ideal["note"]).size(), 389u);
    EXPECT_EQ((*doc)["counts"].dump(), R"({"00":50,"11":50})");
    EXPECT_EQ((*doc)["distinct_outcomes"], 2);
    EXPECT_EQ((*doc)["omitted_shots"], 0);
}

TEST(JobResult, AccuracyByProvenance) {
    struct Case {
        const char* provenance;
        bool approximate;
        const char* failure;  // empty: a document with this class
        const char* cls;
        std::size_t note_size;
    };
    // A simulator or an emulator may carry a name after a colon, but silicon may not. The
    // approximate flag lengthens the note by 144 characters and is refused for silicon.
    const Case cases[] = {
        {"silicon", false, "", "measured", 354},
        {"simulator", false, "", "simulated", 274},
        {"emulator", false, "", "simulated", 274},
        {"simulator:qiskit-aer", false, "", "simulated", 274},
        {"emulator:h1", true, "", "simulated", 274 + 144},
        {"silicon:fake", false, "the provider's provenance silicon:fake is not silicon, a simulator or an emulator", "", 0},
        {"annealer", false, "the provider's provenance annealer is not silicon, a simulator or an emulator", "", 0},
        {"silicon", true, "a processor's counts are not approximate; a simulator's may be", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provenance);
        auto doc = write_job_result(checked_request(kBell, 2), outcome_of({1, 0, 0, 1}, c.provenance),
                                    plain_statements(c.approximate));
        if (*c.failure) {
            ASSERT_FALSE(doc);
            EXPECT_EQ(doc.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(doc) << doc.error();
        const Json& acc = (*doc)["accuracy"];
        EXPECT_EQ(acc["class"], c.cls);
        EXPECT_EQ(std::string(acc["note"]).size(), c.note_size);
        if (c.approximate) {
            // A match at position 0 pins the member order: class first, then approximate, then the
            // note.
            EXPECT_EQ(acc.dump().find(R"({"class":"simulated","approximate":true,"note":)"), 0u);
            EXPECT_TRUE(std::string(acc["note"]).ends_with("by more than the shots alone"));
        } else {
            EXPECT_FALSE(acc.contains("approximate"));
        }
    }
    // With no provenance member the message has an empty name, which leaves two spaces in a row in
    // the expected text.
    ProviderOutcome bare = outcome_of({1, 0, 0, 1});
    bare.provider = Json{{"name", "lab"}};
    auto doc = write_job_result(checked_request(kBell, 2), std::move(bare), plain_statements());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), "the provider's provenance  is not silicon, a simulator or an emulator");
}

TEST(JobResult, CountsOfTheWrongFormAreRefused) {
    struct Case {
        SparseCounts counts;
        const char* message;
    };
    // The first case sums to the right 100 shots, so it is refused for its outcome alone: 4 is 100
    // in binary and needs a third bit. The others use valid outcomes and miss the total by one, or
    // have no counts at all.
    const Case cases[] = {
        {{{0, 50}, {4, 50}}, "the provider's counts hold outcome 100, past the program's 2 classical bits"},
        {{{0, 50}, {3, 49}},
         "the provider's counts sum to 99 over 2 outcomes, and the job asked for 100 shots: they are not its counts"},
        {{{0, 50}, {3, 51}},
         "the provider's counts sum to 101 over 2 outcomes, and the job asked for 100 shots: they are not its counts"},
        {{}, "the provider's counts sum to 0 over 0 outcomes, and the job asked for 100 shots: they are not its counts"},
    };
    for (const auto& c : cases) {
        auto doc = write_job_result(checked_request(kBell, 100), outcome_of(c.counts), plain_statements());
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error(), c.message);
    }
}

// A wide register read by two measurements: the counts stay as large as what occurred, whatever
// the width, up to the 64 bits an outcome index holds; past it the program is refused.
TEST(JobResult, WideRegistersStaySparse) {
    for (unsigned width : {29u, 30u, 31u, 64u}) {
        SCOPED_TRACE(width);
        const std::string last = std::to_string(width - 1);
        const auto request = checked_request("OPENQASM 3.0; qubit[2] q; bit[" + std::to_string(width) +
                                                 "] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; c[" + last +
                                                 "] = measure q[1];",
                                             100);
        // Over two qubits, index 3 means that both read 1. Qubit 0 goes to bit 0 and qubit 1 to
        // the highest bit, so those 40 shots move to high | 1, and the 60 shots of index 0 stay at
        // 0.
        const SparseCounts by_bits = counts_over_program_bits({60, 0, 0, 40}, request.program).value();
        const std::uint64_t high = std::uint64_t{1} << (width - 1);
        EXPECT_EQ(by_bits, (SparseCounts{{0, 60}, {high | 1, 40}}));
        EXPECT_LE(by_bits.capacity(), 4u);  // never a table over the register
        auto doc = write_job_result(request, outcome_of(by_bits), plain_statements());
        ASSERT_TRUE(doc) << doc.error();
        // Outcome strings put the highest bit first. For width 29 this is a 1, then 27 zeros, then
        // a 1.
        const std::string ones = "1" + std::string(width - 2, '0') + "1";
        EXPECT_EQ((*doc)["counts"][ones], 40);
        EXPECT_EQ((*doc)["counts"][std::string(width, '0')], 60);
        // The ideal is one half each and the shots give 0.6 and 0.4, so the distance is 0.5 * (0.1
        // + 0.1) = 0.1.
        EXPECT_NEAR((*doc)["ideal"]["total_variation_distance"].get<double>(), 0.1, 1e-12);
    }
    // Two qubits have four outcomes, so a dense list of two entries cannot belong to this program.
    EXPECT_EQ(counts_over_program_bits({60, 40}, checked_request(kBell, 100).program).error(),
              "the provider's counts are 2 outcomes, for 2 qubits: they are not this program's counts");
    // The planner's check accepts 65 bits, so the bound is enforced later. A caller can ask
    // classical_bits_past_bound beforehand, and write_job_result refuses with the very same
    // sentence.
    const auto past = checked_request("OPENQASM 3.0; qubit[2] q; bit[65] c; c[64] = measure q[1];", 10);
    EXPECT_EQ(classical_bits_past_bound(past.program),
              "the program has 65 classical bits, and a provider job is sealed over at most 64: declare and measure into at "
              "most 64 bits");
    auto doc = write_job_result(past, outcome_of(SparseCounts{{0, 10}}), plain_statements());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), *classical_bits_past_bound(past.program));
    EXPECT_FALSE(classical_bits_past_bound(checked_request(kBell, 1).program));
}

// Counts come indexed by classical bits, and the exact distribution over qubits is mapped to
// the same strings by the measurements.
TEST(JobResult, CountsByBitNotByQubit) {
    // Qubit 1 reads 1 and is stored in bit 0, so the outcome is index 1 of a one-bit register. An
    // index by qubit would have been 2, which does not fit that register.
    auto fewer = write_job_result(
        checked_request("OPENQASM 3.0; qubit[2] q; bit[1] c; x q[1]; c[0] = measure q[1];", 100), outcome_of({0, 100}),
        plain_statements());
    ASSERT_TRUE(fewer) << fewer.error();
    EXPECT_EQ((*fewer)["counts"].dump(), R"({"1":100})");
    EXPECT_EQ((*fewer)["ideal"]["total_variation_distance"], 0.0);
    EXPECT_EQ((*fewer)["ideal"]["ideal_outcomes"], 1);

    // Qubit 0 is 1 and goes to bit 1, while qubit 1 is 0 and goes to bit 0. The outcome is
    // therefore 10, index 2, the reverse of the qubit order.
    auto swapped = write_job_result(
        checked_request("OPENQASM 3.0; qubit[2] q; bit[2] c; x q[0]; c[1] = measure q[0]; c[0] = measure q[1];", 100),
        outcome_of({0, 0, 100, 0}), plain_statements());
    ASSERT_TRUE(swapped) << swapped.error();
    EXPECT_EQ((*swapped)["counts"].dump(), R"({"10":100})");
    EXPECT_EQ((*swapped)["ideal"]["total_variation_distance"], 0.0);
    EXPECT_EQ((*swapped)["ideal"]["hellinger_fidelity"], 1.0);
    // A sure outcome has p(1 - p) = 0, so there is no sampling spread, and the value is compared
    // without a tolerance.
    EXPECT_EQ((*swapped)["ideal"]["sampling_tvd_expected"], 0.0);
}

TEST(JobResult, AnOutcomeTheIdealLacksCountsInFull) {
    // |11> is impossible: its 25 shots are all distance.
    auto doc = write_job_result(checked_request("OPENQASM 3.0; qubit[2] q; bit[2] c; x q[0]; c = measure q;", 100),
                                outcome_of({0, 75, 0, 25}), plain_statements());
    ASSERT_TRUE(doc) << doc.error();
    // The ideal is 01 with certainty and 75 of 100 shots match it. The distance is 0.5 * (0.25 +
    // 0.25) = 0.25, and the fidelity is the square of sqrt(0.75 * 1), which is 0.75.
    EXPECT_DOUBLE_EQ((*doc)["ideal"]["total_variation_distance"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ((*doc)["ideal"]["hellinger_fidelity"].get<double>(), 0.75);
    EXPECT_EQ((*doc)["ideal"]["ideal_outcomes"], 1);
}

// A bit measured twice holds its last measurement; a qubit measured into two bits at the end is
// a final measurement. Counts by qubit from the provider, against a state vector written here.
TEST(JobResult, ABitWrittenTwiceReadsItsLastMeasurement) {
    const struct {
        const char* qasm;
        std::vector<std::uint64_t> by_qubit;  // index bit q is qubit q
        const char* counts;
        double tvd;
    } cases[] = {
        // x on qubit 0: the state |q1 q0> = |01>; c[0] is written last by qubit 1, which reads 0.
        {"OPENQASM 3.0; qubit[2] q; bit[1] c; x q[0]; c[0] = measure q[0]; c[0] = measure q[1];", {0, 100, 0, 0},
         R"({"0":100})", 0.0},
        // h on qubit 0: half |0>, half |1>, each copied into both bits; 40 and 60 shots are 0.1 off.
        {"OPENQASM 3.0; qubit[1] q; bit[2] c; h q[0]; measure q[0] -> c[0]; measure q[0] -> c[1];", {40, 60},
         R"({"11":60,"00":40})", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qasm);
        const auto request = checked_request(c.qasm, 100);
        EXPECT_FALSE(request.program.steps.has_value());
        // In the first case the 100 shots are at index 1, with qubit 0 at 1 and qubit 1 at 0. Bit
        // 0 takes the value of qubit 1, so they all become outcome 0.
        const SparseCounts by_bits = counts_over_program_bits(c.by_qubit, request.program).value();
        auto doc = write_job_result(request, outcome_of(by_bits), plain_statements());
        ASSERT_TRUE(doc) << doc.error();
        // Larger counts come first in the document, which is why 11 with 60 shots stands before 00
        // with 40.
        EXPECT_EQ((*doc)["counts"].dump(), c.counts);
        EXPECT_NEAR((*doc)["ideal"]["total_variation_distance"].get<double>(), c.tvd, 1e-15);
        EXPECT_EQ((*doc)["ideal"]["ideal_outcomes"], c.tvd == 0.0 ? 1 : 2);
    }
}

TEST(JobResult, IdealUpToTwentyTwoQubits) {
    // These are the two sides of the limit. At 23 qubits the document is still written, and only
    // the ideal part is replaced by the reason it was not computed.
    for (std::uint32_t n : {22u, 23u}) {
        std::string qasm = "OPENQASM 3.0; qubit[" + std::to_string(n) + "] q; bit[1] c; x q[0]; c[0] = measure q[0];";
        auto doc = write_job_result(checked_request(qasm, 10), outcome_of({0, 10}), plain_statements());
        ASSERT_TRUE(doc) << doc.error();
        if (n == 22) {
            EXPECT_EQ((*doc)["ideal"]["computed"], true);
            EXPECT_EQ((*doc)["ideal"]["total_variation_distance"], 0.0);
        } else {
            EXPECT_EQ((*doc)["ideal"].dump(),
                      R"({"computed":false,"why":"23 qubits; the exact distribution is set beside a result of at most 22"})");
        }
    }
}

TEST(JobResult, AtMost65536CountsKept) {
    // 17 qubits in superposition, 16 of them read; the counts are set by hand.
    std::string qasm = "OPENQASM 3.0; qubit[17] q; bit[17] c;";
    for (int q = 0; q < 17; ++q) qasm += " h q[" + std::to_string(q) + "];";
    qasm += " c = measure q;";
    // That is 131073 shots, and both blocks below must sum to it: 65535 * 2 + 3 in the first,
    // 65536 * 2 + 1 in the second.
    const auto request_all = checked_request(qasm, 65536 * 2 + 1);
    // The table has 131072 entries, and the loop gives 2 shots to each outcome in the lower half,
    // which is exactly as many outcomes as the document keeps.
    std::vector<std::uint64_t> counts(std::size_t{1} << 17, 0);
    for (std::size_t i = 0; i < 65536; ++i) counts[i] = 2;
    {
        std::vector<std::uint64_t> c = counts;
        // The number of distinct outcomes is right at the limit, so nothing is left out. The extra
        // shot gives the all-zero outcome the largest count and so the first place.
        c[0] = 3;
        auto doc = write_job_result(request_all, outcome_of(c), plain_statements());
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ((*doc)["counts"].size(), 65536u);
        EXPECT_EQ((*doc)["distinct_outcomes"], 65536);
        EXPECT_EQ((*doc)["omitted_shots"], 0);
        EXPECT_EQ((*doc)["counts"].begin().key(), std::string(17, '0'));
    }
    {
        // Two more outcomes of count 1 than fit, minus one shot elsewhere: 65,537 distinct.
        std::vector<std::uint64_t> c = counts;
        c[65536] = 1;  // "1" then sixteen "0"s: the last in byte order among the ones
        auto doc = write_job_result(request_all, outcome_of(c), plain_statements());
        ASSERT_TRUE(doc) << doc.error();
        // One outcome has to go, and it is the one with the smallest count. The distinct number is
        // taken before the cut, and omitted_shots holds the single shot that was dropped.
        EXPECT_EQ((*doc)["counts"].size(), 65536u);
        EXPECT_EQ((*doc)["distinct_outcomes"], 65537);
        EXPECT_EQ((*doc)["omitted_shots"], 1);
        EXPECT_FALSE((*doc)["counts"].contains("1" + std::string(16, '0')));
    }
}

// ---- against a plain double state vector ----

using Amp = std::complex<double>;

// Each circuit starts from its own seed number, so a failing circuit comes out the same on the
// next run. The order of the draws matters: an added or removed draw changes everything after it.
struct JobResultRng {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(state); }
};

// For cx the first qubit is the control and the second the target.
struct TestGate {
    std::string name;
    std::vector<int> qubits;
};

// Applies one gate in place to a state where bit q of the index is qubit q. It is written apart
// from the library's simulator so that the two can be compared. A name it does not know leaves the
// state as it was.
void plain_apply(std::vector<Amp>& psi, const TestGate& g) {
    const double r = 1 / std::sqrt(2.0);
    const Amp i1(0, 1), t(r, r);
    // The four entries are the matrix row by row: the first two make the new amplitude for qubit
    // value 0, the last two the one for 1.
    auto one = [&](std::array<Amp, 4> u, int q) {
        const std::size_t bit = std::size_t{1} << q;
        // Only indexes with the qubit at 0 are visited, so each pair is handled once. With 2
        // qubits and q = 1 the pairs are (0, 2) and (1, 3).
        for (std::size_t k = 0; k < psi.size(); ++k)
            if (!(k & bit)) {
                // Both old amplitudes are copied first, because the second line still needs the
                // value that the first one overwrites.
                Amp a = psi[k], b = psi[k | bit];
                psi[k] = u[0] * a + u[1] * b;
                psi[k | bit] = u[2] * a + u[3] * b;
            }
    };
    if (g.name == "h") one({r, r, r, -r}, g.qubits[0]);
    if (g.name == "x") one({0, 1, 1, 0}, g.qubits[0]);
    if (g.name == "y") one({0, -i1, i1, 0}, g.qubits[0]);
    if (g.name == "z") one({1, 0, 0, -1}, g.qubits[0]);
    if (g.name == "s") one({1, 0, 0, i1}, g.qubits[0]);
    if (g.name == "sdg") one({1, 0, 0, -i1}, g.qubits[0]);
    if (g.name == "t") one({1, 0, 0, t}, g.qubits[0]);
    if (g.name == "tdg") one({1, 0, 0, std::conj(t)}, g.qubits[0]);
    if (g.name == "cx" || g.name == "cz" || g.name == "swap") {
        const std::size_t a = std::size_t{1} << g.qubits[0], b = std::size_t{1} << g.qubits[1];
        for (std::size_t k = 0; k < psi.size(); ++k) {
            // The condition holds for one index of each pair, so a swap is not undone later in the
            // loop. With control bit 1 and target bit 2, index 1 swaps with 3, and index 3 is then
            // skipped.
            if (g.name == "cx" && (k & a) && !(k & b)) std::swap(psi[k], psi[k | b]);
            if (g.name == "cz" && (k & a) && (k & b)) psi[k] = -psi[k];
            // Exchanges the amplitudes where the two qubits differ: with bits 1 and 2, index 1
            // trades with (1 & ~1) | 2 = 2.
            if (g.name == "swap" && (k & a) && !(k & b)) std::swap(psi[k], psi[(k & ~a) | b]);
        }
    }
}

TEST(JobResult, IdealDistancesMatchAPlainStateVector) {
    const char* one_qubit[] = {"h", "x", "y", "z", "s", "sdg", "t", "tdg"};
    const char* two_qubit[] = {"cx", "cz", "swap"};
    double worst[2] = {0, 0};
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        JobResultRng rng{seed};
        // There are 1 to 12 qubits, and 1 to n + 2 bits, so the register can be narrower or wider
        // than the qubits.
        const int n = 1 + static_cast<int>(rng.next() % 12);
        const int m = 1 + static_cast<int>(rng.next() % (n + 2));
        std::vector<TestGate> gates;
        const int count = static_cast<int>(rng.next() % (4 * n + 8));
        for (int k = 0; k < count; ++k) {
            if (n > 1 && rng.next() % 3 == 0) {
                int a = static_cast<int>(rng.next() % n), b = static_cast<int>(rng.next() % (n - 1));
                // b is drawn from n - 1 values and moved up past a, so the two qubits differ. With
                // n = 4 and a = 1, the draws 0, 1, 2 become 0, 2, 3.
                if (b >= a) ++b;
                gates.push_back({two_qubit[rng.next() % 3], {a, b}});
            } else {
                gates.push_back({one_qubit[rng.next() % 8], {static_cast<int>(rng.next() % n)}});
            }
        }
        // Some bits written by none, some twice, some qubits into two bits, in a shuffled order:
        // each bit holds its last measurement.
        std::vector<std::pair<int, int>> kept;
        for (int b = 0; b < m; ++b)
            if (b < n && rng.next() % 5 != 0) kept.push_back({static_cast<int>((b * 7 + seed) % n), b});
        // In half of the draws on average one more measurement is added. It may hit a bit or a
        // qubit that is already used, which gives the repeated cases.
        if (rng.next() % 2 == 0) kept.push_back({static_cast<int>(rng.next() % n), static_cast<int>(rng.next() % m)});
        // A swap shuffle from the end. It comes before the source text is written, since the order
        // of the statements decides which measurement of a bit is the last.
        for (std::size_t k = kept.size(); k > 1; --k) std::swap(kept[k - 1], kept[rng.next() % k]);

        std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; bit[" +
                           std::to_string(m) + "] c;";
        for (const auto& g : gates) {
            qasm += " " + g.name + " q[" + std::to_string(g.qubits[0]) + "]";
            if (g.qubits.size() > 1) qasm += ", q[" + std::to_string(g.qubits[1]) + "]";
            qasm += ";";
        }
        for (auto [q, b] : kept) qasm += " c[" + std::to_string(b) + "] = measure q[" + std::to_string(q) + "];";
        // A program with no measurement gets one. The same pair goes into kept, so the expected
        // distribution below follows the source text.
        if (kept.empty()) qasm += " c[0] = measure q[0];", kept.push_back({0, 0});

        const std::uint64_t shots = 1 + rng.next() % 5000;
        std::vector<std::uint64_t> counts(std::size_t{1} << m, 0);
        // The shots are spread at random without regard to the circuit, so the distances are
        // usually well away from zero. They sum to shots by construction, as the document
        // requires.
        for (std::uint64_t s = 0; s < shots; ++s) ++counts[rng.next() % counts.size()];
        const auto request = checked_request(qasm, shots);
        auto doc = write_job_result(request, outcome_of(counts), plain_statements());
        ASSERT_TRUE(doc) << doc.error() << "\n" << qasm;
        const Json& ideal = (*doc)["ideal"];
        ASSERT_EQ(ideal["computed"], true) << qasm;
        SCOPED_TRACE(qasm);

        // The same distribution twice in doubles: from a plain state vector, and from the
        // bit-exact amplitudes themselves.
        std::vector<Amp> psi(std::size_t{1} << n, 0.0);
        psi[0] = 1;
        for (const auto& g : gates) plain_apply(psi, g);
        // std::get throws if the simulator returned anything but a state, so a refusal cannot be
        // compared by mistake.
        auto exact = std::get<ExactState>(exact_statevector(request.dyadic));
        // Weights exactly, in 128 bits, as the document defines them.
        std::vector<unsigned __int128> weight(psi.size());
        unsigned __int128 whole = 0;
        for (std::size_t i = 0; i < psi.size(); ++i) {
            // The squares and their sum stay in integers, so no rounding enters before the
            // division by whole. That division also brings the probabilities to a sum of 1 when
            // the integer amplitudes are not exactly normalised.
            const __int128 re = exact.amplitudes[i].re, im = exact.amplitudes[i].im;
            weight[i] = static_cast<unsigned __int128>(re * re + im * im);
            whole += weight[i];
        }
        // Walking kept in program order overwrites earlier entries, so each bit ends with the
        // qubit measured into it last.
        std::map<int, int> last;
        for (auto [q, b] : kept) last[b] = q;
        std::vector<double> p_plain(counts.size(), 0.0), p_exact(counts.size(), 0.0);
        for (std::size_t i = 0; i < psi.size(); ++i) {
            // Builds the outcome that basis state i gives. If bit 1 is read from qubit 0, state 1
            // becomes outcome 2; a bit without a measurement stays 0. States that give the same
            // outcome add their probabilities.
            std::size_t bits = 0;
            for (auto [b, q] : last)
                if ((i >> q) & 1u) bits |= std::size_t{1} << b;
            p_plain[bits] += std::norm(psi[i]);
            const double pe = static_cast<double>(weight[i]) / static_cast<double>(whole);
            // For the exact reference the cutoff is applied to each basis state before summing,
            // and the loop below applies it again to the outcome sums. The plain reference has
            // only the later cutoff.
            if (pe > 1e-12) p_exact[bits] += pe;
        }
        // Both references go through the same formulas, and the pointer tells which one is in use
        // and so which tolerance applies.
        for (const auto* p : {&p_exact, &p_plain}) {
            const bool from_exact = p == &p_exact;
            double tvd = 0, fid = 0, samp = 0;
            for (std::size_t j = 0; j < p->size(); ++j) {
                // q is the observed share of outcome j and pj its ideal probability. An outcome
                // seen but not possible adds all of q to the distance and nothing to the fidelity.
                const double q = static_cast<double>(counts[j]) / static_cast<double>(shots);
                const double pj = (*p)[j] > 1e-12 ? (*p)[j] : 0.0;
                tvd += std::fabs(q - pj);
                fid += std::sqrt(q * pj);
                // A sure outcome that rounding leaves a hair off 1 has no sampling spread.
                const double rest = !from_exact && std::fabs(1 - pj) < 1e-13 ? 0.0 : std::max(0.0, 1 - pj);
                if (pj > 0) samp += std::sqrt(2 * pj * rest / (static_cast<double>(shots) * 3.141592653589793));
            }
            // The sum of absolute differences counts each misplaced shot twice, hence the half.
            // The fidelity is the square of the summed roots, so it is squared only once the sum
            // is complete.
            tvd *= 0.5, fid *= fid, samp *= 0.5;
            // The bit-exact amplitudes carry 30 fractional bits: against a double state vector
            // the distances agree to their rounding, not to the last bit.
            const double bound = from_exact ? 1e-12 : 1e-8;
            EXPECT_NEAR(ideal["total_variation_distance"].get<double>(), tvd, bound) << from_exact;
            EXPECT_NEAR(ideal["hellinger_fidelity"].get<double>(), fid, bound) << from_exact;
            EXPECT_NEAR(ideal["sampling_tvd_expected"].get<double>(), samp, bound) << from_exact;
            // Slot 0 keeps the largest difference from the exact reference and slot 1 that from
            // the plain one, over all seeds and all three figures.
            double& w = worst[from_exact ? 0 : 1];
            w = std::max({w, std::fabs(ideal["total_variation_distance"].get<double>() - tvd),
                          std::fabs(ideal["hellinger_fidelity"].get<double>() - fid),
                          std::fabs(ideal["sampling_tvd_expected"].get<double>() - samp)});
        }
    }
    char figures[96];
    // The two worst differences go into the test report as a property; no check depends on them.
    std::snprintf(figures, sizeof figures, "%.3g from the exact amplitudes, %.3g from a double state", worst[0], worst[1]);
    RecordProperty("worst_difference", figures);
}

}  // namespace
}  // namespace vop::qpu
