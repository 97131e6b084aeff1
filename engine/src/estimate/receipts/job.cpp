/*
 * Turns one frontier entry of an estimate run into a self-contained job, runs such a job through
 * the physical model, and writes jobs and estimates as byte records for BLAKE3. The job that is
 * run and the job that is hashed are the same struct, so the digest pins the inputs the model
 * gets. The order and width of the writes are the format: moving, adding or dropping one changes
 * the digest, and receipts already signed stop matching.
 */
#include "estimate/receipts/job.hpp"

#include <string_view>

#include "core/bits.hpp"

namespace vop::estimate {

namespace {

// A binary record: big-endian integers, doubles by their bits, texts after their length.
class Record {
public:
    // The tag separates the kinds of record, so a job and an estimate cannot share their opening
    // bytes. The 0x01 after it is the version byte.
    explicit Record(std::string_view tag) {
        bytes_.reserve(320);
        bytes_.insert(bytes_.end(), tag.begin(), tag.end());
        bytes_.push_back(0x01);
    }
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void flag(bool f) { bytes_.push_back(f ? 1 : 0); }
    void u64(std::uint64_t v) {
        // The most significant byte goes first whatever the machine's own byte order: 258 is
        // written as six zero bytes, then 1, 2.
        for (int shift = 56; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void dbl(double v) { u64(double_bits(v)); }
    void text(std::string_view t) {
        // The length in front keeps neighbouring texts apart: without it "ab", "c" and "a", "bc"
        // would give the same bytes.
        u64(t.size());
        bytes_.insert(bytes_.end(), t.begin(), t.end());
    }
    void raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void optional_u64(const std::optional<std::uint64_t>& v) {
        // The presence byte makes an absent value differ from a present 0: one byte 0 against a
        // byte 1 and eight zero bytes.
        flag(v.has_value());
        if (v) u64(*v);
    }
    // Moves the buffer out, so a record is finished once this is called.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

void write_layout(Record& r, const LogicalLayout& l) {
    r.u64(l.tiles);
    r.u64(l.min_steps);
    r.u64(l.t_states);
    r.u64(l.t_per_rotation);
    r.flag(l.synthesizes);
}

std::uint8_t set_byte(InstructionSet set) { return static_cast<std::uint8_t>(set) + 1; }

// Any text other than the two named counts as a circuit, number 0. The job record later writes
// this number plus one.
std::uint8_t origin_number(const std::string& origin) {
    if (origin == "routine") return 2;
    if (origin == "counts") return 1;
    return 0;
}

}  // namespace

ResourceJob job_from_estimate(const EstimateRun& run, std::size_t index) {
    const CountOutcome& c = run.counts;
    // An index past the end of the frontier throws std::out_of_range here, before any of the job
    // is filled in.
    const EstimateRecord& entry = run.frontier.at(index);
    ResourceJob job;
    job.t_depth = c.t_depth;
    job.depth = c.depth;
    job.layout = c.layout;
    job.origin = origin_number(c.origin);
    job.digest = c.digest;
    job.tally = c.tally;
    job.ancillas = c.ancillas;
    job.rotation_t = c.rotation_t;
    job.synthesis = c.synthesis;
    job.each = c.each;
    job.upper = c.upper;
    job.qubit = run.options.qubit;
    job.scheme = entry.scheme;
    // The slowdown comes from the frontier entry and the budget from the run, so jobs of one run
    // can differ in scheme and slowdown while they share counts, qubit and budget.
    job.settings = ModelSettings{model_max_rounds, model_max_distance, run.options.budget, entry.slowdown};
    return job;
}

Result<ClockedRun> run_with_clock(const Json& request, EstimateRun run) {
    auto clock = read_clock(request);
    if (!clock) return fail(clock.error());
    return ClockedRun{std::move(run), *clock};
}

ClockedJob clocked_job(const ClockedRun& run, std::size_t index) {
    ClockedJob job;
    // The tick stays absent on the step clock. Its presence alone is what later selects the
    // reaction-limited model and the clocked digest.
    if (run.clock.reaction_limited) job.reaction_ns = run.clock.reaction_ns;
    job.job = job_from_estimate(run.run, index);
    return job;
}

ModelOutcome run_resource_job(const ClockedJob& clocked) {
    const ResourceJob& job = clocked.job;
    // The 0.0 stands in for an absent tick, which the model does not read on the step clock.
    return physical_estimate(job.layout, job.tally.toffolis, job.qubit, job.scheme, job.settings,
                             clocked.reaction_ns.has_value(), clocked.reaction_ns.value_or(0.0));
}

std::vector<std::uint8_t> resource_job_bytes(const ResourceJob& job) {
    Record r("vop:resource-job");
    r.byte(3);
    r.byte(static_cast<std::uint8_t>(job.origin + 1));
    r.raw(job.digest);
    const LogicalTally& t = job.tally;
    for (std::uint64_t v : {t.logical_qubits, t.measurements, t.rotations, t.rotation_layers, t.t_gates, t.toffolis}) r.u64(v);
    r.u64(job.ancillas);
    r.u64(job.rotation_t);
    r.optional_u64(job.t_depth);
    r.optional_u64(job.depth);
    r.dbl(job.synthesis);
    r.dbl(job.each);
    r.flag(job.upper);
    write_layout(r, job.layout);
    r.text(job.qubit.label);
    r.byte(set_byte(job.qubit.instruction_set));
    r.dbl(job.qubit.gate_ns);
    r.dbl(job.qubit.meas_ns);
    r.dbl(job.qubit.clifford_error);
    r.dbl(job.qubit.t_error);
    r.byte(1);
    const CodeScheme& s = job.scheme;
    r.text(s.name);
    r.byte(set_byte(s.instruction_set));
    r.dbl(s.prefactor);
    r.dbl(s.threshold);
    r.i64(s.quadratic);
    r.i64(s.linear);
    r.i64(s.constant);
    r.dbl(s.gate_cycle);
    r.dbl(s.meas_cycle);
    r.dbl(job.settings.budget);
    r.u64(job.settings.slowdown);
    r.u64(job.settings.max_distance);
    r.u64(job.settings.max_rounds);
    return r.take();
}

Digest32 resource_job_digest(const ResourceJob& job) { return blake3(resource_job_bytes(job)); }

Digest32 clocked_job_digest(const ClockedJob& job) {
    const Digest32 plain = resource_job_digest(job.job);
    // A step-clock job keeps the plain digest. With a tick, the plain digest is wrapped in a
    // second record under its own tag, so two jobs that differ only in the tick's bits get
    // different records.
    if (!job.reaction_ns) return plain;
    Record r("vop:resource-job-clocked");
    r.raw(plain);
    r.byte(0x02);
    r.dbl(*job.reaction_ns);
    return blake3(r.take());
}

std::vector<std::uint8_t> resource_estimate_bytes(const PhysicalEstimate& e) {
    Record r("vop:resource-estimate");
    r.text(e.qubit);
    r.text(e.code);
    write_layout(r, e.isa);
    for (double share : e.budget) r.dbl(share);
    r.u64(e.distance);
    r.u64(e.tile_qubits);
    r.dbl(e.step_ns);
    r.u64(e.steps);
    r.dbl(e.runtime_ns);
    r.dbl(e.logical_error);
    r.dbl(e.t_target);
    r.flag(e.factory.has_value());
    if (e.factory) {
        const TFactory& f = *e.factory;
        // The number of rounds goes before the rounds, so the factory fields after them cannot be
        // taken for another round.
        r.u64(f.rounds.size());
        for (const FactoryRound& round : f.rounds) {
            r.byte(round.reed_muller ? 2 : 1);
            r.u64(round.distance);
            r.u64(round.copies);
            r.u64(round.unit_qubits);
            r.dbl(round.duration_ns);
            r.dbl(round.failure);
            r.dbl(round.output_error);
        }
        r.u64(f.qubits);
        r.dbl(f.duration_ns);
        r.dbl(f.output_error);
        r.u64(f.outputs);
    }
    r.u64(e.factories);
    r.u64(e.algorithm_qubits);
    r.u64(e.factory_qubits);
    r.u64(e.physical_qubits);
    return r.take();
}

Digest32 resource_estimate_digest(const PhysicalEstimate& estimate) { return blake3(resource_estimate_bytes(estimate)); }

}  // namespace vop::estimate
