/*
 * Drives whole compiles through `compile_program` and checks what comes back: the output program,
 * the JSON certificate, the per-pass stages and the exact refusal messages. Small helpers parse a
 * source, fill in the options and read the pass names out of a certificate. Where a test needs a
 * pass that misbehaves, it builds an `OwnRegistry`, which adds one scripted `TestPass` to the
 * built-ins, and names that pass in the list of extras so that it runs after the level's own
 * passes. The remaining tests pin the default pass table and the reading of a request's pass list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "job/compile_outcome.hpp"
#include "compile/program_text.hpp"
#include "pipeline/job.hpp"
#include "receipt/receipt.hpp"
#include "compile_support.hpp"
#include "test_pass.hpp"

namespace {

using vop::CompileBasis;
using vop::CompileOptions;
using vop::compile_program;
using vop::DecouplingSequence;
using vop::PassArgs;
using vop::PassBasis;
using vop::PassOutput;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::registry::Component;
using vop::testing::answering;
using vop::testing::TestPass;
using Json = nlohmann::ordered_json;
using vop::testing::member_names;

const auto& pipeline_job_builtin() { return vop::registry::builtin_registry().passes; }

// gtest's ASSERT macros need a function returning void, so a source that does not parse throws
// here instead, and the calling test fails with the parser's message.
vop::qasm::Program pipeline_job_read(const std::string& text) {
    auto program = vop::program_from_qasm(text);
    if (!program) throw std::logic_error(program.error());
    return std::move(program).value();
}

// The level is narrowed to eight bits, so a value above 255 would wrap. Fields not set here keep
// the defaults of `CompileOptions`.
CompileOptions pipeline_job_options(CompileBasis basis, unsigned level, double epsilon = 1e-6) {
    CompileOptions o;
    o.basis = basis;
    o.level = static_cast<std::uint8_t>(level);
    o.epsilon = epsilon;
    return o;
}

// Names come back in the order of the records. Indexing a const Json by a missing key is
// undefined, so the certificate must hold "passes", and each record "pass".
std::vector<std::string> pass_names(const Json& certificate) {
    std::vector<std::string> names;
    for (const Json& record : certificate["passes"]) names.push_back(record["pass"]);
    return names;
}


// A registry whose passes are the built-ins and this one, entered as the origin says.
struct OwnRegistry {
    // Declared before the registry, so it is set before the constructor's body uses it and
    // destroyed after the registry, whose component was registered with a raw pointer to it.
    std::shared_ptr<TestPass> pass;
    vop::registry::Registry registry;
    // A constructor has no result to return, so a refused registration throws and stops the test
    // before it can compile with the built-ins alone.
    OwnRegistry(std::shared_ptr<TestPass> p, vop::registry::ComponentOrigin origin)
        : pass(std::move(p)), registry(vop::registry::build_registry()) {
        vop::registry::ComponentObject object;
        object.kind = vop::registry::ComponentKind::Pass;
        object.pass = pass.get();
        const auto status = vop::registry::register_component(registry, object, origin, pass);
        if (!status) throw std::logic_error(status.error());
    }
};

// A pass the compile trusts (its own check stands) that answers these gates and distance.
OwnRegistry trusted(std::vector<Op> ops, double distance, const char* verdict = "approximate") {
    // The captured gates are copied into each answer, not moved, so the pass can run more than
    // once. `verdict` is captured as a bare pointer and has to outlive the registry; the callers
    // pass string literals.
    auto run = [ops = std::move(ops), distance, verdict](const PassArgs&) -> PassOutput {
        vop::PassResult out;
        out.ops = ops;
        out.check = Json{{"how", "the test says so"}, {"verdict", verdict}};
        out.distance = distance;
        return out;
    };
    // The BuiltIn origin is what makes the compile take the reported check and distance as given.
    // `SkippedAndRejectedPassesAddNothing` enters its pass as Registered instead, and there the
    // answer is judged.
    return OwnRegistry(std::make_shared<TestPass>("mine", PassBasis::Any, PassBasis::Any, std::nullopt, run),
                       vop::registry::ComponentOrigin::BuiltIn);
}

const std::string kPipelineJobBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

TEST(DefaultPasses, TheTableByBasisAndLevel) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(vop::default_passes(CompileBasis::Standard, 0), V{"lower"});
    // The parentheses around the vector are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would split the macro's arguments.
    EXPECT_EQ(vop::default_passes(CompileBasis::Standard, 1), (V{"simplify", "lower", "simplify", "phase_fold", "simplify"}));
    EXPECT_EQ(vop::default_passes(CompileBasis::CliffordT, 0), (V{"lower", "approximate"}));
    EXPECT_EQ(vop::default_passes(CompileBasis::CliffordT, 2).size(), 14u);
    // A level past the highest one is not an error: 7 gives the same list as 2.
    EXPECT_EQ(vop::default_passes(CompileBasis::Standard, 7), vop::default_passes(CompileBasis::Standard, 2));
}

TEST(CompileProgram, RefusalsOfTheSource) {
    // The x depends on a measured bit, so the measurement cannot be moved to the end, and the
    // compile refuses before any options matter.
    const auto dynamic = pipeline_job_read("OPENQASM 3.0; qubit[2] q; bit[1] c; h q[0]; c[0] = measure q[0]; if (c[0]) x q[1];");
    EXPECT_EQ(compile_program(pipeline_job_builtin(), dynamic, {}, {}).error(),
              "the program measures in the middle, resets after a gate or acts on what it measured; compiling takes "
              "programs whose measurements all come at the end");
    std::string many = "OPENQASM 3.0; qubit q;\n";
    // Builds a program exactly at the limit: 200000 gates compile, and the one x appended below
    // makes 200001 and is refused. Level 0 keeps the accepted compile to the single pass "lower".
    for (int i = 0; i < 200000; ++i) many += "x q;\n";
    const auto at_limit = pipeline_job_read(many);
    const auto standard0 = pipeline_job_options(CompileBasis::Standard, 0);
    EXPECT_TRUE(compile_program(pipeline_job_builtin(), at_limit, standard0, {}).ok());
    const auto over = pipeline_job_read(many + "x q;\n");
    EXPECT_EQ(compile_program(pipeline_job_builtin(), over, standard0, {}).error(), "200001 gates; a compile takes at most 200000");
}

TEST(CompileProgram, PassListsByLevelAndOptions) {
    const auto program = pipeline_job_read(kPipelineJobBell);
    auto s0 = compile_program(pipeline_job_builtin(), program, pipeline_job_options(CompileBasis::Standard, 0), {});
    ASSERT_TRUE(s0.ok()) << s0.error();
    EXPECT_EQ(pass_names(s0->document), std::vector<std::string>{"lower"});
    CompileOptions closing = pipeline_job_options(CompileBasis::CliffordT, 0);
    closing.twirl = 7;
    closing.dd = DecouplingSequence::Xx;
    const std::vector<std::string> extra{"simplify"};
    // Shows the order of the list: the level's own passes (lower, approximate), then the caller's
    // extras (simplify), then twirl and dd, which the options switch on and which close the list.
    auto c0 = compile_program(pipeline_job_builtin(), program, closing, extra);
    ASSERT_TRUE(c0.ok()) << c0.error();
    EXPECT_EQ(pass_names(c0->document), (std::vector<std::string>{"lower", "approximate", "simplify", "twirl", "dd"}));
    // One unknown name refuses the whole compile, even though the name before it is known.
    const std::vector<std::string> unknown{"simplify", "nope"};
    EXPECT_EQ(compile_program(pipeline_job_builtin(), program, closing, unknown).error(), "no pass nope here [J060]");
}

TEST(CompileProgram, ExactCompileCertificate) {
    const auto program = pipeline_job_read(kPipelineJobBell);
    auto out = compile_program(pipeline_job_builtin(), program, pipeline_job_options(CompileBasis::CliffordT, 1), {});
    ASSERT_TRUE(out.ok()) << out.error();
    const Json& c = out->document;
    // Comparing vectors pins the order of the members as well as their names, so moving a field in
    // the certificate fails here.
    EXPECT_EQ(member_names(c), (std::vector<std::string>{"format", "basis", "level", "source", "output", "epsilon",
                                                         "passes", "rotations", "whole", "verdict", "reading"}));
    EXPECT_EQ(c["format"], "vop.rodavar.compile/1");
    EXPECT_EQ(c["basis"], "clifford_t");
    EXPECT_EQ(c["level"], 1);
    // With no rotations there is nothing to divide by, so "each" reports the whole budget of 1e-6,
    // while the bound stays 0 because no pass spent anything.
    EXPECT_EQ(c["epsilon"], (Json{{"budget", 1e-6}, {"rotations", 0}, {"each", 1e-6}, {"bound", 0.0}}));
    EXPECT_EQ(c["whole"]["how"], "the dense unitaries of the whole program and the whole output");
    EXPECT_EQ(c["whole"]["verdict"], "exact");
    // The verdict is exact, yet the distance is computed from matrices of doubles, so rounding is
    // allowed for.
    EXPECT_LE(c["whole"]["distance"].get<double>(), 1e-12);
    EXPECT_EQ(c["rotations"], Json::array());
    EXPECT_EQ(c["reading"],
              "The output equals the program up to a global phase exactly, to the rounding of doubles at most. On any "
              "input, the output distribution is then within bound of the program's in total variation (so is every "
              "outcome's probability), and an observable's expectation within 2\u00b7bound\u00b7\u2016O\u2016. Hashes "
              "are BLAKE3 of the program as read (written out as OpenQASM 3) and of the output text.");
    EXPECT_EQ(c["source"]["qubits"], 2);
    EXPECT_EQ(c["output"]["hash"], vop::hex_digest(vop::blake3(out->qasm)));
    EXPECT_EQ(member_names(c["passes"][0]), (std::vector<std::string>{"pass", "before", "after", "check"}));
    // The passes work on gates only; the final measurements have to come out as they went in, or
    // the output would write its results to other bits.
    EXPECT_EQ(out->program.measurements, program.measurements);
    EXPECT_EQ(out->program.num_bits, 2u);
    // Stages were not asked for in the options, so none are kept.
    EXPECT_FALSE(out->program.steps);
    EXPECT_TRUE(out->stages.empty());
    const Json member = vop::write_compiled_member(*out);
    EXPECT_EQ(member_names(member), (std::vector<std::string>{"basis", "level", "epsilon", "distance", "verdict",
                                                              "source", "output", "certificate", "note"}));
    EXPECT_EQ(member["distance"], 0.0);
    EXPECT_EQ(member["epsilon"], 1e-6);
    // The digest is taken over the canonical JSON of the full certificate, so a change to any of
    // its fields changes this value too.
    EXPECT_EQ(member["certificate"], vop::hex_digest(vop::blake3(vop::canonical_json(c))));
    EXPECT_EQ(member["output"], c["output"]["counts"]);
}

TEST(CompileProgram, NineQubitsGetTheComposedCheck) {
    // Only q[8] and q[0] are acted on, yet the dense comparison is not used, so the number of
    // qubits touched is not what decides. No distance is reported, since none was measured on the
    // whole.
    auto out = compile_program(pipeline_job_builtin(), pipeline_job_read("OPENQASM 3.0; qubit[9] q; h q[8]; cx q[8], q[0];"),
                               pipeline_job_options(CompileBasis::Standard, 1), {});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->document["whole"],
              (Json{{"how", "the passes' own checks, composed: each acts where it acts, and distances add by the "
                            "triangle inequality"},
                    {"verdict", "composition"}}));
}

TEST(CompileProgram, ApproximationSpendsTheBudget) {
    auto out = compile_program(pipeline_job_builtin(), pipeline_job_read("OPENQASM 3.0; qubit q; rz(0.3) q; rx(0.2) q;"),
                               pipeline_job_options(CompileBasis::CliffordT, 0, 1e-3), {});
    ASSERT_TRUE(out.ok()) << out.error();
    const Json& c = out->document;
    const double bound = c["epsilon"]["bound"];
    EXPECT_GT(bound, 0.0);
    EXPECT_LE(bound, 1e-3);
    EXPECT_EQ(c["epsilon"]["rotations"], 2);
    // Lowering leaves one rotation for the rz and one for the rx, so each gets 1e-3 / 2 = 5e-4.
    EXPECT_EQ(c["epsilon"]["each"], 1e-3 / 2);
    EXPECT_EQ(c["rotations"].size(), 2u);
    EXPECT_EQ(c["verdict"], "approximate");
    EXPECT_EQ(c["whole"]["verdict"], "approximate");
    // The measured distance cannot exceed the sum of the passes' distances, by the triangle
    // inequality; the 1e-9 allows for rounding in the dense matrices.
    EXPECT_LE(c["whole"]["distance"].get<double>(), bound + 1e-9);
    const std::string reading = c["reading"];
    EXPECT_NE(reading.find("to within "), std::string::npos);
    EXPECT_NE(reading.find(" in the operator norm (the budget was 0.001)."), std::string::npos) << reading;
}

TEST(CompileProgram, TheBudgetHoldsTheBound) {
    const auto program = pipeline_job_read("OPENQASM 3.0; qubit q; rz(0.3) q;");
    // A trusted pass that spends more than ε; its distance is taken at its word.
    OwnRegistry r = trusted({Op{GateKind::Rz, {0}, {0.3}}}, 0.002);
    const std::vector<std::string> extra{"mine"};
    EXPECT_EQ(compile_program(r.registry.passes, program, pipeline_job_options(CompileBasis::Standard, 0, 0.001), extra).error(),
              "the passes' distances add to 0.002, more than the budget 0.001");
    EXPECT_EQ(compile_program(r.registry.passes, program, pipeline_job_options(CompileBasis::Standard, 0, 1e-6), extra).error(),
              "the passes' distances add to 0.002, more than the budget 1e-6");
    // A trusted pass whose output lies farther than it says.
    OwnRegistry liar = trusted({Op{GateKind::Rz, {0}, {0.5}}}, 0.0, "exact");
    const auto refused = compile_program(liar.registry.passes, program, pipeline_job_options(CompileBasis::Standard, 0), extra);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("the output is 0.0")) << refused.error();
    EXPECT_TRUE(refused.error().ends_with(" from the program, more than the passes' bound 0.0: refused")) << refused.error();
}

TEST(CompileProgram, CliffordTOutputOnly) {
    const auto program = pipeline_job_read("OPENQASM 3.0; qubit q; h q;");
    const std::vector<std::string> extra{"mine"};
    // The refusal goes by how a gate is written, not by its effect: id changes nothing and rz(π/2)
    // equals s up to a phase, yet both are refused like rz(0.3). "mine" runs after approximate, so
    // no later pass can turn them into words.
    for (const Op& left : {Op{GateKind::Rz, {0}, {0.3}}, Op{GateKind::Id, {0}, {}}, Op{GateKind::Rz, {0}, {std::numbers::pi / 2}}}) {
        OwnRegistry r = trusted({Op{GateKind::H, {0}, {}}, left}, 0.0, "proof");
        EXPECT_EQ(compile_program(r.registry.passes, program, pipeline_job_options(CompileBasis::CliffordT, 0), extra).error(),
                  "a gate off Clifford+T is left after the passes: refused");
    }
}

TEST(CompileProgram, SkippedAndRejectedPassesAddNothing) {
    // An x is about 2·sin((π − 0.2)/4) ≈ 1.34 from rx(0.2), well over the 0.5 given here.
    auto pass = std::make_shared<TestPass>("mine", PassBasis::Basis, PassBasis::Any, 0.5,
                                           answering({Op{GateKind::X, {0}, {}}}));
    OwnRegistry r(pass, vop::registry::ComponentOrigin::Registered);
    CompileOptions o = pipeline_job_options(CompileBasis::Standard, 0);
    o.stages = true;
    const std::vector<std::string> extra{"mine"};
    // Lowered to the basis, "mine" runs and is rejected: its x is far from the rx.
    auto out = compile_program(r.registry.passes, pipeline_job_read("OPENQASM 3.0; qubit q; rx(0.2) q;"), o, extra);
    ASSERT_TRUE(out.ok()) << out.error();
    const Json& record = out->document["passes"].back();
    EXPECT_EQ(record["pass"], "mine");
    EXPECT_EQ(record["check"]["verdict"], "rejected") << record.dump();
    EXPECT_EQ(record["before"], record["after"]);
    // Registration appends, so the last pass in the registry is "mine".
    EXPECT_EQ(record["component"], vop::registry::component_json(r.registry.passes.back()));
    EXPECT_EQ(record["component"]["certified"], false);
    EXPECT_EQ(out->document["epsilon"]["bound"], 0.0);
    ASSERT_EQ(out->stages.size(), 2u);
    EXPECT_EQ(out->stages[0].first, "lower");
    EXPECT_EQ(out->stages[1].first, "mine");
    // A rejected pass still gets a stage, but it holds the gates from before it ran: lower's text,
    // which is also the final output.
    EXPECT_EQ(out->stages[1].second, out->stages[0].second);
    EXPECT_EQ(out->stages[1].second, out->qasm);
    // Level 1 "standard" ends with the rx merged again, outside what "mine" takes: skipped.
    auto skipped = compile_program(r.registry.passes, pipeline_job_read("OPENQASM 3.0; qubit q; rx(0.2) q;"),
                                   pipeline_job_options(CompileBasis::Standard, 1), extra);
    ASSERT_TRUE(skipped.ok()) << skipped.error();
    const Json& last = skipped->document["passes"].back();
    EXPECT_EQ(last["check"]["verdict"], "skipped");
    EXPECT_EQ(last["before"], last["after"]);
    EXPECT_EQ(skipped->document["epsilon"]["bound"], 0.0);
}

TEST(ReadPassList, Cases) {
    const auto& passes = pipeline_job_builtin();
    // An empty `message` marks a row that must be read successfully into `names`; otherwise only
    // the error is compared.
    struct Row {
        Json value;
        std::vector<std::string> names;
        std::string message;
    } rows[] = {
        {nullptr, {}, ""},
        {Json::array(), {}, ""},
        {Json::array({"lower", "lower"}), {"lower", "lower"}, ""},
        {"lower", {}, "compile: \"passes\" is a list of the names of passes to run after the level's [J006]"},
        {Json::array({"lower", 3}), {}, "compile: \"passes\" is a list of the names of passes to run after the level's [J006]"},
        {Json::object(), {}, "compile: \"passes\" is a list of the names of passes to run after the level's [J006]"},
        {Json::array({"Lower"}), {},
         "compile: no pass Lower here; the passes here are lower, simplify, phase_fold, resynth_1q, resynth_2q, "
         "approximate, twirl, dd [J060]"},
    };
    for (const Row& row : rows) {
        // This local hides the helper function of the same name within the loop.
        auto pipeline_job_read = vop::read_pass_list(passes, &row.value);
        if (row.message.empty()) {
            ASSERT_TRUE(pipeline_job_read.ok()) << row.value.dump();
            EXPECT_EQ(*pipeline_job_read, row.names);
        } else {
            EXPECT_EQ(pipeline_job_read.error(), row.message) << row.value.dump();
        }
    }
    // A null pointer reads as an empty list, just as a JSON null does in the first row.
    EXPECT_TRUE(vop::read_pass_list(passes, nullptr)->empty());
    // Row 6 is the one asking for "Lower", so a row inserted above it would shift this index. With
    // no passes to list, the message has two spaces before its code.
    EXPECT_EQ(vop::read_pass_list({}, &rows[6].value).error(),
              "compile: no pass Lower here; the passes here are  [J060]");
}

}  // namespace
