// Seeded runs on targets answer the same bytes from one build to the next: each case's whole
// result (placement, native circuit, noise description, counts, probabilities and expectation
// values, every double in its shortest round-trip text) is pinned by its BLAKE3 digest. A change
// here means an answer moved, not only its speed.
#include <gtest/gtest.h>

#include "random_target.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "target_support.hpp"
#include "targets/document.hpp"
#include "targets/target_run.hpp"

namespace vop::targets {
namespace {

using Json = nlohmann::ordered_json;

// Four qubits through every kind of step the compiler lowers: rotations by dyadic angles,
// controlled gates between far qubits, a swap and a Toffoli.
const std::string kMixed = test::program(4,
                                         "h q[0];\nt q[1];\nrx(pi/4) q[2];\ncx q[0], q[3];\nrz(3*pi/8) q[3];\n"
                                         "cz q[1], q[2];\nswap q[0], q[2];\nccx q[0], q[1], q[3];\nsdg q[3];\n"
                                         "cx q[3], q[1];\nc = measure q;\n",
                                         4);

// The same steps with two of the four qubits read, out of order: outcomes of the state that
// differ only on the unread qubits share a text.
const std::string kPartial = test::program(4,
                                           "h q[0];\nt q[1];\nrx(pi/4) q[2];\ncx q[0], q[3];\nrz(3*pi/8) q[3];\n"
                                           "cz q[1], q[2];\nswap q[0], q[2];\nccx q[0], q[1], q[3];\nsdg q[3];\n"
                                           "cx q[3], q[1];\nc[0] = measure q[2];\nc[1] = measure q[0];\n",
                                           2);

std::string ghz(std::uint32_t n) {
    std::string body = "h q[0];\n";
    for (std::uint32_t i = 0; i + 1 < n; ++i) body += "cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];\n";
    return test::program(n, body + "c = measure q;\n", n);
}

std::string answer_digest(const Json& target, const std::string& method, const std::string& qasm, std::uint64_t shots) {
    Json request = {{"qasm", qasm}, {"shots", shots}, {"seed", 38}, {"target", target}};
    request["observables"] = Json::array({"Z0 Z1", "0.5 X0 X2"});
    auto result = run_target_job(request, run::new_plan(method, "test", std::uint64_t{1} << 30, 1, 0));
    const std::string text = result ? result->dump() : "refused: " + result.error();
    return hex_digest(blake3(text));
}

TEST(TargetRunPinned, SeededAnswersKeepTheirBytes) {
    struct Case {
        Json target;
        const char* method;
        std::string qasm;
        std::uint64_t shots;
        const char* digest;
    };
    const Case cases[] = {
        {"synthetic-heavy-hex-27", "density_matrix", ghz(6), 500,
         "ec979d8558acae4e0bae0e355b13dfd1a736ac2c69e0303f29570e6b270fdcf4"},
        {"synthetic-heavy-hex-27", "trajectories", ghz(6), 300,
         "77694630e18963507e99279e0a187e6b0d8e19a76f8e55808393471dd8caaf4a"},
        {"synthetic-heavy-hex-27", "density_matrix", kMixed, 400,
         "fb4e8f54cf82faab18cc82623ae9722a055b2a37a480d5f29512a35245bf39af"},
        {"synthetic-line-5", "density_matrix", kMixed, 400,
         "b354221e5088f8f710b6b25f5eb5a4c168fe3c7f4372154f2bb4d58e9155c2c0"},
        {"synthetic-line-5", "trajectories", kMixed, 200,
         "367b37a8dee50387b39f1021e63bf1b9ebb61c7c2b1696ff1511e219577ffa57"},
        {"synthetic-ring-8", "density_matrix", kMixed, 400,
         "cc09ece0422efdc45fe9157eaa4c1b4900f8339991ca9a5b895db9e9f8c913f3"},
        {"synthetic-all-5", "density_matrix", kMixed, 400,
         "ea69382b1d6018d1c9c5dde3cc648768ef1b86b1419423d398d97279dd3c2e3a"},
        {"synthetic-all-5", "trajectories", ghz(5), 200,
         "52e4caa81cbf7f7d94d361de7168df65b1edb41a148ed6c2ffcd580e584e0eb0"},
        // The random targets hold T2 at 2·T1 where they drew more; the run clamped it there
        // before, so only the target document inside each answer changed with them.
        {target_to_json(testing::random_target(3)), "density_matrix", kMixed, 300,
         "5d0f2fe7bb55e5e0cfac5218e73b2ea6226ae2e3b54545af8a27f033ff25de88"},
        {target_to_json(testing::random_target(11)), "trajectories", kMixed, 300,
         "1816c11fef6d03a17b45f538e2c2a03a8c160d01253fac8737d924343dba568a"},
        // Computational resonators: 2, 16 and 32 moves.
        {target_to_json(testing::random_target(4)), "density_matrix", kMixed, 300,
         "ef0299826050400561038dece69788242ceb06bbb802f919cf176c99e09a904b"},
        {target_to_json(testing::random_target(25)), "trajectories", kMixed, 300,
         "7755f9ce150596094b1bf737c01c4bec23e8c2eb71391d45b7365b9930d32a56"},
        {target_to_json(testing::random_target(37)), "density_matrix", kMixed, 300,
         "159e044a34c28cab1d12f2bb5a50ace543afeb667b4faac7c52180c4bf3d05c2"},
        // The speed bench's own runs: GHZ at 8 and 10 qubits exactly, 12 by trajectories.
        {"synthetic-heavy-hex-27", "density_matrix", ghz(8), 1000,
         "5032e2c40833f3b5c9fa6ae3df454378554a571d0faa735fe2dc0cee7e033090"},
        {"synthetic-heavy-hex-27", "density_matrix", ghz(10), 1000,
         "4ecdf7ad6b90a1c5bfa7e173c48c477bdd98b4265e632990d255ecf568b49b3a"},
        {"synthetic-heavy-hex-27", "trajectories", ghz(12), 1000,
         "970ac19e163a4f89f7028f7f7a26437585b4e44638c21a3f42f340b2947df447"},
        {"synthetic-line-5", "density_matrix", kPartial, 700,
         "1b5b38eb5b03a4bce2fcb01ca46cbb71549a369dbb86a94278b848a050a68d2a"},
        {"synthetic-heavy-hex-27", "density_matrix", kPartial, 700,
         "3526376886bae50c8d20bb96a9e55b184a109fbe4c0208e1f4f4caf42c96eece"},
        {"synthetic-heavy-hex-27", "trajectories", kPartial, 300,
         "d731c9d6540c0dcbe573d9ea9b0468521942245b7962a266368839116b34b54b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer_digest(c.target, c.method, c.qasm, c.shots), c.digest)
            << (c.target.is_string() ? c.target.get<std::string>() : c.target["name"].get<std::string>()) << " "
            << c.method;
    }
}

}  // namespace
}  // namespace vop::targets
