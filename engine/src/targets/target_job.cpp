/*
 * Turns a request that names a device target into a circuit placed on that target with its noise
 * model, and writes the "target" member of a result. prepare_unchecked_target_run resolves the
 * target, checks the job, converts the program to a dyadic circuit and hands it to
 * place_with_noise; check_target_job then proves the placement, and prepare_target_run does both
 * in turn. Two one-entry caches, for the placed circuit and for the written document, are shared
 * between threads; their mutexes cover only the lookup and the store, so the slow work runs
 * unlocked.
 */
#include "targets/target_job.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "catalog/catalog.hpp"
#include "forms/dyadic.hpp"
#include "targets/document.hpp"
#include "targets/resolve.hpp"

namespace vop::targets {

// The placement and noise of the circuit last placed: a program run again on one target (its
// shots or seed changed, a receipt checked again) is placed and modelled the same, bit for bit.
struct PlacedCircuit {
    std::shared_ptr<const Target> target;
    CompactCircuit circuit;
    std::vector<std::uint32_t> measured;
    std::shared_ptr<const Placement> placement;
    std::shared_ptr<const DeviceNoiseModel> noise;
    // Mutable because the entry is shared as const; it only goes from false to true, so a stale
    // read costs a repeated check and nothing more.
    mutable std::atomic<bool> proved{false};  // its placement passed the check against the circuit
};

namespace {

using Json = nlohmann::ordered_json;

// A member given as null counts as absent. The pointer leads into the request, so it lasts only
// while the request is kept unchanged.
const Json* present(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() || it->is_null() ? nullptr : &*it;
}

std::mutex placed_guard;
std::shared_ptr<const PlacedCircuit> last_placed;

std::shared_ptr<const PlacedCircuit> placed_before(const std::shared_ptr<const Target>& target, const CompactCircuit& circuit,
                                                   const std::vector<std::uint32_t>& measured) {
    // Pointer equality spares the bit comparison when the same target object comes back. The entry
    // is returned by shared pointer, so it outlives a replacement of last_placed by another
    // thread.
    const std::lock_guard<std::mutex> lock(placed_guard);
    if (last_placed && last_placed->circuit == circuit && last_placed->measured == measured &&
        (last_placed->target == target || same_target_bits(*last_placed->target, *target))) {
        return last_placed;
    }
    return nullptr;
}

Result<std::shared_ptr<const PlacedCircuit>> place_with_noise(const std::shared_ptr<const Target>& target,
                                                              const CompactCircuit& circuit,
                                                              const std::vector<std::uint32_t>& measured) {
    if (auto before = placed_before(target, circuit, measured)) return before;
    // The proof is left to check_target_job, so the entry is stored with proved still false.
    auto placement = place_on_target(circuit, measured, *target, PlacementCheck::later);
    if (!placement) return fail(placement.error());
    auto placed = std::make_shared<PlacedCircuit>();
    placed->target = target;
    placed->circuit = circuit;
    placed->measured = measured;
    // Built before the placement is moved from just below, since it reads the placement's costs
    // and circuit.
    placed->noise = std::make_shared<const DeviceNoiseModel>(
        target_noise_model(*target, placement->gate_set.costs, placement->circuit));
    placed->placement = std::make_shared<const Placement>(std::move(placement).value());
    // Two threads that miss together each build an entry; the later store stays in the cache and
    // each caller keeps its own.
    const std::lock_guard<std::mutex> lock(placed_guard);
    last_placed = placed;
    return std::shared_ptr<const PlacedCircuit>(std::move(placed));
}

}  // namespace

std::vector<std::uint32_t> measured_qubits(const qasm::Program& program) {
    std::vector<std::uint32_t> qubits;
    for (const qasm::MeasurementPair& m : program.measurements) qubits.push_back(m.qubit);
    // Sorting first brings equal qubits together, which std::unique needs: 3, 1, 3 becomes 1, 3, 3
    // and then 1, 3.
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    return qubits;
}

Result<UncheckedTargetJob> prepare_unchecked_target_run(const Json& request) {
    const Json null = nullptr;
    // A request without a target reaches the resolver as null, so the resolver gives the answer
    // for that case too.
    const Json* member = request.is_object() && request.contains("target") ? &request["target"] : &null;
    auto target = resolve_shared_target(*member);
    if (!target) return fail(target.error());
    if (present(request, "noise") != nullptr) {
        return fail("a job with a target takes its noise from the target's calibration: give \"noise\" or \"target\", not both");
    }
    auto checked = run::check_job_request(request, run::builtin_job_services(), false);
    if (!checked) return fail(checked.error());
    if (!checked->amplitudes.empty()) {
        return fail("a run on a target is noisy: it answers counts and expectation values, not amplitudes");
    }
    const qasm::Program& program = checked->program;
    if (program.steps) {
        return fail("a run on a target takes programs whose measurements all come at the end: this one measures a qubit "
                    "and then acts on it, resets one after its first gate, or acts on measured bits");
    }
    auto circuit = qasm::dyadic_circuit(program, false);
    if (!circuit) {
        return fail("a run on a target compiles the program exactly to the device's own gates, so every angle must be a "
                    "dyadic multiple of 2\u03c0 (2\u03c0m/2^k): " +
                    qasm::diagnostic_text(circuit.diagnostic()));
    }
    const std::vector<std::uint32_t> measured = measured_qubits(program);
    auto placed = place_with_noise(*target, circuit->circuit, measured);
    if (!placed) return fail(placed.error());
    // kept.target may be another object than the one just resolved, equal to it bit for bit. The
    // reference named program points into checked, so it must not be used once checked is moved
    // below.
    const PlacedCircuit& kept = **placed;
    return UncheckedTargetJob{
        TargetJob{std::move(checked).value(), kept.target, kept.placement, kept.noise},
        std::move(circuit->circuit), std::move(placed).value()};
}

Status check_target_job(const UncheckedTargetJob& prepared) {
    // The acquire pairs with the release below. A failure is not recorded, so a failing job is
    // checked in full each time and reports its own error again.
    if (prepared.placed && prepared.placed->proved.load(std::memory_order_acquire)) return {};
    Status checked = check_placement(*prepared.job.placement, prepared.circuit, *prepared.job.target);
    if (checked && prepared.placed) prepared.placed->proved.store(true, std::memory_order_release);
    return checked;
}

Result<TargetJob> prepare_target_run(const Json& request) {
    auto prepared = prepare_unchecked_target_run(request);
    if (!prepared) return fail(prepared.error());
    if (auto checked = check_target_job(*prepared); !checked) return fail(checked.error());
    return std::move(prepared->job);
}

namespace {

struct WrittenTarget {
    // Held by value, so the cache compares against its own copy whatever becomes of the caller's
    // target.
    Target target;
    Json document;
    std::string digest;
};

// The document and digest of the target last written: runs on one target write the same ones,
// and writing them is most of the member.
std::shared_ptr<const WrittenTarget> written_target(const Target& target) {
    static std::mutex guard;
    static std::shared_ptr<const WrittenTarget> last;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (last && same_target_bits(last->target, target)) return last;
    }
    Json document = target_to_json(target);
    std::string digest = written_target_digest(document);
    auto written = std::make_shared<const WrittenTarget>(WrittenTarget{target, std::move(document), std::move(digest)});
    const std::lock_guard<std::mutex> lock(guard);
    last = written;
    return written;
}

}  // namespace

Json write_target_member(const TargetJob& job) {
    // Held for the whole function: document refers into it, and another thread may replace the
    // cached entry meanwhile.
    const std::shared_ptr<const WrittenTarget> written = written_target(*job.target);
    const Json& document = written->document;
    Json out = Json::object();
    out["name"] = job.target->name;
    out["hash"] = written->digest;
    out["hash_is"] = "BLAKE3 of the target document's RFC 8785 text";
    // A document without a calibration is written with an empty one: neither reads as null.
    for (const char* name : {"calibration", "source"}) {
        const auto it = document.is_object() ? document.find(name) : document.end();
        const bool given = document.is_object() && it != document.end() && !(it->is_object() && it->empty());
        out[name] = given ? *it : Json(nullptr);
    }
    out["placement"] = write_placement(*job.placement);
    out["noise"] = job.noise->description;
    return out;
}

}  // namespace vop::targets
