// Golden digests of whole seeded job answers, through planning and the job dispatch: stabilizer
// counts of GHZ states and of a noisy random Clifford circuit, state-vector counts and amplitudes
// of random rotation circuits at every fusion width and on 1 and 16 threads, and the answer of a
// million-line Clifford program. The digest is of the result without its elapsed time.
#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "golden_support.hpp"
#include "planner/planner.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::run {
namespace {

// Plans within 4 GiB, runs, and digests what is left of the answer. A failure comes back as text
// opening with "plan: " or "run: ", which can equal no digest, so the failed comparison prints the
// reason itself.
std::string answer_digest(const Json& request) {
    auto plan = planner::plan_job_request(request, std::uint64_t{1} << 32);
    if (!plan) return "plan: " + plan.error();
    auto result = registry::run_job_request(request, *plan);
    if (!result) return "run: " + result.error();
    // The elapsed time differs from run to run and has to go before the digest is taken.
    result->erase("elapsed_ms");
    return vop_test::json_digest(*result);
}

using vop_test::stabilizer_request;

TEST(GoldenAnswers, StabilizerCounts) {
    EXPECT_EQ(answer_digest(stabilizer_request(vop_test::ghz_program(1000), 10000, false)),
              "89226baf5e78be5fdec6ddb5dfcccf5257cd3463adaa8d646648f45c279bb80b")
        << "GHZ-1000";
    EXPECT_EQ(answer_digest(stabilizer_request(vop_test::ghz_program(10000), 10000, false)),
              vop_test::golden_ghz_10000)
        << "GHZ-10000";
    // The last argument is true for this noisy request and false for the two GHZ ones.
    EXPECT_EQ(answer_digest(stabilizer_request(vop_test::random_clifford_program(1000, 10000, 20), 10000, true)),
              "a57268a4087d53d513768e3cac536c76e48fa75c2f72be12159b7b9d7814204e")
        << "noisy random Clifford, 1000 qubits";
}

// Eight amplitudes spread over the state: all zeros, all ones and six seeded strings.
Json amplitude_strings(std::uint32_t n) {
    Json out = Json::array({std::string(n, '0'), std::string(n, '1')});
    // Seeding with the size gives each size its own strings, the same on every run. Changing the
    // seed or the number of draws changes the request, and with it the digests below.
    std::uint64_t s = n;
    for (int i = 0; i < 6; ++i) {
        const std::uint64_t bits = splitmix64_next(s);
        std::string text;
        // Character q comes from bit q, so the lowest bit is the leftmost character: low bits 0001
        // begin the string with "1000". One 64-bit draw serves a whole string, so n must not
        // exceed 64; the sizes used here are 10, 16 and 20.
        for (std::uint32_t q = 0; q < n; ++q) text += ((bits >> q) & 1) != 0 ? '1' : '0';
        out.push_back(text);
    }
    return out;
}

// One expected digest for each pair of size and fusion width. The widths are not expected to agree
// with one another, so a change in how gates are fused can move some rows and leave others.
struct StatevectorCase {
    std::uint32_t qubits;
    std::uint32_t fusion;
    const char* digest;
};

TEST(GoldenAnswers, StatevectorCountsAndAmplitudes) {
    // Three sizes at five widths, each run on two thread counts, make 30 answers checked against
    // 15 digests.
    const StatevectorCase cases[] = {
        {10, 1, "fb0765af6bda910b8f742170f6f6c0498fe3862f988538e5cc3dd18af5a73890"},
        {10, 2, "59111ac31d8cc2f6769871e43dd7db0b2cfe217ded7e612258456691de9eb031"},
        {10, 3, "5c5d711298eb2e3d89a57de79f1eba4dbe5c4c867795d6321239d7a55f4308a0"},
        {10, 4, "081a1f98d88b907764267045317dbb14c540ba8376bc617d8277e38aa472eadb"},
        {10, 5, "612a533594afa3aa8ac4d01d32eec3b244a9aa02d7aafd2a8a3b9d492474b1e1"},
        {16, 1, "d8bd4fec98b44f266446339ab1eaee5e61e9a633cdcc49bd44a0425a39b3707d"},
        {16, 2, "e88891453b9abd8398740e1418059adc259816ed23d8f5a6cf759d9a21ca8c75"},
        {16, 3, "bf71c7cc8ce869a3f087e44a1cc15294ce36cb777310bcdd011c5ee66479ee8b"},
        {16, 4, "845b05958a35cff4f41f0457da5950e87825382632c7fff955b602585d864d10"},
        {16, 5, "b3d111966dd99c39c9c55a32b8df2ebf75939bbdd50ecb3a075ad5ea3400b11e"},
        {20, 1, "dc9d8e697ce8915d3b90f8ac12cba2aa7b2cea058ff2a453a20e7a0ebf11579a"},
        {20, 2, "f9665513dabac2d3bbb252fad2709de58c951e1615444c47a5a1d15d662451d9"},
        {20, 3, "76105cbca1551728ae4defe29f7a231f514850443c185f4dfab550c7ff115a74"},
        {20, 4, "64708a493a1532869fead01e68ee1eaa062efd90a0caf431e213c68aa91f3e82"},
        {20, 5, "e7d679b5e51c59af57dbde3e1441baaab67b39e6986ba79f6f8429b9ed04e0f1"},
    };
    for (const StatevectorCase& c : cases) {
        // The last argument of the program changes with the size, 36, 42 and 46 for 10, 16 and 20
        // qubits. All the fields here shape the answer, so altering one calls for new digests.
        const Json request = {{"qasm", vop_test::rotation_program(c.qubits, 15, 26 + c.qubits)},
                              {"shots", 1000},
                              {"seed", 5},
                              {"method", "statevector"},
                              {"amplitudes", amplitude_strings(c.qubits)},
                              {"options", {{"fusion", c.fusion}}}};
        // Both thread counts are held to the same digest, so splitting the work must not change a
        // single digit of the counts or amplitudes.
        for (std::uint64_t threads : {1, 16}) {
            // The override lives for one pass of the loop: it is in place while the answer is made
            // and destroyed before the next count is set.
            SvProcessorOverride cpus(threads);
            EXPECT_EQ(answer_digest(request), c.digest)
                << c.qubits << " qubits, fusion " << c.fusion << ", " << threads << " threads";
        }
    }
}

TEST(GoldenAnswers, MillionLineCliffordProgram) {
    // The request and its digest both come from the shared support code, so they have to be
    // changed together.
    EXPECT_EQ(answer_digest(vop_test::million_line_request()), vop_test::golden_million_lines);
}

}  // namespace
}  // namespace vop::run
