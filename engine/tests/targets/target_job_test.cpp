/*
 * Checks the step from a job request to a prepared run on a target: prepare_target_run gives
 * either the checked program with its target, placement and noise, or an error text. The refusal
 * cases change one thing in a good job, so the words show which step stopped it. The later tests
 * read a prepared job: its measured qubits, and the JSON member that describes its target, whose
 * hash must follow the target's document and not the job.
 */
#include "targets/target_job.hpp"

#include <gtest/gtest.h>

#include "target_support.hpp"
#include "catalog/catalog.hpp"
#include "targets/document.hpp"
#include "targets/resolve.hpp"

namespace vop::targets {
namespace {

using Json = nlohmann::ordered_json;
using test::program;

// The target may be a name or a whole document; both travel as one JSON value.
Json job(const std::string& qasm, Json target = "synthetic-line-5") {
    Json request = Json::object();
    request["qasm"] = qasm;
    request["shots"] = 100;
    request["target"] = std::move(target);
    return request;
}

// Success gives the word "prepared", so a job accepted by mistake shows up as a text mismatch and
// error() is not read from a success.
std::string refusal(const Json& request) {
    auto prepared = prepare_target_run(request);
    return prepared ? "prepared" : prepared.error();
}

TEST(TargetJob, TheNoiseIsTheTargetsOwn) {
    Json with_null = job(test::bell);
    // A null noise counts as no noise, while the empty object below is already enough to clash
    // with the target.
    with_null["noise"] = nullptr;
    EXPECT_EQ(refusal(with_null), "prepared");
    // Refused before the job is checked: the program here is no program at all.
    Json with_noise = job("not a program");
    with_noise["noise"] = Json::object();
    EXPECT_EQ(refusal(with_noise),
              "a job with a target takes its noise from the target's calibration: give \"noise\" or \"target\", not both");
}

TEST(TargetJob, RefusalsByStep) {
    Json untargeted = job(test::bell);
    untargeted.erase("target");
    // A missing target is refused in the same words as a null one.
    EXPECT_EQ(refusal(untargeted), resolve_target(nullptr).error());
    EXPECT_EQ(refusal(job(test::bell, "no-such-device")), resolve_target("no-such-device").error());

    Json amplitudes = job(program(2, "h q[0];\n"));
    amplitudes["amplitudes"] = Json::array({"00"});
    auto checked = run::check_job_request(amplitudes, run::builtin_job_services(), false);
    ASSERT_TRUE(checked) << checked.error();  // the checker takes it; the run on a target does not
    EXPECT_EQ(refusal(amplitudes), "a run on a target is noisy: it answers counts and expectation values, not amplitudes");

    // q[0] is measured and then flipped by x. The next case puts the x before the measurement and
    // is prepared.
    EXPECT_EQ(refusal(job(program(2, "c[0] = measure q[0];\nx q[0];\nc[1] = measure q[1];\n", 2))),
              "a run on a target takes programs whose measurements all come at the end: this one measures a qubit and "
              "then acts on it, resets one after its first gate, or acts on measured bits");
    EXPECT_EQ(refusal(job(program(2, "x q[0];\nc = measure q;\n", 2))), "prepared");

    const std::string fine = refusal(job(program(1, "rz(0.3) q[0];\n")));
    // The start and the end are compared apart, which leaves the wording between them free to
    // change.
    EXPECT_TRUE(fine.starts_with("a run on a target compiles the program exactly to the device's own gates, so every "
                                 "angle must be a dyadic multiple of 2\u03c0 (2\u03c0m/2^k): the angle 0.3 is not a dyadic multiple"))
        << fine;
    EXPECT_TRUE(fine.ends_with(" [Q500]")) << fine;
    // pi/4 is 2π·1/2^3, so m = 1 and k = 3.
    EXPECT_EQ(refusal(job(program(1, "rz(pi/4) q[0];\n"))), "prepared");

    // Placement's own words: six qubits on a five-qubit line.
    EXPECT_EQ(refusal(job(program(6, "h q[0];\n"))),
              "the program needs 6 connected qubits; the target's largest connected part has 5");
}

TEST(TargetJob, MeasuredQubitsAscendingOnce) {
    auto prepared = prepare_target_run(
        job(program(4, "h q[3];\nc[0] = measure q[3];\nc[1] = measure q[1];\nc[2] = measure q[0];\n", 3)));
    ASSERT_TRUE(prepared) << prepared.error();
    // The program measures 3, 1, 0 in that order; the list is sorted, and qubit 2, never measured,
    // is left out.
    EXPECT_EQ(measured_qubits(prepared->checked_job.program), (std::vector<std::uint32_t>{0, 1, 3}));
    // A qubit measured into two bits is named once (a program measuring twice is dynamic, so
    // the list is built by hand).
    qasm::Program twice;
    // Each entry is {qubit, bit}: qubit 3 goes to bits 0 and 3.
    twice.measurements = {{3, 0}, {1, 1}, {0, 2}, {3, 3}};
    EXPECT_EQ(measured_qubits(twice), (std::vector<std::uint32_t>{0, 1, 3}));
}

TEST(TargetJob, TheMember) {
    test::Calibration c;
    c.two_error = 0.01;
    const Target bare = test::calibrated(3, test::line_pairs(3), c, "bare");
    const Json document = target_to_json(bare);
    auto prepared = prepare_target_run(job(test::bell, document));
    ASSERT_TRUE(prepared) << prepared.error();
    const Json member = write_target_member(*prepared);
    std::vector<std::string> members;
    for (const auto& [key, value] : member.items()) members.push_back(key);
    // The order of the members is part of the check, since the names are collected as the object
    // holds them.
    EXPECT_EQ(members, (std::vector<std::string>{"name", "hash", "hash_is", "calibration", "source", "placement", "noise"}));
    EXPECT_EQ(member["name"], "bare");
    // Without a calibration the member is still written, as null.
    EXPECT_TRUE(member["calibration"].is_null());
    EXPECT_EQ(member["source"], document["source"]);
    EXPECT_EQ(member["hash"], target_digest(bare));
    EXPECT_EQ(member["hash_is"], "BLAKE3 of the target document's RFC 8785 text");
    EXPECT_EQ(member["placement"], write_placement(*prepared->placement));
    EXPECT_EQ(member["noise"], prepared->noise->description);

    // A built-in: its own document's members; the same target in two jobs, the same hash.
    auto line = prepare_target_run(job(test::bell));
    // A different program on the same default target, so equal hashes below show that the job has
    // no part in the hash.
    auto again = prepare_target_run(job(program(1, "x q[0];\n")));
    ASSERT_TRUE(line && again);
    const Json builtin = target_to_json(*line->target);
    const Json first = write_target_member(*line);
    EXPECT_EQ(first["calibration"], builtin["calibration"]);
    EXPECT_EQ(first["source"], builtin["source"]);
    EXPECT_EQ(first["hash"], write_target_member(*again)["hash"]);
    // Any change of the document changes the hash.
    Target changed = bare;
    changed.qubits[0].t1_us = 90.0;
    EXPECT_NE(target_digest(changed), member["hash"]);

    // Targets written in turn, equal ones among them (0 and -0 are equal but written apart):
    // each member is its own target's.
    Target signed_zero = bare;
    // Since 0.0 == -0.0, a digest kept from an earlier target and found again by comparing targets
    // with == would be the wrong one here. The list below puts zero on both sides of signed_zero,
    // and changed twice in a row, to meet both a wrong reuse and a right one.
    signed_zero.qubits[1].t1_us = -0.0;
    Target zero = bare;
    zero.qubits[1].t1_us = 0.0;
    const std::vector<const Target*> in_turn = {&bare, &changed, &changed, &zero, &signed_zero, &zero, &bare};
    for (const Target* target : in_turn) {
        // A copy with the target alone replaced. Its placement and noise still belong to bare,
        // which does no harm because the checks below read just the hash, source and name.
        TargetJob written = *prepared;
        written.target = std::make_shared<const Target>(*target);
        const Json own = write_target_member(written);
        const Json document_of = target_to_json(*target);
        EXPECT_EQ(own["hash"], target_digest(*target));
        EXPECT_EQ(own["source"], document_of["source"]);
        EXPECT_EQ(own["name"], target->name);
    }
}

}  // namespace
}  // namespace vop::targets
