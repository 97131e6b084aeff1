/*
 * Pins the records that say how far a fabric member's results can be relied on: the digest of a
 * certificate, the JSON form of its parity tier, the processor's own record, and the rule that
 * admits a wide kernel. Many tests start from one good certificate, change a single field and
 * expect a different digest or a refusal, which shows that the field counts. Exact strings and
 * digests are compared because a change in them changes what gets written out.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sim/fabric/certificate.hpp"
#include "sim/fabric/member.hpp"
#include "receipt/receipt.hpp"
#include "sim/fabric/fabric_test_members.hpp"

namespace {

using Json = nlohmann::ordered_json;

TEST(CertificateDigest, CoversTheDomainTagEveryFieldAndTheNote) {
    // The bytes of the processor's certificate, hashed by b3sum.
    EXPECT_EQ(vop::hex_digest(vop::certificate_digest(vop::certificate_by_definition("vop.rodavar.sv/run", "local/cpu-x86_64"))),
              "d78b0d08c06fe7fd699839b309bf84f723af3e071d7d1ad3e4cba4e133695f24");

    vop::Certificate plain = vop::certificate_by_definition("vop.rodavar.sv/run", "local/cpu-x86_64");
    // The two notes share their text and differ in kind, so d1 and d2 differ only if the kind is
    // hashed along with the text.
    vop::Certificate kind1 = plain;
    kind1.note = vop::CertificateNote{1, "note"};
    vop::Certificate kind2 = plain;
    kind2.note = vop::CertificateNote{2, "note"};
    const auto d0 = vop::certificate_digest(plain);
    const auto d1 = vop::certificate_digest(kind1);
    const auto d2 = vop::certificate_digest(kind2);
    EXPECT_NE(d0, d1);
    EXPECT_NE(d0, d2);
    EXPECT_NE(d1, d2);

    vop::Certificate within = plain;
    // Only the ulp bound changes between these two, from 1 to 2, so the tier's name alone can't be
    // what the digest covers.
    within.parity = vop::ParityTier::within(1, 0.5);
    vop::Certificate wider = plain;
    wider.parity = vop::ParityTier::within(2, 0.5);
    EXPECT_NE(vop::certificate_digest(within), vop::certificate_digest(wider));
    EXPECT_NE(vop::certificate_digest(within), d0);
}

TEST(WriteParity, WritesEachTierAndNonFiniteAsNull) {
    EXPECT_EQ(vop::write_parity(vop::ParityTier::bit_exact()), Json({{"tier", "bit-exact"}}));
    EXPECT_EQ(vop::write_parity(vop::ParityTier::uncertified()), Json({{"tier", "uncertified"}}));
    // JSON has no infinity, so an unbounded absolute error is written as null. The dumped text is
    // compared because it also fixes the order of the members.
    EXPECT_EQ(vop::write_parity(vop::ParityTier::within(3, std::numeric_limits<double>::infinity())).dump(),
              R"({"tier":"within","max_ulp":3,"max_abs":null})");
    EXPECT_EQ(vop::write_parity(vop::ParityTier::statistical(0.99, 1000)).dump(),
              R"({"tier":"statistical","fidelity":0.99,"shots":1000})");
}

TEST(ProcessorRecord, HasEightMembersAndACertificateOfItsKernelAndId) {
    const Json record = vop::processor_record(vop::kernel_spd_propagate);
    // The checks below name all eight members, so a member added to the record has to be added
    // here too. The processor defines the reference results and has no test corpus, hence no
    // corpus member and zero cases.
    ASSERT_EQ(record.size(), 8u);
    EXPECT_FALSE(record.contains("corpus"));
    EXPECT_EQ(record["member"], vop::cpu_member_id());
    EXPECT_EQ(record["key"], "cpu");
    EXPECT_EQ(record["class"], "cpu");
    EXPECT_EQ(record["implementation"], "reference");
    EXPECT_EQ(record["parity"], Json({{"tier", "bit-exact"}}));
    EXPECT_EQ(record["generator"], "definition");
    EXPECT_EQ(record["cases"], 0);
    // Recomputes the digest and doesn't hold a fixed one, because the member's id contains the
    // architecture of the machine that runs the test.
    const auto digest_of = [](std::string_view kernel, std::string_view id) {
        return vop::hex_digest(vop::certificate_digest(vop::certificate_by_definition(kernel, id)));
    };
    EXPECT_EQ(record["certificate"], digest_of(vop::kernel_spd_propagate, vop::cpu_member_id()));
    EXPECT_NE(record["certificate"], digest_of(vop::kernel_sv_run, vop::cpu_member_id()));
    EXPECT_NE(record["certificate"], digest_of(vop::kernel_spd_propagate, "local/cpu-aarch64"));
}

TEST(CpuMember, NamesTheArchitectureAndItsTwoKernels) {
    const vop::CpuMember cpu = vop::cpu_member();
    EXPECT_EQ(cpu.id, "local/cpu-" + std::string(vop::fabric_architecture()));
    ASSERT_EQ(cpu.kernels.size(), 2u);
    EXPECT_EQ(cpu.kernels[0].kernel, "vop.rodavar.circuit/apply");
    EXPECT_EQ(cpu.kernels[1].kernel, "vop.rodavar.circuit2/apply");
    EXPECT_EQ(cpu.kernels[1].certificate.member, cpu.id);
    EXPECT_FALSE(cpu.kernels[0].detail.has_value());
    // rfind with position 0 is a prefix test. The rest of the text depends on the machine, so it
    // is checked through describe_cpu with fixed inputs.
    EXPECT_EQ(cpu.description.rfind(std::string(vop::fabric_architecture()) + "; vector units (asked of the CPU): ", 0), 0u);

    EXPECT_EQ(vop::describe_cpu("x86_64", {true, true, false}, 16),
              "x86_64; vector units (asked of the CPU): sse4.2, avx2; threads: 16");
    // A thread count of 0 is written as 1, and a CPU with none of the flags set says so in words,
    // not with an empty list.
    EXPECT_EQ(vop::describe_cpu("aarch64", {}, 0), "aarch64; vector units (asked of the CPU): none found; threads: 1");
}

TEST(HasWideCertificate, AdmitsOnlyABitExactWideKernelOfTheSameMemberAndImplementation) {
    const vop::FabricMember good = fabric_test::member("local/gpu-a", "gpu-a", 20, true);
    EXPECT_TRUE(vop::has_wide_certificate(good));
    EXPECT_FALSE(vop::has_wide_certificate(fabric_test::member("local/gpu-a", "gpu-a", 20, false)));

    // Puts the given certificate on a member that would otherwise pass, so a refusal can come only
    // from the certificate.
    const auto with_wide = [&](const vop::Certificate& wide) {
        vop::FabricMember m = fabric_test::member("local/gpu-a", "gpu-a", 20, true);
        m.wide = wide;
        return vop::has_wide_certificate(m);
    };
    // The wide field holds either a certificate or the text of a reason for having none. std::get
    // throws on the second, but good was built with a certificate.
    vop::Certificate c = std::get<vop::Certificate>(good.wide);
    // Each copy breaks one condition: a bit-exact claim backed by no cases, another member's id,
    // an implementation other than the "hip-1" of the member's run certificate, and the plain
    // kernel in place of the wide one.
    vop::Certificate no_cases = c;
    no_cases.cases = 0;
    vop::Certificate other_member = c;
    other_member.member = "local/gpu-b";
    vop::Certificate other_impl = c;
    other_impl.implementation = "hip-2";
    vop::Certificate other_kernel = c;
    other_kernel.kernel = "vop.rodavar.sv/run";
    // Even a bound of one ulp is refused: a wide kernel must match bit for bit.
    vop::Certificate within = c;
    within.parity = vop::ParityTier::within(1, 1e-16);
    EXPECT_FALSE(with_wide(no_cases));
    EXPECT_FALSE(with_wide(other_member));
    EXPECT_FALSE(with_wide(other_impl));
    EXPECT_FALSE(with_wide(other_kernel));
    EXPECT_FALSE(with_wide(within));
}

TEST(EnergyNote, SaysTheFabricMetersNoDevice) {
    EXPECT_EQ(vop::energy_note().dump(),
              R"({"unmetered":"no meter brackets a member's run in the engine: the job's own energy is its host process's, not the device's"})");
}

}  // namespace
