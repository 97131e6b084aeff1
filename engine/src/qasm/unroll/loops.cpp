// `for` loops over known ranges and sets, written out once per value. Passes are bounded per
// loop, per run and by the request's shared step budget.
#include "qasm/elab/message.hpp"
#include "qasm/unroll/state.hpp"

namespace vop::qasm {

namespace {

// Writes a `for` loop out as one copy of its body per value, or copies the loop when its variable
// or its values cannot be worked out on reading. `unroll_for` reads the head, tests each range
// part or set item, works out the values and finds the body. It then hands the values in order to
// a `Passes` object, which binds the loop variable in `state.constants` and runs `unroll_range`
// over the body. A range is kept as start, step and count, so its values are never stored.
struct RangeValues {
    std::int64_t start = 0;
    std::int64_t step = 1;
    std::uint64_t count = 0;
};

QasmResult<RangeValues> range_values(UnrollState& state, std::size_t i, const std::vector<Piece>& pieces) {
    if (pieces.size() != 2 && pieces.size() != 3) {
        return unroll_error(state, i, "a range is `[start:end]` or `[start:step:end]`", "Q313");
    }
    // Filled in written order, so the middle slot is the end of a two-part range but the step of a
    // three-part one.
    std::int64_t values[3] = {0, 1, 0};
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        auto value = eval_int_expr(state.source, state.tokens, state.constants, pieces[p].first, pieces[p].second);
        if (!value) return std::move(value).take_diagnostic();
        values[p] = *value;
    }
    RangeValues range;
    range.start = values[0];
    std::int64_t end = values[1];
    if (pieces.size() == 3) {
        range.step = values[1];
        end = values[2];
    }
    if (range.step == 0) return unroll_error(state, i, "a range's step is not 0", "Q313");
    std::int64_t difference;
    // Both the distance and its division by the step must fit in 64 bits; the lowest value divided
    // by -1 would not.
    if (__builtin_sub_overflow(end, range.start, &difference) ||
        (difference == std::numeric_limits<std::int64_t>::min() && range.step == -1)) {
        return unroll_error(state, i, "the range overflows", "Q112");
    }
    // A step that leads away from the end gives no passes: `[5:1]` keeps a count of 0 and is not
    // an error.
    if ((range.step > 0 && range.start > end) || (range.step < 0 && range.start < end)) return range;
    // Distance and step now agree in sign, so the quotient is not negative. `[0:2:5]` gives 5 / 2
    // + 1 = 3 passes (0, 2, 4), and `[5:-2:0]` also gives 3 (5, 3, 1). The end counts only when a
    // step lands on it.
    range.count = static_cast<std::uint64_t>(difference / range.step) + 1;
    if (range.count > unroll_pass_limit) {
        return unroll_error(state, i,
                            qasm_message({"the loop runs ", std::to_string(range.count),
                                          " times, so the program unrolls past 20000000 statements"}),
                            "Q312");
    }
    return range;
}

// Copies the loop as it stands (known names replaced) and answers the index past it.
QasmResult<std::size_t> copy_loop(UnrollState& state, std::size_t i) {
    auto end = compound_extent(state, i);
    if (!end) return end;
    if (auto copied = copy_with_substitution(state, i, *end); !copied) return std::move(copied).take_diagnostic();
    return *end;
}

// Writes the body once per value, the loop variable bound to it for the pass.
class Passes {
public:
    Passes(UnrollState& state, std::size_t i, std::string_view name, const Extent& body)
        : state_(state), i_(i), name_(name), body_(body) {}

    QasmStatus pass(std::int64_t value) {
        // Counted over the whole run, so nested loops of 5000 by 5000 are refused although each
        // alone is well under the limit.
        if (++state_.iterations > unroll_pass_limit) {
            return unroll_error(state_, i_, "the program unrolls past 20000000 statements", "Q312");
        }
        if (!charge_step()) return unroll_budget_error(state_, i_);
        if (!slot_) {
            // The first pass checks the name; it cannot change from pass to pass, and an inner
            // binding of it is put back before the body ends, so its slot stays put.
            auto previous = bind_constant(state_, name_, value, i_);
            if (!previous) return std::move(previous).take_diagnostic();
            previous_ = *previous;
            // An `unordered_map` keeps the address of an element when it rehashes, so constants
            // added by the body do not move this slot; erasing the name would leave the pointer
            // dangling.
            slot_ = &state_.constants.find(name_)->second;
        } else {
            *slot_ = value;
        }
        return unroll_range(state_, body_.start, body_.end);
    }

    // Runs on failure as well. If no pass bound the name, as in an empty range, there is nothing
    // to put back.
    ~Passes() {
        if (slot_) restore_binding(state_, name_, previous_);
    }

private:
    UnrollState& state_;
    std::size_t i_;
    std::string_view name_;
    Extent body_;
    std::int64_t* slot_ = nullptr;
    std::optional<std::int64_t> previous_;
};

}  // namespace

QasmResult<std::size_t> unroll_for(UnrollState& state, std::size_t i) {
    auto type = read_int_type(state, i + 1);
    if (!type) return std::move(type).take_diagnostic();
    // Index of the loop variable: just past the type in `for int i in`, or right after `for` in
    // `for i in`. Two words before `in` that do not start with an integer type, as in `for float x
    // in`, send the loop to `copy_loop`.
    std::size_t k = i + 1;
    if (*type) {
        k = (*type)->next;
    } else if (i + 1 < state.tokens.size() && state.tokens[i + 1].kind == TokenKind::Identifier &&
               !token_is_word(state, i + 1, "in") && !token_is_word(state, i + 2, "in")) {
        return copy_loop(state, i);  // a loop variable of another type
    }
    if (k >= state.tokens.size() || state.tokens[k].kind != TokenKind::Identifier) {
        return unroll_error(state, k, "expected a name", "Q004");
    }
    const std::string_view name = state.tokens[k].text;
    if (!token_is_word(state, k + 1, "in")) {
        return unroll_error(state, i, qasm_message({"expected `in` after `for ", name, "`"}), "Q004");
    }
    const std::size_t j = k + 2;
    const bool is_range = token_is_punct(state, j, "[");
    // Values given by something other than a bracketed range or a set, such as a name, are left as
    // written.
    if (!is_range && !token_is_punct(state, j, "{")) return copy_loop(state, i);
    auto close = is_range ? matching_close(state, j, "[", "]") : matching_close(state, j, "{", "}");
    if (!close) return close;
    const std::size_t c = *close;
    // `c` is the index past the closing bracket, so the contents are [j + 1, c - 1) and the body
    // starts at `c`.
    const std::vector<Piece> pieces = split_top_level(state, j + 1, c - 1, is_range ? ":" : ",");
    // One unknown piece keeps the whole loop. This is settled before anything is written, since
    // the copy starts again from the `for`.
    for (const Piece& piece : pieces) {
        if (!is_known_int_expr(state.tokens, state.constants, state.shadowed, piece.first, piece.second)) {
            return copy_loop(state, i);
        }
    }
    RangeValues range;
    std::vector<std::int64_t> items;
    if (is_range) {
        auto values = range_values(state, i, pieces);
        if (!values) return std::move(values).take_diagnostic();
        range = *values;
    } else {
        items.reserve(pieces.size());
        for (const Piece& piece : pieces) {
            auto value = eval_int_expr(state.source, state.tokens, state.constants, piece.first, piece.second);
            if (!value) return std::move(value).take_diagnostic();
            items.push_back(*value);
        }
    }
    auto body = statement_extent(state, c);
    if (!body) return std::move(body).take_diagnostic();
    const std::uint64_t count = is_range ? range.count : items.size();
    // Must be asked before anything is pushed, as it is judged from what has been written. Under a
    // kept `if (...)`, three passes would leave two statements outside the condition, and no
    // passes would leave it without a body; the braces make either one block.
    const bool braced = at_dependent_body(state);
    if (braced) {
        if (auto pushed = push_punct(state, "{", i); !pushed) return std::move(pushed).take_diagnostic();
    }
    {
        // The inner scope ends the binding before the closing brace is written.
        Passes passes(state, i, name, *body);
        for (std::uint64_t p = 0; p < count; ++p) {
            // start + p·step stays inside [start, end], so it cannot overflow.
            const std::int64_t value =
                is_range ? static_cast<std::int64_t>(static_cast<std::uint64_t>(range.start) +
                                                     p * static_cast<std::uint64_t>(range.step))
                         : items[p];
            if (auto written = passes.pass(value); !written) return std::move(written).take_diagnostic();
        }
    }
    if (braced) {
        if (auto pushed = push_punct(state, "}", i); !pushed) return std::move(pushed).take_diagnostic();
    }
    // `end` bounds what the passes write, while `next` is where reading goes on after the loop.
    return body->next;
}

}  // namespace vop::qasm
