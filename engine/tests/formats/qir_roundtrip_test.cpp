// Every module the writer makes is held to LLVM's own assembler and verifier, reads back to an
// equivalent program, and reads the same after LLVM has rewritten it in its own spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "formats/convert/compare.hpp"
#include "formats/qir/read/read.hpp"
#include "formats/qir/write.hpp"
#include "llvm_tools.hpp"
#include "qasm/elab.hpp"
#include "test_support.hpp"

namespace vop::formats {
namespace {

// One written module with everything it came from: qasm is the source text, program the value
// handed to write_qir, and module the QIR text that came back. The equivalence test needs both
// source forms, and name, such as "program 1 adaptive", tells a failure message which source and
// profile are meant.
struct Written {
    std::string name;
    std::string qasm;
    Program program;
    std::string module;
};

// Every example program that reads, under each profile that holds it.
std::vector<Written> example_modules() {
    std::vector<Written> out;
    const auto folder = vop_test::vectors_path("openqasm-examples");
    // Without the example folder the list is empty rather than a failure, and the tests run on
    // small_programs alone.
    if (!folder) return out;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        if (entry.path().extension() == ".qasm") files.push_back(entry.path());
    }
    // directory_iterator gives its entries in an unspecified order; sorting keeps the order of the
    // modules, and so of any failures, stable between runs.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string text = vop_test::read_file(file);
        auto program = qasm::qasm_front_end(text, qasm::ProgramInputs{});
        // An example the front end refuses is passed over silently, unlike a small program, whose
        // failure to read is reported.
        if (!program) continue;
        for (QirProfile profile : {QirProfile::Base, QirProfile::Adaptive}) {
            auto lowered = program.value().lowered();
            if (!lowered) continue;
            auto written = write_qir(lowered.value(), profile);
            if (!written) continue;
            // The lowered program is kept beside the unlowered source text, because the lowered
            // one is what the module was written from.
            out.push_back({file.filename().string() + (profile == QirProfile::Base ? " base" : " adaptive"), text,
                           lowered.value(), written.value().text});
        }
    }
    return out;
}

// Together with the examples these must reach the whole set of names in
// EveryModuleNamesOnlyPublishedFunctions, so taking a gate out can fail that test: among these
// five programs only the last asks for a plain swap, since iswap and cswap are broken into other
// calls. The second and third branch on measured bits, which the base profile cannot hold.
constexpr std::string_view small_programs[] = {
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n",
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\n"
    "c[1] = measure q[1];\n",
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[3] c;\nh q;\nc[0] = measure q[0];\nc[1] = measure q[1];\n"
    "if (c == 2) { x q[2]; } else { z q[2]; }\nreset q[0];\nc[2] = measure q[2];\n",
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nu(0.1, 0.2, 0.3) q[0];\ncu(0.4, 0.5, 0.6, 0.7) q[0], q[1];\n"
    "ch q[1], q[2];\ncp(pi) q[0], q[2];\ncrx(0.3) q[2], q[0];\ncry(1.1) q[1], q[0];\niswap q[0], q[1];\n"
    "cswap q[0], q[1], q[2];\nccz q[0], q[1], q[2];\nrxx(0.2) q[0], q[1];\nryy(0.3) q[1], q[2];\nrzz(0.4) q[0], q[2];\n"
    "sx q[0];\nsxdg q[1];\ncy q[0], q[1];\np(-pi/4) q[2];\ntdg q[0];\nsdg q[1];\n",
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\ny q[0];\ncz q[0], q[1];\nswap q[0], q[1];\nrx(0.2) q[1];\n",
};

std::vector<Written> all_modules() {
    std::vector<Written> out = example_modules();
    int i = 0;
    for (std::string_view text : small_programs) {
        auto program = qasm::qasm_front_end(text, qasm::ProgramInputs{});
        EXPECT_TRUE(program) << text;
        if (!program) continue;
        for (QirProfile profile : {QirProfile::Base, QirProfile::Adaptive}) {
            auto written = write_qir(program.value(), profile);
            // A refused profile is skipped, not failed: program 1 branches on a measured bit, so
            // only its adaptive module joins the list.
            if (!written) continue;
            out.push_back({"program " + std::to_string(i) + (profile == QirProfile::Base ? " base" : " adaptive"),
                           std::string(text), program.value(), written.value().text});
        }
        ++i;
    }
    return out;
}

TEST(QirRoundTrip, EveryModuleAssemblesAndVerifies) {
    if (!vop_llvm::llvm_present()) GTEST_SKIP() << vop_llvm::llvm_absent;
    const auto modules = all_modules();
    // Keeps the loop below from passing on a nearly empty list, since refused profiles drop out of
    // it without a failure.
    EXPECT_GE(modules.size(), 6u);
    for (const Written& w : modules) {
        // The optional carries the complaint of the LLVM tools; no value means the module was
        // accepted.
        const auto problem = vop_llvm::assemble_and_verify(w.module);
        EXPECT_FALSE(problem) << w.name << ": " << problem.value_or("") << "\n" << w.module;
    }
}

// The intrinsics and runtime functions of the published QIR instruction set and profiles that
// the writer may name, and nothing else: no tool knows any other.
TEST(QirRoundTrip, EveryModuleNamesOnlyPublishedFunctions) {
    const std::set<std::string> published = {
        "__quantum__qis__x__body",    "__quantum__qis__y__body",     "__quantum__qis__z__body",
        "__quantum__qis__h__body",    "__quantum__qis__s__body",     "__quantum__qis__s__adj",
        "__quantum__qis__t__body",    "__quantum__qis__t__adj",      "__quantum__qis__rx__body",
        "__quantum__qis__ry__body",   "__quantum__qis__rz__body",    "__quantum__qis__cx__body",
        "__quantum__qis__cz__body",   "__quantum__qis__swap__body",  "__quantum__qis__rxx__body",
        "__quantum__qis__ryy__body",  "__quantum__qis__rzz__body",   "__quantum__qis__ccx__body",
        "__quantum__qis__mz__body",   "__quantum__qis__reset__body", "__quantum__rt__initialize",
        "__quantum__rt__read_result", "__quantum__rt__array_record_output",
        "__quantum__rt__result_record_output"};
    // An @ name matches only when an opening parenthesis follows at once, so calls and
    // declarations both count while a label constant such as @0 does not. A function that is
    // declared but not called is therefore still seen.
    const std::regex callee("@([A-Za-z_][A-Za-z0-9_.]*)\\(");
    std::set<std::string> seen;
    for (const Written& w : all_modules()) {
        for (auto it = std::sregex_iterator(w.module.begin(), w.module.end(), callee); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            if (name == "main") continue;
            EXPECT_EQ(published.count(name), 1u) << w.name << ": @" << name;
            seen.insert(name);
        }
    }
    // The programs above reach every name the writer has.
    EXPECT_EQ(seen, published);
}

// The path is module, read_qir, OpenQASM text, front end, then a comparison given both programs
// and both texts. No LLVM tool is needed, so this runs where the LLVM tests skip.
TEST(QirRoundTrip, EveryModuleReadsBackToAnEquivalentProgram) {
    const auto modules = all_modules();
    for (const Written& w : modules) {
        auto read = read_qir(w.module);
        ASSERT_TRUE(read) << w.name << ": " << qasm::diagnostic_text(read.diagnostic());
        auto back = qasm::qasm_front_end(read.value().text, qasm::ProgramInputs{});
        ASSERT_TRUE(back) << w.name << ": " << qasm::diagnostic_text(back.diagnostic()) << "\n" << read.value().text;
        const Json verdict = compare_converted(w.program, w.qasm, back.value(), read.value().text);
        EXPECT_EQ(verdict["verdict"], "equivalent") << w.name << ": " << verdict.dump() << "\n" << read.value().text;
        // The writer's text declares %Qubit and %Result although its operands are plain ptr, and
        // is recorded as true; LlvmsOwnSpellingReadsTheSame expects false once those names are
        // gone.
        EXPECT_EQ(read.value().record["typed_pointers"], true) << w.name;
    }
}

TEST(QirRoundTrip, LlvmsOwnSpellingReadsTheSame) {
    if (!vop_llvm::llvm_present()) GTEST_SKIP() << vop_llvm::llvm_absent;
    for (const Written& w : all_modules()) {
        const auto rewritten = vop_llvm::reassembled(w.module);
        ASSERT_TRUE(rewritten) << w.name;
        // Shows that the text really was respelled, as the writer's own modules declare this type.
        EXPECT_EQ(rewritten->find("%Qubit"), std::string::npos) << w.name;
        auto original = read_qir(w.module);
        auto again = read_qir(*rewritten);
        ASSERT_TRUE(original) << w.name;
        ASSERT_TRUE(again) << w.name << ": " << qasm::diagnostic_text(again.diagnostic()) << "\n" << *rewritten;
        // Stricter than equivalence: both spellings must read to the same OpenQASM text, character
        // for character.
        EXPECT_EQ(again.value().text, original.value().text) << w.name << "\n" << *rewritten;
        EXPECT_EQ(again.value().record["typed_pointers"], false) << w.name;
    }
}

}  // namespace
}  // namespace vop::formats
