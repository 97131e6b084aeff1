// Regions run in dependency order, and the structured control flow around them: a `switch`
// decided on reading or written as one condition, `for` and `while` unrolled, calls inlined.
#include <queue>
#include <unordered_map>

#include "formats/jeff/eval/int_arith.hpp"
#include "formats/jeff/eval/value.hpp"

namespace vop::jeff {

namespace {

std::string region_number(std::uint64_t n) { return std::to_string(n); }

constexpr const char* control_flow_note = "structured control flow decided on reading, unrolled, or written as conditions";

// Places a refusal by the function's name alone, for the checks on a region as a whole. Code that
// runs a single operation refuses through jeff_refusal_at instead, with the JeffWhere of that
// operation.
Diagnostic in_function(const JeffReadContext& context, const JeffFrame& frame, const std::string& message,
                       std::string_view code) {
    return jeff_refusal("in function `" + jeff_function_name(context.module, frame.function) + "`: " + message, code);
}

// The running order of a region's operations: by dependency, the lowest ready index first.
JeffResult<std::vector<std::uint32_t>> find_order(const JeffReadContext& context, const JeffFrame& frame,
                                                  const JeffRegion& region) {
    const auto& ops = region.operations;
    // Maps a value id to the index of the operation that gives it. Ids beyond the frame's slots
    // and second producers are refused while it is filled, so a later lookup has at most one
    // answer.
    std::unordered_map<std::uint32_t, std::uint32_t> producer;
    producer.reserve(ops.size() * 2);
    for (std::uint32_t i = 0; i < ops.size(); ++i) {
        for (const std::uint32_t id : ops[i].outputs) {
            if (id >= frame.slots.size()) {
                return in_function(context, frame,
                                   "operation " + region_number(i) + " gives value " + region_number(id) + ", outside the function's " +
                                       region_number(frame.slots.size()) + " values",
                                   "Q713");
            }
            if (!producer.emplace(id, i).second) {
                return in_function(context, frame, "value " + region_number(id) + " is given by two operations", "Q713");
            }
        }
    }
    // Counts input uses, not distinct values. An operation that reads the same value twice gets 2
    // here and is listed twice among the producer's dependants, so the two decrements later still
    // bring it to 0.
    std::vector<std::uint32_t> unmet(ops.size(), 0);
    std::vector<std::vector<std::uint32_t>> dependants(ops.size());
    for (std::uint32_t i = 0; i < ops.size(); ++i) {
        for (const std::uint32_t id : ops[i].inputs) {
            const auto found = producer.find(id);
            // No producer in this region means the value has to come from elsewhere in the frame,
            // such as the region's sources, so it does not hold the operation back.
            if (found == producer.end()) continue;
            ++unmet[i];
            dependants[found->second].push_back(i);
        }
    }
    // std::greater turns the queue into a min-heap, which makes the order depend on nothing but
    // the region. With three operations where 0 reads a value given by 2, the order is 1, 2, 0.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
    for (std::uint32_t i = 0; i < ops.size(); ++i) {
        if (unmet[i] == 0) ready.push(i);
    }
    std::vector<std::uint32_t> order;
    order.reserve(ops.size());
    while (!ready.empty()) {
        const std::uint32_t next = ready.top();
        ready.pop();
        order.push_back(next);
        for (const std::uint32_t d : dependants[next]) {
            if (--unmet[d] == 0) ready.push(d);
        }
    }
    // An operation on a cycle, or waiting behind one, never gets down to 0 unmet inputs and is
    // missing from the order. One that reads its own output is caught the same way.
    if (order.size() < ops.size()) return in_function(context, frame, "its operations' values form a cycle", "Q713");
    return order;
}

// Keeps the order in which the operation lists its operands, since the code that receives them
// goes by position. The first one that cannot be taken ends the operation with its diagnostic.
JeffResult<std::vector<JeffValue>> take_inputs(JeffFrame& frame, const JeffOperation& op, const JeffWhere& where) {
    std::vector<JeffValue> values;
    values.reserve(op.inputs.size());
    for (const std::uint32_t id : op.inputs) {
        auto taken = jeff_take_value(frame, id, where);
        if (!taken) return std::move(taken).take_diagnostic();
        values.push_back(std::move(*taken));
    }
    return values;
}

// Puts a single value into the list form that run returns, and passes a diagnostic on unchanged.
JeffResult<std::vector<JeffValue>> one(JeffResult<JeffValue> value) {
    if (!value) return std::move(value).take_diagnostic();
    std::vector<JeffValue> values;
    values.push_back(std::move(*value));
    return values;
}

// Only the first output is looked at. A missing output, an id beyond the type table and a
// non-integer type all give nullopt, which read_jeff_float_op refuses just for the kinds that
// convert to an integer; for the other kinds it is harmless.
std::optional<std::uint8_t> int_output_width(const JeffFrame& frame, const JeffOperation& op) {
    if (op.outputs.empty() || op.outputs[0] >= frame.types->size()) return std::nullopt;
    const JeffType& type = (*frame.types)[op.outputs[0]];
    if (type.kind != JeffTypeKind::Int) return std::nullopt;
    return type.width;
}

// Runs the operations of one region for one call of jeff_eval_region. It borrows the context, the
// frame and the statement list, so it must not outlive them. The depth is that of the region being
// run; a region started from here gets depth + 1.
struct Runner {
    JeffReadContext& context;
    JeffFrame& frame;
    std::vector<Statement>& steps;
    std::uint32_t depth;

    JeffResult<std::vector<JeffValue>> run(const JeffOperation& op, const JeffWhere& where) {
        return std::visit([&](const auto& instruction) { return run_instruction(instruction, op, where); },
                          op.instruction.op);
    }

    // The four control flow instructions take their operands inside their own functions; for the
    // rest they are taken here, once. The last branch has no type test and handles float arrays,
    // so a new alternative in the variant needs its own branch before it.
    template <class I>
    JeffResult<std::vector<JeffValue>> run_instruction(const I& instruction, const JeffOperation& op,
                                                       const JeffWhere& where) {
        using T = JeffInstruction;
        if constexpr (std::is_same_v<I, T::Switch>) {
            return run_switch(instruction, op, where);
        } else if constexpr (std::is_same_v<I, T::For>) {
            return run_for(instruction, op, where);
        } else if constexpr (std::is_same_v<I, T::While>) {
            return run_while(instruction, op, where);
        } else if constexpr (std::is_same_v<I, T::Call>) {
            return run_call(instruction, op, where);
        } else {
            auto inputs = take_inputs(frame, op, where);
            if (!inputs) return std::move(inputs).take_diagnostic();
            if constexpr (std::is_same_v<I, T::QubitOp>) {
                return read_jeff_qubit_op(context, instruction.kind, nullptr, std::move(*inputs), steps, where);
            } else if constexpr (std::is_same_v<I, T::GateOp>) {
                // A gate goes through the same reader as the other qubit operations, under the
                // fixed kind 6 and with a pointer to its gate, where the others pass their own
                // kind and a null gate.
                return read_jeff_qubit_op(context, 6, &instruction.gate, std::move(*inputs), steps, where);
            } else if constexpr (std::is_same_v<I, T::QuregOp>) {
                return read_jeff_qureg_op(context, instruction.kind, std::move(*inputs), where);
            } else if constexpr (std::is_same_v<I, T::IntOp>) {
                return one(read_jeff_int_op(context, instruction.kind, instruction.value, *frame.types, op.outputs,
                                            std::move(*inputs), where));
            } else if constexpr (std::is_same_v<I, T::IntArrayOp>) {
                return one(read_jeff_int_array_op(context, instruction.kind, instruction.values, instruction.width,
                                                  *frame.types, op.outputs, std::move(*inputs), where));
            } else if constexpr (std::is_same_v<I, T::FloatOp>) {
                return one(read_jeff_float_op(instruction.kind, instruction.value, std::move(*inputs),
                                              int_output_width(frame, op), where));
            } else {
                return one(read_jeff_float_array_op(context, instruction.kind, instruction.values, std::move(*inputs),
                                                    where));
            }
        }
    }

    // The first operand selects and the rest are the branch's arguments. A selector known on
    // reading picks one region, whose statements go straight into steps. For a measured bit both
    // regions are evaluated, their statements become the two sides of one if statement, and their
    // results are joined in pairs under the bit's condition.
    JeffResult<std::vector<JeffValue>> run_switch(const JeffInstruction::Switch& s, const JeffOperation& op,
                                                  const JeffWhere& where) {
        auto inputs = take_inputs(frame, op, where);
        if (!inputs) return std::move(inputs).take_diagnostic();
        if (inputs->empty()) return jeff_refusal_at(where, "a `switch` with nothing to switch on", "Q713");
        context.note("Q715", control_flow_note);
        // Moved into a local that lives until the function returns, because as_int and later cond
        // refer to what it holds.
        JeffValue selector = std::move(inputs->front());
        std::vector<JeffValue> arguments(std::make_move_iterator(inputs->begin() + 1),
                                         std::make_move_iterator(inputs->end()));
        const auto* as_int = selector.as_int();
        if (as_int && !as_int->element.measured()) {
            const std::uint64_t index = as_int->element.value;
            // With two branches, 1 picks the second and 5 goes to the default, which leaves a null
            // pointer if there is none.
            const JeffRegion* chosen = index < s.branches.size() ? &s.branches[index] : s.fallback.get();
            if (!chosen) {
                return jeff_refusal_at(where, "a `switch` on " + region_number(index) + " with no such branch and no default", "Q714");
            }
            return jeff_eval_region(context, frame, *chosen, std::move(arguments), steps, depth + 1);
        }
        // Besides non-integers this turns away a measured bit that was widened: it keeps its
        // condition but no longer has width 1.
        if (!as_int || as_int->width != 1) {
            return jeff_refusal_at(where, "a `switch` on a value that is neither known on reading nor a measured bit", "Q714");
        }
        if (s.branches.empty()) return jeff_refusal_at(where, "a `switch` with no branches", "Q713");
        const JeffRegion* zero_side = &s.branches[0];
        // With a single branch the default serves for 1. Branches from index 2 on are not looked
        // at, since one bit cannot select them.
        const JeffRegion* one_side = s.branches.size() >= 2 ? &s.branches[1] : s.fallback.get();
        if (!one_side) return jeff_refusal_at(where, "a `switch` on a measured bit with no branch for 1", "Q714");
        // Both sides need the arguments, so their total weight is charged before the copy is made.
        std::uint64_t weight = 0;
        for (const JeffValue& a : arguments) weight += jeff_value_weight(a);
        if (auto charged = jeff_charge_size(context, weight, where); !charged) return std::move(charged).take_diagnostic();
        std::vector<JeffValue> copies = arguments;
        // Each side writes to its own list, as its statements may not land in steps
        // unconditionally. The side for 1 is evaluated first on the copies, then the side for 0
        // uses up the originals.
        std::vector<Statement> one_steps;
        auto one_results = jeff_eval_region(context, frame, *one_side, std::move(copies), one_steps, depth + 1);
        if (!one_results) return std::move(one_results).take_diagnostic();
        std::vector<Statement> zero_steps;
        auto zero_results = jeff_eval_region(context, frame, *zero_side, std::move(arguments), zero_steps, depth + 1);
        if (!zero_results) return std::move(zero_results).take_diagnostic();
        if (one_results->size() != zero_results->size()) {
            return jeff_refusal_at(where, "a `switch` whose branches give different numbers of values", "Q713");
        }
        const Cond& cond = *as_int->element.cond;
        std::vector<JeffValue> joined;
        joined.reserve(one_results->size());
        // The side for 1 goes first in the join, matching its place as the first side of the if
        // statement below.
        for (std::size_t i = 0; i < one_results->size(); ++i) {
            auto value = jeff_join_branches(context, cond, std::move((*one_results)[i]), std::move((*zero_results)[i]), where);
            if (!value) return std::move(value).take_diagnostic();
            joined.push_back(std::move(*value));
        }
        steps.push_back(if_statement(cond, std::move(one_steps), std::move(zero_steps)));
        return joined;
    }

    // Unrolls the loop. Each round gets the index followed by the carried values, and the body's
    // results are carried into the next round; with no rounds the initial values come back
    // unchanged. The stop is exclusive: 0 to 5 by 2 runs for 0, 2 and 4, and 3 to 0 by -1 runs for
    // 3, 2 and 1.
    JeffResult<std::vector<JeffValue>> run_for(const JeffInstruction::For& f, const JeffOperation& op,
                                               const JeffWhere& where) {
        auto inputs = take_inputs(frame, op, where);
        if (!inputs) return std::move(inputs).take_diagnostic();
        if (inputs->size() < 3) return jeff_refusal_at(where, "a `for` takes a start, a stop and a step", "Q713");
        const auto* start_int = (*inputs)[0].as_int();
        // The start's width serves for all three bounds and for the index handed to the body.
        const std::uint8_t width = start_int ? start_int->width : 0;
        const char* names[3] = {"a loop's start", "a loop's stop", "a loop's step"};
        std::int64_t bounds[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            auto known = jeff_known_integer(&(*inputs)[k], where, names[k]);
            if (!known) return std::move(known).take_diagnostic();
            // Bounds are read as signed. In 8 bits a start of 250 means -6, and masking the index
            // in the loop turns -6 back into the pattern 250.
            bounds[k] = jeff_signed(*known, width);
        }
        // With a step of 0 neither half of the loop test could hold, and the body would silently
        // be skipped.
        if (bounds[2] == 0) return jeff_refusal_at(where, "a `for` with a step of 0", "Q313");
        context.note("Q715", control_flow_note);
        std::vector<JeffValue> carried(std::make_move_iterator(inputs->begin() + 3), std::make_move_iterator(inputs->end()));
        // The index is kept wider than the bounds so that the last addition cannot wrap. In 8
        // bits, 100 to 120 by 100 runs once and stops at 200; wrapped to -56 it would go on. The
        // same holds for 64-bit bounds near their limit.
        __int128 i = bounds[0];
        const __int128 stop = bounds[1];
        const __int128 step = bounds[2];
        while ((step > 0 && i < stop) || (step < 0 && i > stop)) {
            // Charged for each round on top of the body's own operations, so even an empty body
            // counts.
            if (auto charged = jeff_charge_operation(context, where); !charged) return std::move(charged).take_diagnostic();
            std::vector<JeffValue> arguments;
            arguments.reserve(carried.size() + 1);
            arguments.push_back(JeffValue::constant(jeff_mask(static_cast<std::uint64_t>(i), width), width));
            for (JeffValue& value : carried) arguments.push_back(std::move(value));
            auto results = jeff_eval_region(context, frame, *f.body, std::move(arguments), steps, depth + 1);
            if (!results) return std::move(results).take_diagnostic();
            // The count is not compared here. A wrong one is refused when the next round's
            // arguments are matched with the body's sources, or, after the last round, when
            // jeff_eval_region compares results with the operation's outputs.
            carried = std::move(*results);
            i += step;
        }
        return carried;
    }

    // Unrolls the loop by running `before` and `after` in turn. The first result of `before` is
    // the condition and the others are carried on, to `after` or out of the loop. So `before` runs
    // once more than `after`, and its statements from the final round stay in steps.
    JeffResult<std::vector<JeffValue>> run_while(const JeffInstruction::While& w, const JeffOperation& op,
                                                 const JeffWhere& where) {
        auto inputs = take_inputs(frame, op, where);
        if (!inputs) return std::move(inputs).take_diagnostic();
        context.note("Q715", control_flow_note);
        std::vector<JeffValue> carried = std::move(*inputs);
        for (;;) {
            if (auto charged = jeff_charge_operation(context, where); !charged) return std::move(charged).take_diagnostic();
            auto before = jeff_eval_region(context, frame, *w.before, std::move(carried), steps, depth + 1);
            if (!before) return std::move(before).take_diagnostic();
            if (before->empty()) return jeff_refusal_at(where, "a `while` whose `before` region gives no condition", "Q713");
            const auto* condition = before->front().as_int();
            // Each round has to be decided on reading, since the unrolled statements have no loop
            // to fall back on.
            if (!condition || condition->element.measured()) {
                return jeff_refusal_at(where, "a `while` whose condition depends on a measurement", "Q714");
            }
            // Every non-zero value counts as true, at any width.
            const bool again = condition->element.value != 0;
            std::vector<JeffValue> rest(std::make_move_iterator(before->begin() + 1), std::make_move_iterator(before->end()));
            if (!again) return rest;
            auto after = jeff_eval_region(context, frame, *w.after, std::move(rest), steps, depth + 1);
            if (!after) return std::move(after).take_diagnostic();
            carried = std::move(*after);
        }
    }

    // Inlines the call: the callee's body is evaluated on the caller's operands and its statements
    // are appended to the caller's list.
    JeffResult<std::vector<JeffValue>> run_call(const JeffInstruction::Call& c, const JeffOperation& op,
                                                const JeffWhere& where) {
        auto inputs = take_inputs(frame, op, where);
        if (!inputs) return std::move(inputs).take_diagnostic();
        context.note("Q715", control_flow_note);
        // jeff_eval_region would refuse depth + 1 too, but stopping here comes before the callee's
        // frame is charged and built. This is also what ends a recursion that does not end by
        // itself.
        if (depth >= jeff_depth_limit) {
            return jeff_refusal_at(where, "calls nested deeper than " + region_number(jeff_depth_limit), "Q209");
        }
        const auto& functions = context.module.functions;
        if (c.function >= functions.size()) {
            return jeff_refusal_at(where, "a call of function " + region_number(c.function) + ", which the module does not have", "Q713");
        }
        const JeffFunctionRecord& callee = functions[c.function];
        if (!callee.body) {
            return jeff_refusal_at(where, "a call of `" + jeff_function_name(context.module, c.function) +
                                              "`, which the module declares and does not define", "Q706");
        }
        if (auto charged = jeff_charge_size(context, callee.types.size(), where); !charged) {
            return std::move(charged).take_diagnostic();
        }
        // A new frame for each call keeps the callee's value ids apart from the caller's, and lets
        // a function that calls itself hold separate values at each level.
        JeffFrame inner = jeff_new_frame(context.module, c.function);
        return jeff_eval_region(context, inner, *callee.body, std::move(*inputs), steps, depth + 1);
    }
};

}  // namespace

// Evaluates one region in the given frame: the arguments are defined as its sources, the
// operations run in dependency order, and the targets are taken as results. Statements are
// appended to steps as they arise. Runner calls back into this for nested regions, so the
// recursion passes through here at each level.
JeffResult<std::vector<JeffValue>> jeff_eval_region(JeffReadContext& context, JeffFrame& frame, const JeffRegion& region,
                                                    std::vector<JeffValue> arguments, std::vector<Statement>& steps,
                                                    std::uint32_t depth) {
    if (depth > jeff_depth_limit) {
        return in_function(context, frame, "regions and calls nested deeper than " + region_number(jeff_depth_limit), "Q209");
    }
    if (arguments.size() != region.sources.size()) {
        return in_function(context, frame,
                           "a region takes " + region_number(region.sources.size()) + " values and is given " +
                               region_number(arguments.size()),
                           "Q713");
    }
    // A loop body runs many times in the same frame, so results of an earlier round are cleared
    // first. This comes before the sources are defined, or it could wipe an argument. Ids out of
    // range are passed over here because find_order refuses them.
    for (const JeffOperation& op : region.operations) {
        for (const std::uint32_t id : op.outputs) {
            if (id < frame.slots.size()) frame.slots[id].reset();
        }
    }
    const JeffWhere source_where{&context.module, frame.function, JeffWhere::Kind::Source, 0};
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        if (auto defined = jeff_define_value(frame, region.sources[k], std::move(arguments[k]), source_where); !defined) {
            return std::move(defined).take_diagnostic();
        }
    }
    // The order is found once per region, so unrolled rounds do not sort again. The key is the
    // region's address, which means regions must stay in place, unaltered, as long as the context
    // is used.
    auto cached = context.orders.find(&region);
    if (cached == context.orders.end()) {
        auto order = find_order(context, frame, region);
        if (!order) return std::move(order).take_diagnostic();
        cached = context.orders.emplace(&region, std::move(*order)).first;
    }
    // This reference stays in use while nested regions add their own orders, so the map must be of
    // a kind that keeps its elements in place on insertion, as std::unordered_map does.
    const std::vector<std::uint32_t>& order = cached->second;

    Runner runner{context, frame, steps, depth};
    for (const std::uint32_t index : order) {
        const JeffOperation& op = region.operations[index];
        const JeffWhere where{&context.module, frame.function, JeffWhere::Kind::Operation, index};
        if (auto charged = jeff_charge_operation(context, where); !charged) return std::move(charged).take_diagnostic();
        auto outputs = runner.run(op, where);
        if (!outputs) return std::move(outputs).take_diagnostic();
        // The loop below indexes op.outputs by the number of results, so a surplus result would
        // read past its end and a missing one would leave a named value undefined.
        if (outputs->size() != op.outputs.size()) {
            return jeff_refusal_at(where, "the operation gives " + region_number(outputs->size()) + " values and names " +
                                              region_number(op.outputs.size()), "Q713");
        }
        for (std::size_t k = 0; k < outputs->size(); ++k) {
            if (auto defined = jeff_define_value(frame, op.outputs[k], std::move((*outputs)[k]), where); !defined) {
                return std::move(defined).take_diagnostic();
            }
        }
    }

    const JeffWhere targets_where{&context.module, frame.function, JeffWhere::Kind::Targets, 0};
    std::vector<JeffValue> results;
    results.reserve(region.targets.size());
    // Targets are taken after the last operation, in the order listed; callers rely on positions,
    // such as the condition coming first in a `while`.
    for (const std::uint32_t id : region.targets) {
        auto taken = jeff_take_value(frame, id, targets_where);
        if (!taken) return std::move(taken).take_diagnostic();
        results.push_back(std::move(*taken));
    }
    return results;
}

}  // namespace vop::jeff
