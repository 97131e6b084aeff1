/*
 * Completes a parsed model along one of two paths. With declared weights, quantise builds a new
 * model whose couplings are the signs of the larger weights and whose fields and cost are divided
 * by the mean weight size. Without them, the couplings stay as built and size_pins writes a field
 * for each pin. Both paths end in add_program_lints, which has to come last because it judges the
 * fields, couplings and cost the solver will get. A refusal on either path returns before those
 * lints are added.
 */
#include "landscape/program/finish.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/double_text.hpp"
#include "landscape/program/number_text.hpp"

namespace vop::landscape {

namespace finish_detail {

constexpr double kLimit = 1099511627776.0;  // 2^40

ProgramError too_small_weights(const std::string& what, double unit) {
    return ProgramError{std::nullopt, "Quantising the weights divides " + what + " by their mean size, about " +
                                          double_shortest_exponent_text(unit) +
                                          ", and that gives a number above 1099511627776: the weights are too small "
                                          "beside the fields and the cost."};
}

std::string two_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Returns the sign model together with the declared weights, fields and cost in their undivided
// units, so an answer can also be measured against what the user wrote.
ValueOr<FinishedModel, ProgramError> quantise(const LandscapeModel& built, const std::vector<WeightStatement>& statements,
                                              std::vector<Lint>& lints) {
    const std::uint64_t n = built.variables;
    DeclaredWeights declared;
    declared.variables = n;
    declared.weights.assign(n * n, 0.0);
    declared.fields = built.fields;
    declared.cost = built.cost;
    // Statements apply in order, so a later weight for the same pair replaces the earlier one, and
    // the mean below sees only the last.
    for (const auto& s : statements) declared.set(s.i, s.j, s.weight);

    Quantisation q;
    double size_sum = 0.0;
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j) {
            const double w = declared.weights[i * n + j];
            // A weight of 0 counts as no weight; including it would pull the mean down and change
            // which others are kept.
            if (w != 0.0) {
                ++q.weights;
                size_sum += std::fabs(w);
            }
        }
    // With no nonzero weight the unit is 1, which avoids dividing by zero and leaves fields and
    // cost at their own scale.
    q.unit = q.weights == 0 ? 1.0 : size_sum / static_cast<double>(q.weights);

    LandscapeModel model = LandscapeModel::make(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double f = std::round(static_cast<double>(built.fields[i]) / q.unit);
        // Must precede the cast: converting a double outside the 64-bit range is undefined
        // behaviour. A tiny unit can push the quotient past the limit or to infinity.
        if (!std::isfinite(f) || std::fabs(f) > kLimit)
            return too_small_weights("the field of variable " + std::to_string(i), q.unit);
        model.fields[i] = static_cast<std::int64_t>(f);
    }
    const double c = std::round(static_cast<double>(built.cost) / q.unit);
    if (!std::isfinite(c) || std::fabs(c) > kLimit) return too_small_weights("the cost", q.unit);
    model.cost = c < 0 ? 0 : static_cast<std::int64_t>(c);

    double total = 0.0, error = 0.0;
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j) {
            const double w = declared.weights[i * n + j];
            if (w == 0.0) continue;
            double s = 0.0;
            // Keeps a weight only if strictly above half the mean size. Weights 3 and 1 have unit
            // 2, so 3 becomes +1 and 1, exactly at half, is dropped.
            if (std::fabs(w) > q.unit / 2) {
                s = w > 0 ? 1.0 : -1.0;
                model.set_coupling(i, j, static_cast<std::int8_t>(s));
                ++q.kept;
            } else {
                ++q.dropped;
            }
            total += w * w;
            // Compares each weight with what the model now stands for, s * unit. For weights 3 and
            // 1 the error is 1 + 1 = 2 against a total of 10, a relative error of about 0.45,
            // which raises the lint below.
            error += (w - s * q.unit) * (w - s * q.unit);
        }
    q.relative_error = total > 0 ? std::sqrt(error / total) : 0.0;
    if (q.relative_error >= 0.35)
        lints.push_back({std::nullopt,
                         "The sizes of these weights matter, and the couplings keep only their signs. Of " +
                             std::to_string(q.weights) + " weights, " + std::to_string(q.kept) +
                             " were kept as a sign and " + std::to_string(q.dropped) +
                             " were dropped, with a relative error of " + two_decimals(q.relative_error) +
                             ". Expect a poor answer on the weights you declared.",
                         "sizes-lost"});
    return FinishedModel{std::move(model), q, std::move(declared)};
}

// Gives the pinned variables one common field size, strong enough that moving a pinned cell off
// its sign always raises the energy. Expects at least one pin, or the refusal would have no real
// line to name.
std::optional<ProgramError> size_pins(LandscapeModel& model, const std::map<std::uint64_t, Pin>& pins) {
    std::uint64_t strongest = 0;
    // Takes the magnitude in unsigned arithmetic, where negating the lowest signed value is well
    // defined.
    for (std::int64_t h : model.fields) strongest = std::max<std::uint64_t>(strongest, h < 0 ? 0 - static_cast<std::uint64_t>(h) : h);
    const std::uint64_t cost = model.cost < 0 ? 0 - static_cast<std::uint64_t>(model.cost) : model.cost;
    // Setting a pinned cell to 0 can save at most max_degree from couplings plus the cost, and
    // loses p. With strongest field 3, degree 4 and cost 2, p is 10 against a saving of at most 6.
    const std::uint64_t p = strongest + model.max_degree() + cost + 1;
    if (p > (std::uint64_t{1} << 40)) {
        std::uint64_t earliest = UINT64_MAX;
        // The map is ordered by variable, not by line, so the first pin in the text has to be
        // searched for.
        for (const auto& [index, pin] : pins) earliest = std::min(earliest, pin.line);
        return ProgramError{earliest, "A `pin` here needs a field of " + grouped_decimal(p) +
                                          ", above 1099511627776: the other fields or the cost are too large beside "
                                          "it."};
    }
    // Replaces any field the variable already had. p was computed before this loop, so one pin
    // does not inflate the next.
    for (const auto& [index, pin] : pins)
        model.fields[index] = pin.sign > 0 ? static_cast<std::int64_t>(p) : -static_cast<std::int64_t>(p);
    return std::nullopt;
}

void add_program_lints(const LandscapeModel& model, const RunLine& run, std::vector<Lint>& lints) {
    // max_degree is at least 1, so a model without couplings does not divide by zero. Cost 2 with
    // degree 4 gives 0.5 and the first lint; cost 12 with degree 25 gives 0.48 and the second.
    const double ratio = static_cast<double>(model.cost) / static_cast<double>(model.max_degree());
    if (ratio >= 0.5)
        lints.push_back({std::nullopt,
                         "The cost per active variable is high enough that leaving everything out may be the lowest "
                         "energy. This check does not read the fields, so it can warn of a program its fields hold "
                         "together, and that then solves.",
                         "cost-dominates"});
    else if (ratio >= 0.462098120373297)
        lints.push_back({std::nullopt,
                         "The cost per active variable sits in a narrow band where settling gets much harder as a "
                         "problem grows. This check is a rule of thumb, exact only for dense couplings.",
                         "narrow-band"});

    bool all_fields_zero = true;
    // Pins are already fields by now, so a pinned program does not get the cold-start lint.
    for (std::int64_t h : model.fields) all_fields_zero = all_fields_zero && h == 0;
    if (std::holds_alternative<MinimizeLine>(run) && all_fields_zero)
        lints.push_back({std::nullopt,
                         "`minimize` starts with every variable at 0. With no field or pin, nothing moves it: the "
                         "answer is all 0, whatever the couplings say.",
                         "cold-start"});

    // A positive cost makes 0 the lowest state of an unconnected cell, so something does decide
    // it. Any lint that should also apply to programs with a cost belongs above this return.
    if (model.cost != 0) return;
    const std::uint64_t n = model.variables;
    std::vector<std::uint64_t> loose;
    for (std::uint64_t i = 0; i < n; ++i) {
        bool connected = model.fields[i] != 0;
        for (std::uint64_t j = 0; j < n && !connected; ++j) connected = model.coupling(i, j) != 0;
        if (!connected) loose.push_back(i);
    }
    // Stays silent when no variable is loose, and also when all of them are.
    if (loose.empty() || loose.size() == n) return;
    std::string list;
    // Names the first eight only: ten loose variables end in " and 2 more".
    for (std::size_t k = 0; k < loose.size() && k < 8; ++k) list += (k ? ", " : "") + std::to_string(loose[k]);
    if (loose.size() > 8) list += " and " + std::to_string(loose.size() - 8) + " more";
    const std::string message =
        loose.size() == 1
            ? "Variable " + list + " has no coupling and no field, so nothing in the program decides it."
            : "Variables " + list + " have no coupling and no field, so nothing in the program decides them.";
    lints.push_back({std::nullopt, message, "unconnected"});
}

}  // namespace finish_detail

ValueOr<FinishedModel, ProgramError> finish_model(LandscapeModel model, const std::vector<WeightStatement>& weights,
                                                  const std::map<std::uint64_t, Pin>& pins, const RunLine& run,
                                                  std::vector<Lint>& lints) {
    using namespace finish_detail;
    FinishedModel finished;
    if (!weights.empty()) {
        auto quantised = quantise(model, weights, lints);
        if (!quantised) return quantised.error();
        finished = std::move(quantised).value();
    } else {
        if (!pins.empty()) {
            if (auto refused = size_pins(model, pins)) return *refused;
        }
        finished.model = std::move(model);
    }
    // Reads finished.model, since the parameter has been moved from on the path without weights.
    add_program_lints(finished.model, run, lints);
    return finished;
}

}  // namespace vop::landscape
