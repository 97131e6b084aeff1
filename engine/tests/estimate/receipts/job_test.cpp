/*
 * Checks the byte records that resource jobs and estimates are hashed from. Each sample is built
 * twice, once as a struct for the library to serialize and once as bytes appended by the helpers
 * here, and the two must match byte for byte. The digests of those records are then compared with
 * fixed hashes, and the clocked job with a hash over its own wrapper record. A change to a sample
 * therefore has to be made in both builders, and the fixed hash has to be taken again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "estimate/receipts/job.hpp"
#include "receipt/receipt.hpp"

namespace {

using vop::estimate::ClockedJob;
using vop::estimate::PhysicalEstimate;
using vop::estimate::ResourceJob;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// The record written by hand, field by field, as the receipt's verifier would.
void put_u64(Bytes& b, std::uint64_t v) {
    // The most significant byte goes first, so 4 becomes seven zero bytes and then a 4.
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_f64(Bytes& b, double d) {
    // The bit pattern is copied rather than converted, so two doubles that differ only in their
    // last bit give different records.
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    put_u64(b, v);
}
void put_text(Bytes& b, const std::string& t) {
    // The length in bytes goes in front, so adjacent texts cannot run into each other: "ab" then
    // "c" differs from "a" then "bc".
    put_u64(b, t.size());
    b.insert(b.end(), t.begin(), t.end());
}
// No length is written, because this is used just for the fixed tag that opens a record.
void put_raw(Bytes& b, const std::string& t) { b.insert(b.end(), t.begin(), t.end()); }

ResourceJob sample_job() {
    ResourceJob job;
    job.t_depth = 4;
    job.depth = std::nullopt;
    // The four counts are all different, so two of them swapped in the record would show up.
    job.layout = vop::estimate::LogicalLayout{9, 12, 7, 3, true};
    job.origin = 2;
    for (std::size_t i = 0; i < 32; ++i) job.digest[i] = static_cast<std::uint8_t>(i);
    job.tally = vop::estimate::LogicalTally{2, 1, 2, 1, 5, 0};
    job.ancillas = 0;
    job.rotation_t = 6;
    // This has no exact double, so the hand-written record repeats the same expression to arrive
    // at the same bits.
    job.synthesis = 1e-3 / 3;
    job.each = 1e-3 / 6;
    job.upper = true;
    job.qubit = vop::estimate::reference_qubit("ns-e3");
    job.scheme = vop::estimate::assumed_schemes(vop::estimate::InstructionSet::measurement)[1];
    job.settings = vop::estimate::ModelSettings{3, 51, 1e-3, 4};
    return job;
}

Bytes sample_job_by_hand() {
    Bytes b;
    put_raw(b, "vop:resource-job");
    b.push_back(1);
    b.push_back(3);
    // The struct's origin is 2 but its byte is 3: the field counts from zero and the record from
    // one.
    b.push_back(3);  // routine
    for (std::uint8_t i = 0; i < 32; ++i) b.push_back(i);
    for (std::uint64_t v : {2, 1, 2, 1, 5, 0}) put_u64(b, v);
    put_u64(b, 0);
    put_u64(b, 6);
    // An optional number is a presence byte followed by the value if there is one. Here t_depth
    // gives 1 and then 4, while the empty depth gives a lone 0.
    b.push_back(1);
    put_u64(b, 4);
    b.push_back(0);
    put_f64(b, 1e-3 / 3);
    put_f64(b, 1e-3 / 6);
    b.push_back(1);
    for (std::uint64_t v : {9, 12, 7, 3}) put_u64(b, v);
    b.push_back(1);
    put_text(b, "(ns, 1e-3)");
    b.push_back(1);  // gate
    for (double v : {50.0, 100.0, 0.001, 0.001}) put_f64(b, v);
    b.push_back(1);
    put_text(b, "floquet code");
    b.push_back(2);  // measurement
    put_f64(b, 0.07);
    put_f64(b, 0.01);
    put_u64(b, 4);
    put_u64(b, 8);
    // A negative constant is stored as its 64-bit two's complement, so −8 becomes 2^64 − 8.
    put_u64(b, static_cast<std::uint64_t>(std::int64_t{-8}));
    put_f64(b, 0.0);
    put_f64(b, 3.0);
    // The settings are not written in the order of their initializer: {3, 51, 1e-3, 4} goes out as
    // 1e-3, 4, 51, 3.
    put_f64(b, 1e-3);
    put_u64(b, 4);
    put_u64(b, 51);
    put_u64(b, 3);
    return b;
}

PhysicalEstimate sample_estimate(bool with_factory) {
    PhysicalEstimate e;
    e.qubit = "(ns, 1e-4)";
    e.code = "surface code";
    e.isa = vop::estimate::LogicalLayout{9, 3, 1, 0, false};
    e.budget = {5e-4, 5e-4, 0};
    e.tile_qubits = 50;
    e.step_ns = 2000;
    e.steps = 30;
    e.runtime_ns = 60000;
    e.logical_error = 3e-9;
    e.t_target = 5e-4;
    // The sample agrees with itself: 9 tiles of 50 qubits make 450, and 30 steps of 2000 ns make
    // the runtime of 60000 ns.
    e.algorithm_qubits = 450;
    e.distance = 5;
    if (with_factory) {
        vop::estimate::TFactory f;
        vop::estimate::FactoryRound r;
        r.copies = 2;
        r.unit_qubits = 12;
        r.duration_ns = 4500;
        r.failure = 0.0016;
        r.output_error = 7.1e-4;
        r.distance = 1;
        r.reed_muller = true;
        f.rounds = {r};
        f.qubits = 24;
        f.duration_ns = 4500;
        f.output_error = 7.1e-4;
        f.outputs = 1;
        e.factory = f;
        e.factories = 1;
        e.factory_qubits = 24;
    }
    // Without a factory this relies on factory_qubits starting at zero, giving 450; with one it is
    // 474.
    e.physical_qubits = 450 + e.factory_qubits;
    return e;
}

Bytes sample_estimate_by_hand(bool with_factory) {
    Bytes b;
    put_raw(b, "vop:resource-estimate");
    b.push_back(1);
    put_text(b, "(ns, 1e-4)");
    put_text(b, "surface code");
    for (std::uint64_t v : {9, 3, 1, 0}) put_u64(b, v);
    b.push_back(0);
    for (double v : {5e-4, 5e-4, 0.0}) put_f64(b, v);
    put_u64(b, 5);
    put_u64(b, 50);
    put_f64(b, 2000);
    put_u64(b, 30);
    put_f64(b, 60000);
    put_f64(b, 3e-9);
    put_f64(b, 5e-4);
    if (with_factory) {
        b.push_back(1);
        // The number of rounds precedes the rounds themselves, so the list can be read back
        // without an end marker.
        put_u64(b, 1);
        b.push_back(2);  // reed-muller
        put_u64(b, 1);
        put_u64(b, 2);
        put_u64(b, 12);
        for (double v : {4500.0, 0.0016, 7.1e-4}) put_f64(b, v);
        put_u64(b, 24);
        put_f64(b, 4500);
        put_f64(b, 7.1e-4);
        put_u64(b, 1);
        for (std::uint64_t v : {1, 450, 24, 474}) put_u64(b, v);
    } else {
        // A missing factory is a single 0 byte, but the factory count and factory qubits that
        // follow are still written, as zeros.
        b.push_back(0);
        for (std::uint64_t v : {0, 450, 0, 450}) put_u64(b, v);
    }
    return b;
}

TEST(EstimateResourceJob, RecordsAreWrittenFieldByFieldAndHashedAsB3sumHashesThem) {
    const Bytes job = sample_job_by_hand();
    EXPECT_EQ(vop::estimate::resource_job_bytes(sample_job()), job);
    // b3sum of the bytes above, taken by hand.
    EXPECT_EQ(vop::hex_digest(vop::estimate::resource_job_digest(sample_job())),
              "5d2e9f1d4a97bb9faee4c45c6b609ed3e6ac125e8d84368dc4a596f6d571f235");
    for (bool factory : {false, true}) {
        EXPECT_EQ(vop::estimate::resource_estimate_bytes(sample_estimate(factory)), sample_estimate_by_hand(factory)) << factory;
    }
    // b3sum of sample_estimate_by_hand(true), taken by hand.
    EXPECT_EQ(vop::hex_digest(vop::estimate::resource_estimate_digest(sample_estimate(true))),
              "40ba41e4556f08bfce79b942304c7dbb96c0a2f276ab006d2cbac74da8908646");
}

TEST(EstimateResourceJob, TheReactionClockHashesUnderItsOwnTag) {
    ClockedJob steps{std::nullopt, sample_job()};
    // A job without a reaction time keeps the plain job digest, so the step clock adds nothing to
    // the hash.
    EXPECT_EQ(vop::estimate::clocked_job_digest(steps), vop::estimate::resource_job_digest(steps.job));
    ClockedJob reaction{10000.0, sample_job()};
    Bytes b;
    put_raw(b, "vop:resource-job-clocked");
    b.push_back(1);
    const auto plain = vop::estimate::resource_job_digest(reaction.job);
    b.insert(b.end(), plain.begin(), plain.end());
    b.push_back(2);
    put_f64(b, 10000.0);
    // The tag takes 24 bytes, then 1, the 32-byte plain digest, 1 and the 8-byte time: 24 + 1 + 32
    // + 1 + 8 = 66.
    ASSERT_EQ(b.size(), 66u);
    EXPECT_EQ(vop::estimate::clocked_job_digest(reaction), vop::blake3(b));
    EXPECT_NE(vop::estimate::clocked_job_digest(reaction), vop::estimate::clocked_job_digest(steps));
}

}  // namespace
