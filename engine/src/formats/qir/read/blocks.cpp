// The entry point's blocks: terminators, the branch graph with its loop and return checks, the
// meeting block of every branch (immediate post-dominators, one pass in finishing order), and
// the walk along every path that writes a conditional branch on measured results as one `if`.
#include <algorithm>

#include "formats/qir/read/instruction.hpp"
#include "formats/qir/read/module.hpp"
#include "formats/qir/read/values.hpp"

namespace vop::formats::qir {

namespace {

// These limits bound the work and memory of `Walk`. Blocks shared by several paths can be walked
// once per path, so a short module may unfold into a very large program.
constexpr std::uint32_t max_nesting = 64;
constexpr std::uint64_t max_instructions_run = 4194304;
constexpr std::uint64_t max_blocks_visited = 1048576;
constexpr std::uint64_t max_statements = 1048576;
constexpr std::uint64_t max_state_copied = 67108864;

// The last line of a block. `condition` is set for CondBr alone and is a view into the entry's
// text, so the entry must outlive the graph.
struct Terminator {
    enum class Kind : std::uint8_t { Ret, Br, CondBr } kind = Kind::Ret;
    std::string_view condition;
    std::uint32_t line = 0;
};

// Indexed by block position. The exit is a made-up node after the last block, the successor of
// every `ret`, so paths that return in different blocks still have a place to meet.
struct Graph {
    std::vector<Terminator> terminators;
    std::vector<std::vector<std::uint32_t>> successors;  // the exit is the block count
    std::vector<std::uint32_t> post_dominator;           // per block and the exit
    // Distance from the exit along the post-dominator chain; the exit itself is 0.
    std::vector<std::uint32_t> depth;
};

Diagnostic q700(std::uint32_t line, std::string message) { return coded_diagnostic("Q700", line, std::move(message)); }

// Runs the block graph symbolically. The counters belong to the whole walk, not to one arm, so
// nested calls of `walk` add to the same totals.
struct Walk {
    QirReaderState& reader;
    const QirFunction& entry;
    const Graph& graph;
    std::uint32_t exit = 0;
    std::uint64_t blocks_visited = 0;
    std::uint64_t instructions_run = 0;
    std::uint64_t state_copied = 0;

    // A line number for messages; the exit or an empty block falls back to the line of the
    // `define`.
    std::uint32_t first_line(std::uint32_t block) const {
        if (block >= entry.blocks.size() || entry.blocks[block].lines.empty()) return entry.define_line;
        return entry.blocks[block].lines.front().number;
    }

    // What one copy of the state is charged: an entry per result generation plus the weight the
    // value table reports for itself.
    std::uint64_t state_size(const ReadState& state) const {
        return state.generations.size() + state.store->weight;
    }

    // Reads blocks from `from` until it reaches `stop`, a return or the exit, and appends the
    // statements to `out`. `stop` itself is not read: it is the meeting block of the branch that
    // made this call, and the caller goes on from there, so code after a branch is written once
    // rather than in both arms. On success `state` is what holds at that point.
    std::optional<Diagnostic> walk(ReadState& state, std::uint32_t from, std::uint32_t stop, std::uint32_t depth,
                                   std::vector<Statement>& out) {
        if (depth > max_nesting) return reader_refuses(first_line(from), "branches nested deeper than 64");
        std::uint32_t at = from;
        while (at != stop && at != exit) {
            const QirBlock& block = entry.blocks[at];
            ++blocks_visited;
            instructions_run = std::min<std::uint64_t>(instructions_run + block.lines.size(), UINT64_MAX - 1);
            // Tested before the block's instructions are read, so a module over the limit stops
            // here rather than after the work is done.
            if (instructions_run > max_instructions_run || blocks_visited > max_blocks_visited ||
                reader.statements > max_statements) {
                return reader_refuses(first_line(at),
                                      "branches that would be written out to more than the reader holds (1048576 "
                                      "statements, 4194304 instructions run over every path)");
            }
            // The last line is the terminator, which `read_terminators` has already parsed.
            for (std::size_t i = 0; i + 1 < block.lines.size(); ++i) {
                if (auto refused = read_qir_instruction(reader, block.lines[i].text, block.lines[i].number, state, out)) {
                    return refused;
                }
            }
            const Terminator& t = graph.terminators[at];
            const auto& next = graph.successors[at];
            if (t.kind == Terminator::Kind::Ret) return std::nullopt;
            if (t.kind == Terminator::Kind::Br) {
                at = next[0];
                continue;
            }
            // Checked before the condition is looked at, so outside the adaptive profile even a
            // branch on a constant is refused.
            if (!reader.adaptive()) return profile_forbids(false, t.line, "a conditional branch");
            auto condition = bool_operand(t.condition, state.values(), t.line);
            if (!condition) return std::move(condition).take_diagnostic();
            BoolOperand& c = condition.value();
            // A condition known on reading picks one arm. No `if` is written, the nesting depth
            // stays as it is, and the other arm's instructions are not read on this path.
            if (c.cond.kind == Cond::Kind::Const) {
                at = c.cond.value ? next[0] : next[1];
                continue;
            }
            // The condition remembers which generation of each result it read. The `if` is written
            // here, at the branch, so it would see the result's newest value. If a value was read
            // at generation 1 and the result now stands at 2, the branch would test the wrong
            // measurement, and it is refused.
            for (const auto& [result, generation] : c.reads) {
                const std::uint32_t now = result < state.generations.size() ? state.generations[result] : 0;
                if (now != generation) {
                    std::string_view operand = trim_blanks(t.condition);
                    while (starts_with(operand, "i1 ")) operand = trim_blanks(operand.substr(3));
                    return coded_diagnostic("Q708", t.line,
                                            std::string(operand) + " reads result " + std::to_string(result) +
                                                ", which is measured again before this branch: the branch would read "
                                                "the later measurement");
                }
            }
            // The first block that every path from both arms must pass, or the exit when the arms
            // return separately.
            const std::uint32_t meeting = graph.post_dominator[at];
            // Charged before the copy is made, so an oversized state is refused without being
            // duplicated first.
            state_copied += 2 * state_size(state);
            if (state_copied > max_state_copied) {
                return reader_refuses(t.line, "branches whose paths would copy more state than the reader does (67108864)");
            }
            // The order matters: the true arm gets a copy while `state` is still whole, then the
            // false arm takes the original by move. Both arms start from the same values and
            // generations.
            ReadState true_state = state;
            std::vector<Statement> true_side;
            if (auto refused = walk(true_state, next[0], meeting, depth + 1, true_side)) return refused;
            ReadState false_state = std::move(state);
            std::vector<Statement> false_side;
            if (auto refused = walk(false_state, next[1], meeting, depth + 1, false_side)) return refused;
            state = merge(std::move(true_state), std::move(false_state));
            // An `if` needs a non-empty body. When just the false arm wrote something, the
            // condition is negated and that arm becomes the body; when neither did, no statement
            // is written.
            if (!true_side.empty()) {
                out.push_back(Statement{Statement::If{std::move(c.cond), std::move(true_side), std::move(false_side)}});
            } else if (!false_side.empty()) {
                out.push_back(Statement{Statement::If{cond_not(std::move(c.cond)), std::move(false_side), {}}});
            }
            // Counted even when both arms were empty, so chains of empty branches still run into
            // the limit.
            ++reader.statements;
            at = meeting;
        }
        return std::nullopt;
    }

    // Joins the states of two arms at their meeting block. The vectors may differ in length
    // because an arm can grow its own copy; missing entries count as 0.
    static ReadState merge(ReadState a, ReadState b) {
        ReadState out;
        const std::size_t results = std::max(a.generations.size(), b.generations.size());
        out.generations.resize(results, 0);
        for (std::size_t r = 0; r < results; ++r) {
            const std::uint32_t x = r < a.generations.size() ? a.generations[r] : 0;
            const std::uint32_t y = r < b.generations.size() ? b.generations[r] : 0;
            // When the arms disagree, the result gets a generation neither arm has seen. With 1
            // and 2 it becomes 3, so a value read before the branch or in one arm no longer
            // matches, and a later branch on it is refused with Q708.
            out.generations[r] = x == y ? x : std::max(x, y) + 1;
        }
        const std::size_t qubits = std::max(a.measured.size(), b.measured.size());
        out.measured.resize(qubits, 0);
        out.touched.resize(qubits, 0);
        for (std::size_t q = 0; q < qubits; ++q) {
            // A qubit measured or touched on either path counts as such afterwards, since the path
            // taken is not known on reading.
            out.measured[q] = (q < a.measured.size() && a.measured[q]) || (q < b.measured.size() && b.measured[q]);
            out.touched[q] = (q < a.touched.size() && a.touched[q]) || (q < b.touched.size() && b.touched[q]);
        }
        // Only the values both arms agree on are defined after the branch; arms that defined
        // nothing still share the table they were given.
        if (a.store == b.store) {
            out.store = std::move(a.store);
            return out;
        }
        for (const auto& [name, value] : a.values()) {
            const auto other = b.values().find(name);
            if (other != b.values().end() && other->second == value) out.set_value(name, value);
        }
        return out;
    }
};

// Parses the last line of each block, reachable or not, and links it to its successors. Labels are
// collected first because a branch may name a block further down.
std::optional<Diagnostic> read_terminators(const QirReaderState& reader, const QirFunction& entry, Graph& graph) {
    const auto count = static_cast<std::uint32_t>(entry.blocks.size());
    std::map<std::string_view, std::uint32_t, std::less<>> labels;
    for (std::uint32_t i = 0; i < count; ++i) labels[entry.blocks[i].label] = i;
    graph.terminators.resize(count);
    graph.successors.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const QirBlock& block = entry.blocks[i];
        if (block.lines.empty()) return q700(entry.define_line, "the block " + block.label + " is empty");
        const QirLine& last = block.lines.back();
        const std::string_view text = last.text;
        Terminator& t = graph.terminators[i];
        t.line = last.number;
        std::vector<std::string_view> targets;
        // Matches any `ret`, with or without a value; the value is not looked at.
        if (starts_with(text, "ret")) {
            t.kind = Terminator::Kind::Ret;
        } else if (starts_with(text, "br ")) {
            // `br label %a` has one operand, `br i1 %c, label %a, label %b` has three. The
            // condition comes first, then the true target and the false one, and `walk` relies on
            // this order in `successors`.
            const auto operands = split_top_level(text.substr(3));
            if (operands.size() == 1) {
                t.kind = Terminator::Kind::Br;
                targets = {label_target(operands[0])};
            } else if (operands.size() == 3) {
                t.kind = Terminator::Kind::CondBr;
                t.condition = operands[0];
                targets = {label_target(operands[1]), label_target(operands[2])};
            } else {
                return q700(last.number, "a `br` that does not read");
            }
        } else if (starts_with(text, "switch ")) {
            // Refused in both cases, but with different reasons: a module that declares the
            // capability meets a limit of the reader, one that doesn't breaks its own profile.
            if (reader.adaptive() && reader.caps.multiple_target_branching) {
                return reader_refuses(last.number, "`switch` (multiple-target branching)");
            }
            return profile_forbids(reader.adaptive(), last.number,
                                   "`switch` (its module flags do not declare multiple-target branching)");
        } else if (starts_with(text, "unreachable") || starts_with(text, "indirectbr") || starts_with(text, "invoke")) {
            return coded_diagnostic("Q706", last.number, "`" + std::string(text) + "`: a terminator the reader does not take");
        } else {
            return q700(last.number, "the block " + block.label + " does not end with `br` or `ret`");
        }
        if (t.kind == Terminator::Kind::Ret) {
            graph.successors[i] = {count};
            continue;
        }
        for (std::string_view target : targets) {
            const auto found = labels.find(target);
            if (found == labels.end()) {
                return q700(last.number, "a branch to %" + std::string(target) + ", which is not a block of the entry point");
            }
            graph.successors[i].push_back(found->second);
        }
    }
    return std::nullopt;
}

// Depth first from block 0 on an explicit stack: loops refused, the finishing order kept.
std::optional<Diagnostic> search(const QirReaderState& reader, const QirFunction& entry, const Graph& graph,
                                 std::vector<std::uint32_t>& finished) {
    const auto count = static_cast<std::uint32_t>(entry.blocks.size());
    // OnPath marks blocks still on the stack; reaching one again closes a loop. Reaching a Done
    // block is just two paths joining, which is allowed.
    enum : std::uint8_t { Unseen = 0, OnPath = 1, Done = 2 };
    std::vector<std::uint8_t> mark(count, Unseen);
    std::vector<std::pair<std::uint32_t, std::size_t>> stack;  // block, next successor
    // Needs an entry with at least one block. Blocks that can't be reached from block 0 never
    // enter `finished`, so later checks pass over them.
    stack.push_back({0, 0});
    mark[0] = OnPath;
    while (!stack.empty()) {
        auto& [block, next] = stack.back();
        const auto& successors = graph.successors[block];
        if (next == successors.size()) {
            mark[block] = Done;
            // A block is finished after all its successors, so whoever reads this list in order
            // finds each successor already handled.
            finished.push_back(block);
            stack.pop_back();
            continue;
        }
        // Advances the stored position before any push, so the search resumes at the next
        // successor when it comes back to this block. The references into the stack must not be
        // used after the push below, which may move its storage.
        const std::uint32_t to = successors[next++];
        if (to == count) continue;
        if (mark[to] == OnPath) {
            const std::uint32_t line = entry.blocks[block].lines.back().number;
            if (reader.adaptive() && reader.caps.backwards_branching > 0) {
                return reader_refuses(line, "a loop (backwards branching)");
            }
            return profile_forbids(reader.adaptive(), line, "a loop (its module flags do not declare backwards branching)");
        }
        if (mark[to] == Unseen) {
            mark[to] = OnPath;
            stack.push_back({to, 0});
        }
    }
    return std::nullopt;
}

}  // namespace

// The order is fixed: the search needs the successors, the post-dominators need a graph without
// loops in finishing order, and the walk needs the meeting blocks. Statements are appended to
// `statements`; on a refusal some may already be there.
std::optional<Diagnostic> read_entry_blocks(QirReaderState& reader, const QirFunction& entry,
                                            std::vector<Statement>& statements) {
    Graph graph;
    if (auto refused = read_terminators(reader, entry, graph)) return refused;
    std::vector<std::uint32_t> finished;
    if (auto refused = search(reader, entry, graph, finished)) return refused;
    const auto exit = static_cast<std::uint32_t>(entry.blocks.size());

    // Counts reachable returns alone and reports the one furthest down the text.
    std::uint32_t returns = 0;
    std::uint32_t last_return_line = 0;
    for (std::uint32_t block : finished) {
        const auto& s = graph.successors[block];
        if (std::find(s.begin(), s.end(), exit) != s.end()) {
            ++returns;
            last_return_line = std::max(last_return_line, graph.terminators[block].line);
        }
    }
    if (returns > 1 && !(reader.adaptive() && reader.caps.multiple_return_points)) {
        return profile_forbids(reader.adaptive(), last_return_line,
                               "more than one return (its module flags do not declare multiple return points)");
    }

    graph.post_dominator.assign(exit + 1, exit);
    graph.depth.assign(exit + 1, 0);
    for (std::uint32_t block : finished) {
        const auto& s = graph.successors[block];
        // Starts from the first successor and meets it with each of the others. Take block 0
        // branching to 1 and 2, which both go to 3, which returns: the finishing order is 3, 1, 2,
        // 0 and the depths of 3, 1 and 2 are 1, 2 and 2. For block 0 the candidate climbs from 1
        // to 3, then the other from 2 to 3, so they meet at 3 and block 0 gets depth 2.
        std::uint32_t candidate = s[0];
        for (std::size_t i = 1; i < s.size(); ++i) {
            std::uint32_t other = s[i];
            while (candidate != other) {
                // The deeper side climbs; on a tie the candidate goes first. The exit has nowhere
                // further to climb, so once the candidate is there the other side must come to it.
                if (graph.depth[other] > graph.depth[candidate] || candidate == exit) {
                    other = graph.post_dominator[other];
                } else {
                    candidate = graph.post_dominator[candidate];
                }
            }
        }
        graph.post_dominator[block] = candidate;
        graph.depth[block] = graph.depth[candidate] + 1;
    }

    ReadState state;
    // One size serves both qubits and results, so the larger declared count is taken; a missing
    // count is 0, and `merge` copes with states that grew later.
    const std::uint32_t sized = std::max(reader.caps.required_num_qubits.value_or(0), reader.caps.required_num_results.value_or(0));
    grow_read_state(state, sized);
    Walk walk{reader, entry, graph, exit};
    return walk.walk(state, 0, exit, 0, statements);
}

}  // namespace vop::formats::qir
