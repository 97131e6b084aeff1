// The tensor_network arm: each requested amplitude as a closed network, simplified, its
// contraction order searched with restarts (seed 0, so the same network always gets the same
// order), then contracted slice by slice on scoped threads and summed in slice order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/portable_math.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "catalog/plan.hpp"
#include "run/arms.hpp"
#include "run/tensor_network.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/tn/search.hpp"
#include "sim/tn/simplify.hpp"
#include "sim/tn/slices.hpp"

namespace vop::run {

namespace {

// Slices in flight share a fixed 8 GiB, each charged six tensors of the largest size.
constexpr double slice_allowance_bytes = 8589934592.0;

std::string two_decimals(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", x);
    return text;
}

// bits[q] of an amplitude's request, its last character qubit 0; a request of another length
// than the qubits gives bits that tn_build refuses.
std::vector<std::uint8_t> amplitude_bits(const std::string& request, std::uint32_t n) {
    std::vector<std::uint8_t> bits(n, 2);
    for (std::uint32_t i = 0; i < n && i < request.size(); ++i) {
        bits[i] = static_cast<std::uint8_t>(request[request.size() - 1 - i] - '0');
    }
    if (request.size() != n) bits.assign(request.size(), 2);
    return bits;
}

}  // namespace

std::uint64_t path_restarts_option(const Json& options) {
    const auto v = integer_option(options, "path_restarts");
    if (!v) return 8;
    return std::clamp<std::uint64_t>(*v, 1, 64);
}

std::uint64_t tensor_network_work(const CircuitJob& job) {
    // The search's greedy trials each weigh pairs of the network's tensors (about one a gate and
    // two a qubit) as the tensors join, which grows a little faster than their square (measured
    // by plan_work_bench); its default of 64 trials a restart is the search's own.
    const std::uint64_t tensors = sat_add(job.program.ops.size(), 2 * std::uint64_t{job.program.num_qubits});
    const std::uint64_t trial = sat_mul(sat_mul(tensors, tensors), (tensors + 31) / 32);
    const std::uint64_t search =
        sat_mul(sat_mul(path_restarts_option(job.options), tn::SearchSettings{}.trials), trial);
    // The run searches again for an amplitude whose simplified network takes another shape than
    // the one before (its output bits fold other tensors away), so every amplitude may pay one.
    return sat_mul(job.amplitudes.size(), sat_add(search, job.program.ops.size()));
}

TnContractionBound tensor_network_contraction_bound(const CircuitJob& job, double stop_past) {
    // Each amplitude's network as the run builds it, and the cheaper of the two seed plans its
    // search starts from: the order the run contracts along, searched or kept from an amplitude
    // of the same shape, costs no more than that. Networks whose projections leave the same
    // index lists simplify alike, so only the first of them is simplified here.
    TnContractionBound bound;
    auto ops = job.program.sv_ops();
    if (!ops) return bound;  // the run stops before any contraction
    const std::uint32_t n = job.program.num_qubits;
    std::vector<std::pair<std::vector<tn::IndexList>, double>> shapes;  // projected lists, cost
    for (const std::string& request : job.amplitudes) {
        if (bound.multiply_adds > stop_past) break;
        auto built = tn::tn_build(n, *ops, amplitude_bits(request, n));
        if (!built) break;  // the run stops at this amplitude
        tn::TensorNetwork network = std::move(built).value();
        tn::tn_project_single_values(network);
        std::vector<tn::IndexList> projected = tn::tn_index_lists(network);
        const auto seen = std::find_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.first == projected; });
        if (seen != shapes.end()) {
            bound.multiply_adds += seen->second;
            ++bound.amplitudes;
            continue;
        }
        if (!tn::tn_simplify(network)) break;
        const std::vector<tn::IndexList> lists = tn::tn_index_lists(network);
        const tn::PlanContext context{tn::SearchSettings{}, lists, network.dims, network.open};
        double cheapest = std::numeric_limits<double>::infinity();
        for (const std::vector<tn::Step>& seed : tn::tn_sweep_seed_plans(network)) {
            if (seed.size() + 1 == lists.size()) cheapest = std::min(cheapest, tn::tn_evaluate_plan(context, seed).total());
        }
        // As the run counts it: a network folded to one scalar still reads that entry.
        shapes.emplace_back(std::move(projected), std::max(cheapest, 1.0));
        bound.multiply_adds += shapes.back().second;
        ++bound.amplitudes;
    }
    return bound;
}

std::uint64_t slice_thread_count(double largest_tensor, std::uint64_t slices, std::uint64_t processors) {
    const std::uint64_t by_memory =
        std::max<std::uint64_t>(tn::saturating_u64(std::floor(slice_allowance_bytes / (16.0 * 6.0 * largest_tensor))), 1);
    return std::max<std::uint64_t>(1, std::min({by_memory, slices, std::max<std::uint64_t>(processors, 1)}));
}

namespace {

// The amplitude of a simplified network along a plan found for it.
Result<TnAmplitude> contract_planned(const tn::TensorNetwork& network, const tn::ContractionPlan& plan,
                                     std::uint64_t memory_bytes) {
    // A plan that would not fit the job's memory never starts.
    if (plan.largest_tensor * 16.0 > static_cast<double>(memory_bytes)) {
        const double log2_entries = portable_log(std::max(plan.largest_tensor, 1.0)) / 0.6931471805599453;
        return fail(qasm::with_code("J011", "the contraction's largest tensor holds 2^" + two_decimals(log2_entries) +
                                                " entries, more than this job's memory of " +
                                                std::to_string(memory_bytes) +
                                                " bytes; ask for fewer qubits or a shallower circuit"));
    }
    std::vector<std::uint64_t> sliced_dims;
    double t_double = 1.0;
    for (std::uint32_t i : plan.sliced) {
        sliced_dims.push_back(network.dims[i]);
        t_double *= static_cast<double>(network.dims[i]);
    }
    const std::uint64_t t = std::max<std::uint64_t>(tn::saturating_u64(t_double), 1);
    const std::uint64_t threads = slice_thread_count(plan.largest_tensor, t, logical_processor_count());
    const std::uint64_t chunk = (t + threads - 1) / threads;
    const std::uint64_t chunks = (t + chunk - 1) / chunk;
    std::vector<tn::SliceSlot> slots(t);
    const tn::SliceContext context{&network, &plan, sliced_dims};
    std::vector<Status> outcomes(chunks);
    const auto run_chunk = [&](std::uint64_t c) {
        const std::uint64_t first = c * chunk;
        const std::uint64_t count = std::min(chunk, t - first);
        outcomes[c] = tn::tn_run_slices(std::span<tn::SliceSlot>(slots).subspan(first, count), context, first, chunks >= 2);
    };
    if (chunks == 1) {
        run_chunk(0);
    } else if (auto done = sv_scoped_threads(chunks, run_chunk); !done) {
        return std::move(done).take_error();
    }
    for (Status& outcome : outcomes)
        if (!outcome) return std::move(outcome).take_error();
    std::vector<tn::Cd> sum;
    for (std::uint64_t s = 0; s < t; ++s) {
        if (std::holds_alternative<std::monostate>(slots[s])) return fail("every slice ran");
    }
    for (std::uint64_t s = 0; s < t; ++s) {
        if (const auto* error = std::get_if<tn::TnError>(&slots[s])) return fail(tn::tn_error_text(*error));
        const tn::Tensor& value = std::get<tn::Tensor>(slots[s]);
        if (s == 0) {
            sum = value.data;
            continue;
        }
        for (std::size_t k = 0; k < std::min(sum.size(), value.data.size()); ++k) sum[k] += value.data[k];
    }
    TnAmplitude out;
    out.value = sum.empty() ? tn::Cd(0, 0) : sum[0];
    // A network that simplification folds to one scalar still costs the read of that entry.
    out.flops = std::max(plan.multiply_adds, 1.0) * plan.slices;
    out.plan = plan;
    return out;
}

}  // namespace

Result<TnAmplitude> tn_amplitude(std::uint32_t n, std::span<const SvOp> ops, std::span<const std::uint8_t> bits,
                                 std::uint64_t restarts, const tn::SearchSettings& settings, std::uint64_t memory_bytes,
                                 std::optional<TnOrder>* order) {
    auto built = tn::tn_build(n, ops, bits);
    if (!built) return fail(tn::tn_error_text(built.error()));
    tn::TensorNetwork network = std::move(built).value();
    if (auto done = tn::tn_simplify(network); !done) return std::move(done).take_error();
    std::vector<tn::IndexList> lists = tn::tn_index_lists(network);
    // The amplitudes of one job differ in their output bits alone, so their networks mostly
    // share a shape, and the search, often the larger part of the work, runs once for them.
    const bool kept = order != nullptr && order->has_value() && (*order)->lists == lists &&
                      (*order)->dims == network.dims && (*order)->open == network.open;
    if (!kept) {
        const std::vector<std::vector<tn::Step>> seeds = tn::tn_sweep_seed_plans(network);
        auto searched = tn::tn_search_order(lists, network.dims, network.open, settings, restarts, seeds);
        if (!searched) return std::move(searched).take_error();
        if (order != nullptr) {
            const std::uint64_t before = order->has_value() ? (*order)->searches : 0;
            *order = TnOrder{std::move(lists), network.dims, network.open, std::move(searched).value(), before + 1};
        } else {
            return contract_planned(network, *searched, memory_bytes);
        }
    }
    return contract_planned(network, (*order)->plan, memory_bytes);
}

Status run_tensor_network(const RunInput&, const CircuitJob& job, const Plan& plan, Json& result) {
    std::optional<TnOrder> order;
    const std::uint64_t restarts = path_restarts_option(job.options);
    auto ops = job.program.sv_ops();
    if (!ops) return std::move(ops).take_error();
    Json accuracy = Json::object();
    accuracy["class"] = "exact";
    set_member(result, "accuracy", std::move(accuracy));
    const std::uint32_t n = job.program.num_qubits;
    double flops = 0.0;
    Json amplitudes = Json::array();
    for (const std::string& request : job.amplitudes) {
        const std::vector<std::uint8_t> bits = amplitude_bits(request, n);
        auto amplitude = tn_amplitude(n, *ops, bits, restarts, tn::SearchSettings{}, plan.memory_bytes, &order);
        if (!amplitude) return std::move(amplitude).take_error();
        Json entry = Json::object();
        entry["bits"] = request;
        entry["re"] = json_number(amplitude->value.real());
        entry["im"] = json_number(amplitude->value.imag());
        amplitudes.push_back(std::move(entry));
        flops += amplitude->flops;
    }
    set_member(result, "amplitudes", std::move(amplitudes));
    set_member(result, "contraction_flops", json_number(flops));
    return {};
}

}  // namespace vop::run
