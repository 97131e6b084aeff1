// Evaluating classical expressions on reading: a gate parameter with constants, operators
// and a built-in function, an operator run, an element read in place from a large array,
// and a whole program of 100,000 such parameters.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qasm/elab.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;

// A context after `prelude`, and the expression written after it.
struct Prepared {
    std::string text;
    std::vector<Token> tokens;
    StatementList statements;
    ElabContext context;
    Expression expression;
};

// Prelude and expression are lexed as one text, so the offsets in both sets of tokens refer to the
// same string. Returns false as soon as lexing, parsing or elaboration fails.
bool prepare(Prepared& p, const std::string& prelude, const std::string& expression) {
    p.text = prelude + "\n" + expression;
    auto tokens = qasm_lex(p.text);
    if (!tokens) return false;
    p.tokens = std::move(*tokens);
    // Finds the first token that starts at or after the end of the prelude. For "int x = 3;", 10
    // characters long, the semicolon starts at 9 and stays with the prelude, while the expression
    // starts at 11, after the newline.
    std::size_t split = 0;
    while (split < p.tokens.size() && p.tokens[split].start < prelude.size()) ++split;
    const std::span<const Token> all(p.tokens);
    auto parsed = qasm_parse_program(p.text, all.first(split));
    if (!parsed) return false;
    p.statements = std::move(parsed->statements);
    // The scope has to exist before the prelude is elaborated, since its declarations need
    // somewhere to go.
    p.context.scopes.emplace_back();
    p.context.openqasm_version = QasmVersion::Three;
    p.context.text = p.text;
    // Running the prelude declares the names that the expression looks up later, such as a or x.
    for (const Statement& s : p.statements)
        if (!qasm_elab_statement(p.context, s)) return false;
    // The parser sees only the tokens from the split on, so its position 0 is the first token of
    // the expression.
    Parser parser{p.text, all.subspan(split), 0, 0, QasmVersion::Three};
    auto node = qasm_parse_binary(parser, 0);
    if (!node) return false;
    p.expression = std::move(node->expression);
    return true;
}

void run(benchmark::State& state, const std::string& prelude, const std::string& expression) {
    Prepared p;
    if (!prepare(p, prelude, expression)) {
        state.SkipWithError("the expression does not read");
        return;
    }
    for (auto _ : state) {
        // Each evaluation starts from the same count, whatever the prelude or the previous
        // iteration left there.
        p.context.statement_count = 0;
        auto result = qasm_eval_expr(p.context, p.expression);
        benchmark::DoNotOptimize(result);
    }
}

void BM_GateParameter(benchmark::State& state) { run(state, "const float a = 0.25;", "pi / 4 + 2 * a - sin(0.3)"); }
BENCHMARK(BM_GateParameter);

// With x = 3 this comes to 3 + 1 - 2 + 12 - 5 + 6 - 3 = 12.
void BM_OperatorRun(benchmark::State& state) { run(state, "int x = 3;", "x + 1 - 2 + x * 4 - 5 + 6 - x"); }
BENCHMARK(BM_OperatorRun);

void BM_ArrayElementInPlace(benchmark::State& state) {
    run(state, "array[int[32], 100000] a;", "a[99999]");
}
BENCHMARK(BM_ArrayElementInPlace);

void BM_ProgramOfParameters(benchmark::State& state) {
    std::string text = "OPENQASM 3.0;\nqubit[100] q;\nconst float a = 0.25;\n";
    char line[96];
    for (unsigned i = 0; i < 100000; ++i) {
        // Divisors run from 1 to 7 and sine arguments from 0.0 to 0.9, so the lines repeat only
        // after 700 calls. For i = 9 the line is rz(pi / 3 + 2 * a - sin(0.9)) q[9].
        std::snprintf(line, sizeof line, "rz(pi / %u + 2 * a - sin(0.%u)) q[%u];\n", 1 + i % 7, i % 10, i % 100);
        text += line;
    }
    for (auto _ : state) {
        auto program = qasm_front_end(text, {});
        if (!program) {
            state.SkipWithError(diagnostic_text(program.diagnostic()).c_str());
            break;
        }
        benchmark::DoNotOptimize(program);
    }
}
BENCHMARK(BM_ProgramOfParameters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
