// The reader's bounds on what a module makes it copy and write: arrays and registers shared
// between copies and copied a chunk at a time on a write, and the total of qubit references the
// written steps hold.
#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "formats/jeff/module_records.hpp"

namespace vop::jeff {
namespace {

using namespace test;

TEST(JeffBounds, SharedSlotsBehaveAsPlainCopies) {
    std::uint64_t rng = 5;
    std::vector<std::vector<int>> plain(4);
    std::vector<SharedSlots<int>> shared(4);
    for (int step = 0; step < 20000; ++step) {
        const auto r = splitmix64_next(rng);
        const std::size_t a = r % 4;
        const std::size_t b = (r >> 8) % 4;
        switch ((r >> 16) % 4) {
            case 0:
                plain[a] = plain[b];
                shared[a] = shared[b];
                break;
            case 1:
                if (plain[a].size() < 2000) {
                    plain[a].push_back(static_cast<int>(r >> 32));
                    shared[a].push_back(static_cast<int>(r >> 32));
                }
                break;
            default:
                if (!plain[a].empty()) {
                    const std::size_t i = (r >> 24) % plain[a].size();
                    plain[a][i] = step;
                    shared[a].set(i, step);
                }
        }
        for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(shared[k].to_vector(), plain[k]) << step;
    }
}

// main: a float array of 10 zeros, carried through a `for` of 10 iterations whose body takes it
// twice: element i of one copy is set to the counter, and rz turns qubit 0 by element 0 of the
// other copy and element i of the set one.
TEST(JeffBounds, ALoopThatTakesAnArrayTwiceGivesThePlainCopyingResult) {
    // main values: 0 qubit, 1 length, 2 array, 3 start, 4 stop, 5 step, 6 qubit out, 7 array out.
    // body values: 8 counter, 9 qubit, 10 array, 11 counter as float, 12 set array, 13 zero,
    // 14 element 0 of the old copy, 15 element i of the new, 16, 17 qubits.
    JeffRegion body = region({8, 9, 10}, {17, 12},
                             {op(int_op(33), {8}, {11}), op(float_array_op(4), {10, 8, 11}, {12}), op(int_op(3, 0), {}, {13}),
                              op(float_array_op(3), {10, 13}, {14}), op(float_array_op(3), {12, 8}, {15}),
                              op(well_known(8), {9, 14}, {16}), op(well_known(8), {16, 15}, {17})});
    std::vector<JeffType> types{qubit_t(), int_t(32), float_array_t(), int_t(32), int_t(32), int_t(32), qubit_t(),
                                float_array_t(), int_t(32), qubit_t(), float_array_t(), float_t(), float_array_t(),
                                int_t(32), float_t(), float_t(), qubit_t(), qubit_t()};
    auto module = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, 10), {}, {1}), op(float_array_op(2), {1}, {2}),
                                          op(int_op(3, 0), {}, {3}), op(int_op(3, 10), {}, {4}), op(int_op(3, 1), {}, {5}),
                                          op(for_op(std::move(body)), {3, 4, 5, 0, 2}, {6, 7}), op(qubit_op(1), {6}, {})}),
                          types);
    auto read = read_jeff_module(module);
    ASSERT_TRUE(read) << qasm::diagnostic_text(read.diagnostic());
    // The plain copying reference: element 0 of the array before each set, element i after.
    std::vector<double> plain(10, 0.0);
    std::string expected = "qubit[1] q;\n";
    for (int i = 0; i < 10; ++i) {
        const double before = plain[0];
        plain[static_cast<std::size_t>(i)] = i;
        expected += "rz(" + formats::imported_number_text(before) + ") q[0];\n";
        expected += "rz(" + formats::imported_number_text(plain[static_cast<std::size_t>(i)]) + ") q[0];\n";
    }
    EXPECT_EQ(read->text.substr(read->text.find("qubit[")), expected);
    ASSERT_EQ(read->notes.size(), 2u);
    EXPECT_EQ(read->notes[0].code, "Q715");
    EXPECT_EQ(read->notes[1].code, "Q709");
}

// A rotation exp(iθZ) on one qubit under 255 controls writes one rz of 256 qubits; inside a
// `for` it passes the total of qubit references the reader holds at its 262,145th step.
TEST(JeffBounds, WrittenQubitReferencesAreBounded) {
    const std::uint32_t n = 256;
    // main values: 0..255 qubits, 256 start, 257 stop, 258 step, 259..514 qubits out.
    // body values: 515 counter, 516..771 qubits, 772 angle, 773..1028 qubits.
    std::vector<JeffType> types(1029, qubit_t());
    for (std::uint32_t v : {256u, 257u, 258u, 515u}) types[v] = int_t(32);
    types[772] = float_t();
    std::vector<std::uint32_t> sources{515}, gate_inputs, gate_outputs, loop_inputs{256, 257, 258}, loop_outputs;
    for (std::uint32_t k = 0; k < n; ++k) {
        sources.push_back(516 + k);
        gate_inputs.push_back(516 + k);
        gate_outputs.push_back(773 + k);
        loop_inputs.push_back(k);
        loop_outputs.push_back(259 + k);
    }
    gate_inputs.push_back(772);
    JeffRegion body = region(sources, gate_outputs, {op(float_op(1, 0.5), {}, {772}), op(rotation({3}, 255), gate_inputs, gate_outputs)});
    std::vector<JeffOperation> ops;
    for (std::uint32_t k = 0; k < n; ++k) ops.push_back(op(qubit_op(0), {}, {k}));
    ops.push_back(op(int_op(3, 0), {}, {256}));
    ops.push_back(op(int_op(3, 300000), {}, {257}));
    ops.push_back(op(int_op(3, 1), {}, {258}));
    ops.push_back(op(for_op(std::move(body)), loop_inputs, loop_outputs));
    auto module = main_of(region({}, {}, std::move(ops)), types);
    EXPECT_EQ(body_text(module),
              "in function `main`, operation 1: the module writes more than the 67108864 qubit references the reader "
              "holds [Q210]");
}

}  // namespace
}  // namespace vop::jeff
