// The method catalogue and the method descriptions.
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "catalog/run_method.hpp"

namespace {

using namespace vop::run;

// Gives the member names in the order they are stored. The lists compared below are not
// alphabetical, so these tests hold the order of the members as well as their presence.
std::vector<std::string> keys(const vop::Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// An unknown name gives an empty object, not an error. "auto" is a choice among methods and has no
// entry, and names are matched by case: "Exact" is unknown where "exact" is known.
TEST(MethodCatalog, EntriesAndUnknownNames) {
    for (const char* name : {"pulse", "auto", "", "Exact"}) {
        EXPECT_EQ(method_catalog_entry(name), vop::Json::object()) << name;
    }
    for (const char* name : {"cutrank", "cutrank_single", "density_matrix"}) {
        // A method without options leaves the member out altogether; it does not show an empty
        // one.
        EXPECT_EQ(keys(method_catalog_entry(name)), (std::vector<std::string>{"accuracy", "circuits", "answers"}));
    }
    EXPECT_EQ(keys(method_catalog_entry("mps")), (std::vector<std::string>{"accuracy", "circuits", "answers", "options"}));
    EXPECT_EQ(method_catalog_entry("pauli")["answers"], vop::Json::parse(R"(["expectations"])"));
    EXPECT_EQ(method_catalog_entry("tensor_network")["answers"], vop::Json::parse(R"(["amplitudes"])"));
    EXPECT_EQ(method_catalog_entry("stabilizer_rank")["answers"], vop::Json::parse(R"(["amplitudes", "expectations"])"));
    EXPECT_EQ(keys(method_catalog_entry("pauli")["options"]),
              (std::vector<std::string>{"threshold", "max_weight", "ladder", "max_terms"}));
    int hashes = 0;
    for (const CircuitMethod& m : circuit_methods()) {
        const auto answers = m.descriptor()["answers"];
        hashes += std::find(answers.begin(), answers.end(), "state_hash") != answers.end();
        // The descriptor reached through the list of methods and the entry looked up by name must
        // be the same.
        EXPECT_EQ(m.descriptor(), method_catalog_entry(m.name()));
    }
    // Exactly one method may offer a state hash.
    EXPECT_EQ(hashes, 1);
    // These lengths stand in for the full text, so any rewording that changes the length has to
    // update the number here.
    EXPECT_EQ(method_catalog_entry("exact")["circuits"].get<std::string>().size(), 57u);
    EXPECT_EQ(method_catalog_entry("stabilizer_rank")["circuits"].get<std::string>().size(), 184u);
}

// A description is the catalogue entry with "method" put first and the limits placed after
// "circuits". The single variants also say whether they are "available".
TEST(MethodDescriptions, MembersInOrder) {
    EXPECT_EQ(keys(method_description("mps", 0)),
              (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "answers", "options"}));
    const auto single = method_description("cutrank_single", 0);
    EXPECT_EQ(keys(single), (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "max_cut",
                                                      "available", "answers"}));
    EXPECT_EQ(single["max_qubits"], 4096);
    const auto sv_single = method_description("statevector_single", 0);
    EXPECT_EQ(keys(sv_single), (std::vector<std::string>{"method", "accuracy", "circuits", "max_qubits", "available",
                                                         "answers", "options"}));
    EXPECT_TRUE(sv_single["options"].contains("fusion"));
}

// The density matrix figure is half the statevector's, rounded down, as 4^n entries equal a
// statevector of 2n qubits: 25 gives 12 and 29 gives 14. The first two nonzero budgets differ by
// one byte and fix the edge where one qubit begins to fit. From 8 to 32 GiB each doubling adds a
// qubit, and even the largest budget stops at 32.
TEST(MethodDescriptions, BudgetFigures) {
    struct Case {
        std::uint64_t budget;
        int statevector;
        int density;
    } cases[] = {
        {0, 0, 0},
        {268435488, 0, 0},
        {268435489, 1, 0},
        {268435522, 2, 1},
        {1073741824, 25, 12},
        {8589934592, 28, 14},
        {17179869184, 29, 14},
        {34359738368, 30, 15},
        {71135395840, 32, 16},
        {~std::uint64_t{0}, 32, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_circuit_method("statevector")->describe(c.budget)["max_qubits"], c.statevector) << c.budget;
        // Trajectories run on a statevector and must report the same limit.
        EXPECT_EQ(find_circuit_method("trajectories")->describe(c.budget)["max_qubits"], c.statevector) << c.budget;
        EXPECT_EQ(find_circuit_method("density_matrix")->describe(c.budget)["max_qubits"], c.density) << c.budget;
        // The pauli method's limit does not depend on the memory budget.
        EXPECT_EQ(find_circuit_method("pauli")->describe(c.budget)["max_qubits"], 1024);
    }
}

}  // namespace
