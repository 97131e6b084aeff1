/*
 * Reads a pulse program from its text and builds the schedule by running each statement in order
 * as it is parsed. The statement readers share one PulseReader: `cal` blocks and `const`
 * declarations give it frames and values, `defcal`s add calibrations, and gate calls,
 * measurements, barriers and delays then play against its frame clocks and qubit clocks. Order
 * matters, since a statement sees just what earlier ones left there. The first failure stops the
 * run and no schedule is returned. Memory is counted against a budget along the way, with passing
 * room and kept room told apart.
 */
#include "pulse/reader/program.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/saturating.hpp"
#include "pulse/reader/execution.hpp"
#include "qasm/parse.hpp"

namespace vop::pulse {

namespace {

using qasm::Statement;
using qasm::StatementKind;

// The tokens of one stretch of the program's statements.
constexpr std::size_t kStretchTokens = std::size_t{1} << 12;
using K = CalKindOfValue;

const char* const generic_refusal =
    "a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, and gate "
    "calls, measurements, barriers and delays on physical qubits";

// The word is found by the kind's numeric value, so the table must stay in the order of the
// enumerators and grow with them.
std::string_view type_word(qasm::ClassicalTypeKind kind) {
    static constexpr std::string_view words[] = {"bit",  "int",      "uint",    "float",   "angle",
                                                 "bool", "duration", "stretch", "complex", "array"};
    return words[static_cast<std::size_t>(kind)];
}

// The `;`s outside braces, strings and comments, scanning for the few bytes that matter: a
// count of the top-level statements that end in `;`, about (a brace in the calibration
// grammar's own text may shift it), made before the program is read.
std::uint64_t top_level_semicolons(std::string_view text) {
    // Built once, on the first call; the inner loop below then costs one lookup for each byte that
    // does not matter.
    static const auto special = [] {
        std::array<bool, 256> table{};
        for (unsigned char c : std::string_view("{};/\"")) table[c] = true;
        return table;
    }();
    std::uint64_t count = 0;
    std::size_t depth = 0;
    const std::size_t n = text.size();
    // Each case leaves `i` on the last byte it dealt with, and this step moves past it.
    for (std::size_t i = 0; i < n; ++i) {
        while (i < n && !special[static_cast<unsigned char>(text[i])]) ++i;
        if (i == n) break;
        switch (text[i]) {
        case '{': ++depth; break;
        // A stray `}` leaves the depth at 0; an unsigned depth taken below that would wrap and
        // hide every later `;`.
        case '}': depth -= depth > 0; break;
        case ';': count += depth == 0; break;
        // An unclosed string gives npos, the largest value, so the minimum is `n` and the scan
        // ends.
        case '"': i = std::min(n, text.find('"', i + 1)); break;
        default:
            if (i + 1 < n && text[i + 1] == '/') {
                i = std::min(n, text.find('\n', i));
            } else if (i + 1 < n && text[i + 1] == '*') {
                const std::size_t close = text.find("*/", i + 2);
                i = close == std::string_view::npos ? n : close + 1;
            }
        }
    }
    return count;
}

QasmStatus read_cal_block(PulseReader& reader, const Statement& st, const Statement::Calibration& cal) {
    const std::string_view text = reader.text;
    const std::size_t start = st.span.start;
    const std::size_t end = start + cal.text.size();
    // The search starts after the three letters of `cal`. The bound test must come first in the
    // condition below, as it keeps `text[open]` inside the block.
    const std::size_t open = next_code_character(text, start + 3, end);
    if (open >= end || text[open] != '{' || end - open < 2 || text[end - 1] != '}') {
        return pulse_diagnostic(text, st.span, "Q004", "a `cal` block is `cal { … }`");
    }
    // A failure anywhere drops the whole schedule, so the block is noted before it is read.
    reader.schedule.calibration_texts.push_back(cal.text.str());
    reader.push_warning("Q453", st.span, "a `cal` block read as OpenPulse and run here");
    // Lists the frames that stand before the block runs, so with two of them it is {0, 1}. Frames
    // the block itself declares are not added here.
    std::vector<std::size_t> frames(reader.schedule.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = i;
    // Each piece runs as soon as it is read, so the block's statements are never all held.
    Bound bound;
    // One `bound` is passed by reference to each run, so what a piece leaves in it is there for
    // the next piece.
    const auto run_piece = [&](std::vector<CalStatement>&& body, std::size_t tokens) -> QasmStatus {
        // Counted without a keep_held, unlike in read_defcal, because the piece is let go once it
        // has run.
        if (auto held = reader.count_held(tokens * sizeof(Token), st.span); !held) return held;
        auto done = run_cal_statements(reader, body, bound, RunMode::CalBlock, frames);
        if (!done) return std::move(done).take_diagnostic();
        return {};
    };
    auto ran = read_calibration_pieces(text, st.span, open + 1, end - 1, run_piece);
    if (!ran) return ran;
    // Brings each qubit's clock up to its latest frame, so that gates after the block start after
    // its pulses. Two frames of `$0` at 100 and 160 give 160; a clock already at 200 stays there,
    // since clocks are not moved back.
    for (std::size_t f = 0; f < reader.schedule.frames.size(); ++f) {
        const std::uint32_t q = reader.schedule.ports[reader.schedule.frames[f].port].qubit;
        auto [it, inserted] = reader.qubit_clocks.emplace(q, reader.clocks[f].time);
        if (!inserted) it->second = std::max(it->second, reader.clocks[f].time);
    }
    return {};
}

// Reads a calibration without running it: head, fixed parameters and qubits are settled now, while
// the body is kept as statements for later calls. It joins `reader.calibrations` last, once it has
// passed the checks here.
QasmStatus read_defcal(PulseReader& reader, const Statement& st, const Statement::Calibration& cal) {
    const std::string_view text = reader.text;
    const std::size_t start = st.span.start;
    const std::size_t end = start + cal.text.size();
    // The head up to the body's brace is lexed whole; the body a piece at a time.
    const std::optional<std::size_t> brace = first_open_brace(text, start + 6, end);
    // Ending the head just past the brace makes `{` its last token, which the check on `open`
    // below relies on. With no brace the whole text is lexed, so that faults in the head are still
    // reported before the missing body.
    auto lexed = lex_calibration_text(text, st.span, start + 6, brace ? *brace + 1 : end);
    if (!lexed) return std::move(lexed).take_diagnostic();
    const std::vector<Token>& t = *lexed;
    const std::span<const Token> tokens(t);
    if (t.empty() || !is_name(t[0])) {
        return pulse_diagnostic(text, st.span, "Q004", "a `defcal` names the gate it calibrates: `defcal x $0 { … }`");
    }
    Calibration calibration;
    calibration.gate = std::string(t[0].text);
    std::size_t i = 1;
    if (t.size() > 1 && is_symbol(t[1], "(")) {
        auto close = matching_bracket(tokens);
        if (!close) return pulse_diagnostic(text, qasm::token_span(t[1]), "Q003", "a `(` that is not closed");
        static constexpr std::string_view types[] = {"int", "uint", "float", "angle", "bool", "duration", "complex"};
        // For `rx(angle theta) $0 {` the `)` is token 4, so the items are the 2 tokens from token
        // 2, and reading goes on at token 5, the qubit.
        for (std::span<const Token> item : split_top_level(tokens.subspan(2, *close - 2))) {
            if (item.empty()) return pulse_diagnostic(text, qasm::token_span(t[1]), "Q004", "expected a parameter");
            // A type word first and a name last make a parameter bound at each call; tokens
            // between them, such as the `[32]` of `angle[32] theta`, are not kept. Anything else,
            // a lone name included, is taken as a fixed value.
            if (item.size() > 1 && is_name(item.front()) &&
                std::find(std::begin(types), std::end(types), std::string_view(item.front().text)) != std::end(types) &&
                is_name(item.back())) {
                calibration.params.push_back({true, 0, std::string(item.back().text)});
                continue;
            }
            const Span item_span = tokens_span(item);
            auto e = read_calibration_expression(text, item, item_span);
            if (!e) return std::move(e).take_diagnostic();
            // Evaluated once, here, with nothing bound, so a constant used in it has to be
            // declared before the `defcal`.
            auto v = eval_cal_expr(reader, *e, Bound{});
            if (!v) return std::move(v).take_diagnostic();
            if (v->kind != K::Number) {
                return pulse_diagnostic(text, e->span, "Q455",
                                        "a calibration's fixed parameter is a number, not " + std::string(kind_word(*v)));
            }
            calibration.params.push_back({false, v->x, {}});
        }
        i = *close + 1;
    }
    std::optional<std::size_t> ended;
    for (; i < t.size(); ++i) {
        const Token& token = t[i];
        // Commas are passed over wherever they stand, so `$0, $1` and `$0 $1` read alike.
        if (is_symbol(token, ",")) continue;
        if (is_symbol(token, "{") || is_symbol(token, "->")) {
            ended = i;
            break;
        }
        if (is_name(token)) {
            auto q = physical_qubit_index(token.text);
            if (!q) {
                return pulse_diagnostic(text, qasm::token_span(token), "Q455",
                                        "a `defcal` over the qubit argument " + std::string(token.text) +
                                            ": the pulse reader takes calibrations of physical qubits ($0), each "
                                            "naming its own frames");
            }
            calibration.qubits.push_back(*q);
            continue;
        }
        return pulse_diagnostic(text, qasm::token_span(token), "Q004", "expected a physical qubit ($0) or `{`");
    }
    if (calibration.qubits.empty()) {
        return pulse_diagnostic(text, st.span, "Q004",
                                "the `defcal` of " + calibration.gate + " names no physical qubit ($0)");
    }
    // After a `->` the tokens up to the brace are stepped over and the return type is not kept. In
    // `measure $0 -> bit {`, `ended` is 2 and `open` is 4, the last of five tokens.
    std::optional<std::size_t> open;
    if (ended) {
        for (std::size_t j = *ended; j < t.size(); ++j) {
            if (is_symbol(t[j], "{")) {
                open = j;
                break;
            }
        }
    }
    if (!open || *open + 1 != t.size() || !brace || end - *brace < 2 || text[end - 1] != '}') {
        return pulse_diagnostic(text, st.span, "Q004", "a `defcal` has a body in braces");
    }
    // The body is kept: room for its statements is counted and made once, and each piece's
    // trees are counted as they are read.
    const std::uint64_t statements = count_calibration_statements(text, *brace + 1, end - 1);
    // Asked before the room is made, so a body too large for the budget is refused without
    // allocating. The product saturates, so a huge count cannot wrap round to a small one.
    if (auto held = reader.count_held(sat_mul(statements, sizeof(CalStatement)), st.span); !held) return held;
    std::vector<CalStatement> kept;
    kept.reserve(statements);
    reader.keep_held(statements * sizeof(CalStatement));
    const auto keep_piece = [&](std::vector<CalStatement>&& piece, std::size_t tokens) -> QasmStatus {
        // Tokens and trees are both counted while the piece is read, but just the trees are kept
        // on the count, since the tokens go with the piece.
        if (auto held = reader.count_held(tokens * (sizeof(Token) + kHeldPerToken), st.span); !held) return held;
        reader.keep_held(tokens * kHeldPerToken);
        kept.insert(kept.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
        return {};
    };
    auto read = read_calibration_pieces(text, st.span, *brace + 1, end - 1, keep_piece);
    if (!read) return read;
    for (const CalStatement& s : kept) {
        if (s.kind == CalKind::PortDecl || s.kind == CalKind::FrameDecl) {
            return pulse_diagnostic(text, s.span, "Q455",
                                    "a port or a frame made inside a `defcal`: declare ports and frames in a `cal` "
                                    "block, so every calibration plays on the same frames");
        }
    }
    // Gathers the names of the frames the body uses; they are not looked up here. This must come
    // before `kept` is moved into the calibration.
    for (const CalStatement& s : kept) {
        switch (s.kind) {
        case CalKind::ValueDecl:
        case CalKind::CallStmt:
        case CalKind::AssignStmt:
        case CalKind::ReturnStmt: frames_named_in(*s.value, calibration.frames); break;
        case CalKind::BitDecl:
            // `bit b;` carries no value, hence the test before it is read.
            if (s.value) frames_named_in(*s.value, calibration.frames);
            break;
        case CalKind::DelayStmt:
        case CalKind::BarrierStmt:
            for (const Expression& e : s.frames) {
                if (e.kind() != qasm::ExpressionKind::Name) continue;
                std::string name(std::get<Expression::Name>(e.payload).text.view());
                // Keeps each name once, in the order of first use, though a body may delay the
                // same frame many times.
                if (std::find(calibration.frames.begin(), calibration.frames.end(), name) == calibration.frames.end()) {
                    calibration.frames.push_back(std::move(name));
                }
            }
            break;
        default: break;
        }
    }
    calibration.body = std::move(kept);
    reader.schedule.calibration_texts.push_back(cal.text.str());
    reader.push_warning("Q453", st.span, "the `defcal` of " + calibration.gate + " read as OpenPulse; it runs at each call");
    reader.calibrations.push_back(std::move(calibration));
    return {};
}

QasmStatus read_grammar(PulseReader& reader, const Statement& st, const Statement::Calibration& cal) {
    const std::string_view whole = cal.text.view();
    std::string name;
    // The name is what stands between the first two quotes: quotes at 14 and 24 give 24 - 14 - 1 =
    // 9 characters. Without a second quote the rest of the text is taken, and the comparison below
    // refuses it.
    if (auto first = whole.find('"'); first != std::string_view::npos) {
        const auto second = whole.find('"', first + 1);
        name = std::string(whole.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                      : second - first - 1));
    }
    if (name != "openpulse") {
        return pulse_diagnostic(reader.text, st.span, "Q454",
                                "`defcalgrammar \"" + name +
                                    "\"`: the pulse reader reads the calibration grammar \"openpulse\" alone");
    }
    reader.schedule.grammar = "openpulse";
    reader.schedule.calibration_texts.push_back(cal.text.str());
    return {};
}

// Takes two forms: bits, which get places in the schedule and no value, and `const` values, which
// are evaluated now and kept by name for later expressions.
QasmStatus read_declaration(PulseReader& reader, const Statement& st, const Statement::ClassicalDeclaration& decl) {
    const std::string_view text = reader.text;
    const qasm::ClassicalType& type = *decl.type;
    const std::string name = decl.name.text.str();
    if (type.kind == qasm::ClassicalTypeKind::Bit) {
        if (decl.value || decl.qualifier != qasm::Qualifier::None) {
            return pulse_diagnostic(text, st.span, "Q460",
                                    "a pulse program's bits are written by its measurements: declare them without a "
                                    "value (`bit[2] c;`)");
        }
        std::uint64_t size = 1;
        if (type.designator) {
            auto v = eval_cal_expr(reader, *type.designator, Bound{});
            if (!v) return std::move(v).take_diagnostic();
            // NaN and infinity fail the truncation test, so the cast to an integer below is given
            // a whole number in range.
            const bool ok = v->kind == K::Number && v->x - std::trunc(v->x) == 0.0 && v->x >= 1.0 && v->x <= 64.0;
            if (!ok) {
                return pulse_diagnostic(text, type.designator->span, "Q460",
                                        "a bit register's size is a whole number from 1 to 64, not " +
                                            std::string(kind_word(*v)));
            }
            size = static_cast<std::uint64_t>(v->x);
        }
        if (name_taken(reader, name)) return pulse_diagnostic(text, decl.name.span, "Q101", name + " is declared twice");
        // Must be taken before the names are added. After `bit a;`, `bit[2] c;` gets first 1 and
        // adds `c[0]` and `c[1]`; pulse_measure adds the index to this to find the bit.
        const std::uint64_t first = reader.schedule.bits.size();
        if (type.designator) {
            for (std::uint64_t i = 0; i < size; ++i) reader.schedule.bits.push_back(name + "[" + std::to_string(i) + "]");
        } else {
            reader.schedule.bits.push_back(name);
        }
        reader.registers.push_back({name, first, size});
        return {};
    }
    if (decl.qualifier != qasm::Qualifier::Const || !decl.value) {
        return pulse_diagnostic(text, st.span, "Q460", generic_refusal);
    }
    auto v = eval_cal_expr(reader, *decl.value, Bound{});
    if (!v) return std::move(v).take_diagnostic();
    auto kept = check_declared_value(reader, type_word(type.kind), *v, st.span);
    if (!kept) return std::move(kept).take_diagnostic();
    // Declares the value check_declared_value returned, not the one first evaluated.
    return declare_cal_value(reader, name, *kept, decl.name.span);
}

QasmStatus read_gate_call(PulseReader& reader, const Statement& st, const Statement::GateCall& call) {
    const std::string_view text = reader.text;
    if (!call.modifiers().empty()) {
        const qasm::GateModifier& m = call.modifiers().front();
        return pulse_diagnostic(text, Span{m.line, m.column, m.start, m.end}, "Q460",
                                "a modifier on a gate in a pulse run: each gate plays its own calibration, so calibrate "
                                "the gate the modifier makes and call it");
    }
    if (call.designator()) {
        return pulse_diagnostic(text, call.designator()->span, "Q460",
                                "a gate's duration in a pulse run: the gate lasts as long as its calibration plays");
    }
    // A buffer held by the reader and refilled at each call, which spares an allocation per gate.
    // apply_calibration is given a view of it, so it must not be refilled while that call runs.
    std::vector<std::uint32_t>& qubits = reader.call_qubits;
    if (auto read = read_physical_qubits_into(text, call.operands, qubits); !read) return read;
    std::vector<double> values;
    for (const Expression& p : call.parameters) {
        auto v = eval_cal_expr(reader, p, Bound{});
        if (!v) return std::move(v).take_diagnostic();
        if (v->kind != K::Number) {
            return pulse_diagnostic(text, p.span, "Q460", "a gate's parameter is a number, not " + std::string(kind_word(*v)));
        }
        values.push_back(v->x);
    }
    // No measured bit is passed, which is what sets a gate call apart from pulse_measure's use of
    // the same function.
    return apply_calibration(reader, call.name.text.view(), qubits, std::move(values), std::nullopt, st.span);
}

QasmStatus read_barrier(PulseReader& reader, const Statement& st, const Statement::Barrier& barrier) {
    std::vector<std::uint32_t> qubits;
    if (!barrier.operands.empty()) {
        auto read = read_physical_qubits(reader.text, barrier.operands);
        if (!read) return std::move(read).take_diagnostic();
        qubits = std::move(*read);
    } else {
        // A bare `barrier;` covers the qubits that have a clock and those that have a port. Clocks
        // for 0 and 2 with ports on 0 and 1 give 0, 1, 2; the sort is needed because `unique`
        // drops just neighbouring repeats.
        for (const auto& [q, time] : reader.qubit_clocks) qubits.push_back(q);
        for (const PulsePort& p : reader.schedule.ports) qubits.push_back(p.qubit);
        std::sort(qubits.begin(), qubits.end());
        qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    }
    reader.align_qubits(qubits, st.span.line, true);
    return {};
}

QasmStatus read_delay(PulseReader& reader, const Statement& st, const Statement::Delay& delay) {
    auto d = eval_cal_expr(reader, delay.duration, Bound{});
    if (!d) return std::move(d).take_diagnostic();
    auto n = duration_to_samples(reader, *d, "the delay", delay.duration.span);
    if (!n) return std::move(n).take_diagnostic();
    auto qubits = read_physical_qubits(reader.text, delay.operands);
    if (!qubits) return std::move(qubits).take_diagnostic();
    // Alignment comes before any delay is recorded, so that the qubits wait from one common time
    // `t0`.
    const std::uint64_t t0 = reader.align_qubits(*qubits, st.span.line, false);
    for (std::size_t f : reader.frames_on_qubits(*qubits)) {
        PulseInstruction instruction;
        instruction.kind = InstructionKind::Delay;
        instruction.frame = f;
        instruction.length = *n;
        if (auto pushed = reader.push_instruction(instruction, st.span); !pushed) return pushed;
        if (auto moved = reader.advance_frame(f, *n, st.span); !moved) return moved;
    }
    // Saturates instead of wrapping, so an enormous delay still fails the limit below. Where the
    // qubits have no frames the loop above does nothing, and this is the test that bounds the
    // delay.
    const std::uint64_t t1 = *n > UINT64_MAX - t0 ? UINT64_MAX : t0 + *n;
    if (t1 > kMaxFrameTime) {
        return pulse_diagnostic(reader.text, st.span, "Q458",
                                "the schedule runs past " + std::to_string(kMaxFrameTime) + " samples");
    }
    // Also makes a clock for a qubit that had none, so the wait counts even without a frame. With
    // `t0` 160 and a delay of 40, each qubit named stands at 200.
    for (std::uint32_t q : *qubits) reader.qubit_clocks[q] = t1;
    return {};
}

QasmStatus read_statement(PulseReader& reader, const Statement& st) {
    const std::string_view text = reader.text;
    switch (st.kind()) {
    // These play nothing. A gate's definition is passed over because a call is played from its
    // calibration, not from the definition's body.
    case StatementKind::Header:
    case StatementKind::Include:
    case StatementKind::GateDefinition:
    case StatementKind::OpaqueDefinition: return {};
    case StatementKind::Pragma:
        reader.push_warning("Q013", st.span,
                            "`pragma " + std::get<Statement::Pragma>(st.payload).text.str() + "` is kept, not applied");
        return {};
    case StatementKind::Calibration: {
        const auto& cal = std::get<Statement::Calibration>(st.payload);
        switch (cal.kind) {
        case qasm::CalBlockKind::cal: return read_cal_block(reader, st, cal);
        case qasm::CalBlockKind::defcal: return read_defcal(reader, st, cal);
        case qasm::CalBlockKind::defcalgrammar: return read_grammar(reader, st, cal);
        }
        return {};
    }
    case StatementKind::QubitDeclaration:
        return pulse_diagnostic(text, st.span, "Q460",
                                "a pulse program names physical qubits ($0, $1, …), which its calibrations and ports "
                                "name; a declared qubit reaches no port");
    case StatementKind::ClassicalDeclaration:
        return read_declaration(reader, st, std::get<Statement::ClassicalDeclaration>(st.payload));
    case StatementKind::GateCall: return read_gate_call(reader, st, std::get<Statement::GateCall>(st.payload));
    case StatementKind::Measure: {
        const auto& m = std::get<Statement::Measure>(st.payload);
        // The target is passed as a pointer into the statement, null when the result is not
        // written anywhere.
        return pulse_measure(reader, m.operand, m.target ? &*m.target : nullptr, st.span);
    }
    case StatementKind::Assignment: {
        const auto& a = std::get<Statement::Assignment>(st.payload);
        // `c[0] = measure $0;` takes the same path as `measure $0 -> c[0];`. Other assignments are
        // refused, compound ones such as `|=` included.
        if (a.op.view() == "=" && a.value && a.value->kind() == qasm::ExpressionKind::Measure) {
            const auto& m = std::get<Expression::Measure>(a.value->payload);
            return pulse_measure(reader, *m.operand, &a.target, st.span);
        }
        return pulse_diagnostic(text, st.span, "Q460", generic_refusal);
    }
    case StatementKind::Reset:
        return pulse_diagnostic(text, st.span, "Q460",
                                "`reset` in a pulse run: the schedule starts from the ground state; calibrate a reset "
                                "as pulses if it needs one");
    case StatementKind::Barrier: return read_barrier(reader, st, std::get<Statement::Barrier>(st.payload));
    case StatementKind::Delay: return read_delay(reader, st, std::get<Statement::Delay>(st.payload));
    default: return pulse_diagnostic(text, st.span, "Q460", generic_refusal);
    }
}

}  // namespace

QasmResult<PulseSchedule> read_pulse_program(std::string_view text, const PulseReaderContext& context) {
    const double dt = context.dt_ns;
    // Negating `dt > 0.0` catches NaN along with zero and negative periods; `dt <= 0.0` would let
    // NaN through.
    if (!(dt > 0.0) || std::isinf(dt)) {
        return Diagnostic{"the sample period is " + number_text(dt) + " ns; it is a positive number of nanoseconds",
                          std::nullopt, "Q458"};
    }
    PulseReader reader;
    reader.text = text;
    reader.schedule.dt_ns = dt;
    reader.port_map = context.ports;
    reader.budget = context.memory_budget;
    // The program is read a stretch of statements at a time and each stretch run as it comes,
    // so its tokens and trees never stand whole and their room is reused. The calls are
    // counted first, about, by the top-level `;`s: room for them is made once.
    reader.calls_ahead = top_level_semicolons(text);
    const std::uint64_t calls = std::min<std::uint64_t>(reader.calls_ahead, kMaxGateCalls);
    // If the budget has no place for this room the read does not fail: the reserve is skipped and
    // the list grows as calls come.
    if (reader.count_held(reader.schedule.calls.bytes_for(calls), Span{})) reader.schedule.calls.reserve(calls);
    QasmStatus failed;
    // Returning false stops the front end; the reason is left in `failed`, as the callback itself
    // can say no more than stop or go on.
    const auto run_stretch = [&](qasm::QasmVersion, std::span<const Statement> statements) {
        // The stretch's tokens and statements are held while it runs.
        const std::uint64_t stretch = sat_add(sat_mul(statements.size(), sizeof(Statement) + 64),
                                              sat_mul(kStretchTokens, sizeof(Token)));
        reader.keep_held(stretch);
        for (const Statement& st : statements) {
            if (auto done = read_statement(reader, st); !done) {
                failed = std::move(done);
                return false;
            }
            if (reader.budget == UINT64_MAX) continue;  // nothing to count against
            // Adds no bytes of its own: it checks the total after the statement, which may have
            // lengthened the schedule.
            if (auto held = reader.count_held(0, st.span); !held) {
                failed = std::move(held);
                return false;
            }
        }
        // Must match the keep_held above, or the count would grow with each stretch. A failure
        // skips it, as the read ends there.
        reader.drop_held(stretch);
        return true;
    };
    auto read = qasm::qasm_read_stretches(text, run_stretch, kStretchTokens);
    // The whole text is lexed and parsed again, on failure alone. If the second statement is
    // refused by the reader and the ninth has a syntax error, the syntax error is the one
    // returned.
    if (!read || !failed) {
        // The front end's first diagnostic comes before the reader's wherever it stands, as a
        // read of the whole text gives it.
        auto tokens = qasm::qasm_lex(text);
        if (!tokens) return std::move(tokens).take_diagnostic();
        auto parsed = qasm::qasm_parse_program(text, *tokens);
        if (!parsed) return std::move(parsed).take_diagnostic();
        if (!read) return std::move(read).take_diagnostic();
        return std::move(failed).take_error();
    }
    // The latest frame clock, so frames at 300 and 450 give 450, and a program without frames
    // gives 0. Qubit clocks are left out, so a delay on a qubit with no frame does not lengthen
    // the schedule.
    std::uint64_t duration = 0;
    for (const FrameClock& c : reader.clocks) duration = std::max(duration, c.time);
    reader.schedule.duration = duration;
    // A member of a local is not moved on return by itself; without the move the whole schedule
    // would be copied.
    return std::move(reader.schedule);
}

}  // namespace vop::pulse
