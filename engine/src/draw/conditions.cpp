#include "draw/conditions.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace vop::draw {

namespace {

using qasm::Step;

// A condition as comparisons joined by and/or; a comparison is the jump at `jump`, holding when
// its bits equal its value (`equal`) or differ from it.
struct Formula {
    enum class Kind : std::uint8_t { Compare, And, Or, True, False };
    Kind kind = Kind::True;
    std::uint64_t jump = 0;
    bool equal = true;
    std::vector<Formula> parts;
};

const Step::JumpIf* jump_if(std::span<const Step> steps, std::uint64_t i) {
    return i < steps.size() ? std::get_if<Step::JumpIf>(&steps[i].payload) : nullptr;
}

std::string comparison_text(std::span<const std::uint32_t> bits, std::uint64_t value, bool equal) {
    std::string text;
    if (bits.size() == 1) {
        text = "bit " + std::to_string(bits[0]);
    } else {
        text = "bits (";
        for (std::size_t k = bits.size(); k-- > 0;) {
            text += std::to_string(bits[k]);
            if (k > 0) text += ' ';
        }
        text += ')';
    }
    text += equal ? " = " : " ≠ ";
    text += std::to_string(value);
    return text;
}

// The jump falls through when its bits compare as `negate` says (the engine's flag is the
// "equal" of the comparison that lets running go on).
Formula passes(std::span<const Step> steps, std::uint64_t i, bool taken) {
    Formula f;
    f.kind = Formula::Kind::Compare;
    f.jump = i;
    f.equal = jump_if(steps, i)->negate != taken;
    return f;
}

Formula joined(Formula::Kind kind, Formula left, Formula right) {
    using K = Formula::Kind;
    const K absorbing = kind == K::And ? K::False : K::True;
    const K identity = kind == K::And ? K::True : K::False;
    if (left.kind == absorbing || right.kind == absorbing) return Formula{absorbing, 0, true, {}};
    if (right.kind == identity) return left;
    if (left.kind == identity) return right;
    Formula out;
    out.kind = kind;
    for (Formula* side : {&left, &right}) {
        if (side->kind == kind) {
            for (auto& part : side->parts) out.parts.push_back(std::move(part));
        } else {
            out.parts.push_back(std::move(*side));
        }
    }
    return out;
}

// The condition under which running from step a reaches `on_true` rather than `on_false`, the
// jumps [a, b) leaving only to those two or inside the run (b is one of them). Nothing when
// the jumps are not the short-circuit form of one condition.
std::optional<Formula> read_run(std::span<const Step> steps, std::uint64_t a, std::uint64_t b,
                                std::uint64_t on_true, std::uint64_t on_false, int depth) {
    using K = Formula::Kind;
    if (depth > 300) return std::nullopt;
    struct Member {
        Formula formula;
        bool conjunct = false;
    };
    std::vector<Member> members;
    std::uint64_t k = a;
    while (k < b) {
        // The member starting at k ends at the first place no jump of it crosses.
        std::uint64_t end = k + 1;
        for (std::uint64_t j = k; j < end; ++j) {
            const std::uint64_t t = jump_if(steps, j)->target;
            if (t == on_true || t == on_false) continue;
            if (t <= j || t > b) return std::nullopt;
            end = std::max(end, t);
        }
        bool to_true = false, to_false = false;
        for (std::uint64_t j = k; j < end; ++j) {
            const std::uint64_t t = jump_if(steps, j)->target;
            if (t < end) continue;
            if (t == end && t != on_true && t != on_false) continue;
            if (t == on_true) to_true = true;
            if (t == on_false) to_false = true;
        }
        if (to_true == to_false) return std::nullopt;
        Member member;
        member.conjunct = to_false;
        if (end == k + 1) {
            member.formula = passes(steps, k, to_true);
        } else {
            auto inner = member.conjunct ? read_run(steps, k, end, end, on_false, depth + 1)
                                         : read_run(steps, k, end, on_true, end, depth + 1);
            if (!inner) return std::nullopt;
            member.formula = std::move(*inner);
        }
        members.push_back(std::move(member));
        k = end;
    }
    Formula rest{b == on_true ? K::True : K::False, 0, true, {}};
    if (b != on_true && b != on_false) return std::nullopt;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        rest = joined(it->conjunct ? K::And : K::Or, std::move(it->formula), std::move(rest));
    }
    if (rest.kind == K::True || rest.kind == K::False) return std::nullopt;
    return rest;
}

Formula negation(const Formula& f) {
    using K = Formula::Kind;
    Formula out = f;
    switch (f.kind) {
        case K::Compare: out.equal = !f.equal; break;
        case K::True: out.kind = K::False; break;
        case K::False: out.kind = K::True; break;
        case K::And:
        case K::Or:
            out.kind = f.kind == K::And ? K::Or : K::And;
            for (auto& part : out.parts) part = negation(part);
            break;
    }
    return out;
}

void write_formula(std::span<const Step> steps, const Formula& f, std::string& out) {
    using K = Formula::Kind;
    if (f.kind == K::Compare) {
        const auto* jump = jump_if(steps, f.jump);
        out += comparison_text(jump->bits, jump->value, f.equal);
        return;
    }
    const char* const joiner = f.kind == K::And ? " and " : " or ";
    for (std::size_t i = 0; i < f.parts.size(); ++i) {
        if (i > 0) out += joiner;
        const bool group = f.parts[i].kind == K::And || f.parts[i].kind == K::Or;
        if (group) out += '(';
        write_formula(steps, f.parts[i], out);
        if (group) out += ')';
    }
}

StepCondition make_condition(std::span<const Step> steps, std::uint64_t first, std::uint64_t body,
                             std::uint64_t exit, const Formula& formula) {
    StepCondition c;
    c.first = first;
    c.body = body;
    c.exit = exit;
    c.text = "if ";
    write_formula(steps, formula, c.text);
    c.negated = "if ";
    write_formula(steps, negation(formula), c.negated);
    std::set<std::uint32_t> bits;
    for (std::uint64_t j = first; j < body; ++j) {
        for (const auto bit : jump_if(steps, j)->bits) bits.insert(bit);
    }
    c.bits.assign(bits.begin(), bits.end());
    return c;
}

// The run [i, end) as one condition, when it reads back as one.
std::optional<StepCondition> whole_run(std::span<const Step> steps, std::uint64_t i, std::uint64_t end) {
    std::optional<std::uint64_t> exit;
    for (std::uint64_t j = i; j < end; ++j) {
        const std::uint64_t t = jump_if(steps, j)->target;
        if (t <= end) continue;
        if (exit && *exit != t) return std::nullopt;
        exit = t;
    }
    if (!exit) return std::nullopt;
    auto formula = read_run(steps, i, end, end, *exit, 0);
    if (!formula) return std::nullopt;
    return make_condition(steps, i, end, *exit, *formula);
}

}  // namespace

std::string condition_text(std::span<const std::uint32_t> bits, std::uint64_t value, bool equal) {
    return "if " + comparison_text(bits, value, equal);
}

std::vector<StepCondition> step_conditions(std::span<const Step> steps) {
    // Runs longer than this are taken whole or one jump at a time, never cut at every length.
    constexpr std::uint64_t cut_limit = 64;
    std::vector<StepCondition> out;
    const std::uint64_t n = steps.size();
    std::uint64_t i = 0;
    while (i < n) {
        const auto* first = jump_if(steps, i);
        if (!first) {
            ++i;
            continue;
        }
        // A jump to the very next step is an empty body: a condition of its own.
        std::uint64_t run_end = i + 1;
        if (first->target != i + 1) {
            while (run_end < n && jump_if(steps, run_end) && jump_if(steps, run_end)->target != run_end + 1) {
                ++run_end;
            }
        }
        std::optional<StepCondition> found;
        for (std::uint64_t end = run_end; end > i + 1 && !found; --end) {
            found = whole_run(steps, i, end);
            if (run_end - i > cut_limit) break;
        }
        if (!found) {
            found = make_condition(steps, i, i + 1, first->target, passes(steps, i, false));
        }
        i = found->body;
        out.push_back(std::move(*found));
    }
    return out;
}

GuardedRanges guarded_ranges(std::span<const Step> steps, const StepCondition& condition) {
    GuardedRanges r;
    const std::uint64_t n = steps.size();
    r.body_start = condition.body;
    r.body_end = std::max(r.body_start, std::min(condition.exit, n));
    const std::uint64_t x = condition.exit;
    if (x >= 1 && x - 1 < n && x > condition.body) {
        if (const auto* jump = std::get_if<Step::Goto>(&steps[x - 1].payload)) {
            r.has_else = true;
            r.else_start = x;
            r.else_end = std::max(x, std::min(jump->target, n));
        }
    }
    return r;
}

}  // namespace vop::draw
