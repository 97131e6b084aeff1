// The mps and tensor_network methods through the built executable's worker mode, named and
// under the automatic choice.
#include <gtest/gtest.h>

#include <string>

#include "main/worker.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

Json worker_tensor_worker_run(const Json& request) { return test::worker_answer_of_request(request); }

// In a Bell pair the two bits agree in both the Z and the X basis, so both products are 1. Y0 Y1
// equals minus the product of those two, hence -1, while Z0 alone averages to 0.
TEST(WorkerTensor, MpsBellPair) {
    const Json a = worker_tensor_worker_run({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1];"},
                               {"method", "mps"},
                               {"observables", {"Z0 Z1", "X0 X1", "Y0 Y1", "Z0"}},
                               {"options", {{"max_bond", 256}}}});
    // The assertion ends the test here because `a` is const, and indexing a const Json by an
    // absent key is undefined.
    ASSERT_TRUE(a.contains("result")) << a.dump();
    EXPECT_EQ(a["result"]["method"], "mps");
    EXPECT_EQ(a["result"]["accuracy"]["max_bond"], 256);
    const double values[] = {1, 1, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a["result"]["expectations"][i]["value"].get<double>(), values[i], 1e-12);
}

TEST(WorkerTensor, TensorNetworkNamedAndUnderAuto) {
    const Json a = worker_tensor_worker_run({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; x q[0];"},
                               {"method", "tensor_network"},
                               {"amplitudes", {"01", "10"}}});
    ASSERT_TRUE(a.contains("result")) << a.dump();
    // Only q[0] is flipped, so "01" having amplitude 1 fixes the label order: the rightmost
    // character is qubit 0.
    EXPECT_NEAR(a["result"]["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(a["result"]["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
    EXPECT_GT(a["result"]["contraction_flops"].get<double>(), 0.0);
    // No method is named for this circuit. Its 40 qubits would take 2^40 amplitudes in a dense
    // vector, 16 TiB at 16 bytes each, while the request below asks for just one amplitude.
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[40] q;";
    for (int i = 0; i < 40; ++i) {
        qasm += " rx(0.3) q[" + std::to_string(i) + "];";
        if (i + 1 < 40) qasm += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    }
    const Json b = worker_tensor_worker_run({{"qasm", qasm}, {"amplitudes", {std::string(40, '0')}}});
    // Only the plan is checked from here on.
    ASSERT_TRUE(b.contains("plan")) << b.dump();
    EXPECT_EQ(b["plan"]["method"], "tensor_network");
    EXPECT_TRUE(b["plan"]["why"].get<std::string>().starts_with("tensor-network contraction of 1 amplitude(s) over 40 qubits"));
}

}  // namespace
}  // namespace vop::desktop
