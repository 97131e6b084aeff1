/*
 * Checks the JSON records built for a provider's job and the key that identifies its device. A
 * DeviceDescription is turned into identity bytes, and their digest with a slug of the name makes
 * the member key. The member then feeds provider_record, while a compiled program, a billing
 * statement and an estimate each have a record of their own. Most expectations are exact bytes or
 * dumped text, so a change in member order or encoding fails here even when the values stay the
 * same.
 */
#include "jobs/member.hpp"
#include "jobs/records.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fake_client.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {
namespace {

// Three qubits in a row, 0-1-2, with each pair listed from both ends. The basis is left at its
// default, and the tests below show that it reads as rzsxxcz and a default provenance as silicon.
DeviceDescription provider_records_line_device(std::string name, Provenance provenance = {}) {
    DeviceDescription d;
    d.device = std::move(name);
    d.provenance = std::move(provenance);
    d.map.adjacency = {{1}, {0, 2}, {1}};
    return d;
}

TEST(ProviderMember, KeyOfALineDevice) {
    // b3sum over the bytes written out by hand: tag, version, name, 0, basis, 3 qubits, (0,1), (1,2), provenance.
    EXPECT_EQ(member_key(provider_records_line_device("Lab QPU 7")), "remote/qpu-lab-qpu-7-f56d1d4edc5c");
    // Numbers take two bytes, high byte first: 3 qubits are 00 03 and the pair (1,2) is 00 01 00
    // 02. The length 57 is 22 + 1 + 9 + 1 + 7 + 2 + 4 + 4 + 7, and it must be given because a
    // string built from the pointer alone would stop at the first zero byte.
    EXPECT_EQ(member_identity_bytes(provider_records_line_device("Lab QPU 7")),
              std::string("vop:quantum-qpu-member\x01Lab QPU 7\0rzsxxcz\0\x03\0\0\0\x01\0\x01\0\x02silicon", 57));
}

// Letters become lower case, and each other character that is not a digit becomes one hyphen. It
// works by character and not by byte: ü is two bytes in UTF-8 but gives one hyphen. Hyphens are
// neither merged nor trimmed, and an empty name stays empty.
TEST(ProviderMember, Slugs) {
    EXPECT_EQ(device_slug("Lab QPU 7"), "lab-qpu-7");
    EXPECT_EQ(device_slug("Düsseldorf_1"), "d-sseldorf-1");
    EXPECT_EQ(device_slug("量子"), "--");
    EXPECT_EQ(device_slug(""), "");
}

TEST(ProviderMember, WhatChangesTheKey) {
    const std::string base = member_key(provider_records_line_device("q"));
    EXPECT_EQ(member_key(provider_records_line_device("q")), base);
    // a and b differ only in the text, a and sim only in the kind, so each part of the provenance
    // is shown to count by itself.
    Provenance a{Provenance::Kind::Emulator, "a"}, b{Provenance::Kind::Emulator, "b"}, sim{Provenance::Kind::Simulator, "a"};
    EXPECT_NE(member_key(provider_records_line_device("q", a)), member_key(provider_records_line_device("q", b)));
    EXPECT_NE(member_key(provider_records_line_device("q", a)), member_key(provider_records_line_device("q", sim)));
    EXPECT_NE(member_key(provider_records_line_device("q", sim)), base);

    // A pair listed only in the higher qubit's list adds nothing; a pair listed both ways adds it once.
    DeviceDescription one_way = provider_records_line_device("q");
    // Here (0,1) stands only in the list of qubit 1, so just (1,2) is written, the same as for the
    // device called fewer. The base device lists (0,1) from qubit 0 as well and gets another key.
    one_way.map.adjacency = {{}, {0, 2}, {1}};
    DeviceDescription fewer = provider_records_line_device("q");
    fewer.map.adjacency = {{}, {2}, {1}};
    EXPECT_EQ(member_identity_bytes(one_way), member_identity_bytes(fewer));
    EXPECT_NE(member_key(one_way), base);

    DeviceDescription gpizz = provider_records_line_device("q");
    gpizz.basis = targets::NativeBasis::gpizz;
    EXPECT_NE(member_key(gpizz), base);

    DeviceDescription resonator = provider_records_line_device("q");
    resonator.map.resonators = {{2, {0, 1}}};
    const std::string bytes = member_identity_bytes(resonator);
    // Only the tail is compared: the word, a zero byte, then 2, 0 and 1 as two-byte numbers, and
    // the provenance last. That is 9 + 1 + 2 + 2 + 2 + 7 bytes less the zero byte that already
    // belongs to the first number, which makes 22.
    EXPECT_EQ(bytes.substr(bytes.size() - std::string("resonator\0\x02\0\0\0\x01silicon", 22).size()),
              std::string("resonator\0\x02\0\0\0\x01silicon", 22));
}

// The scripted client gives back whatever describe_answer_ holds. A description must lead to the
// same key as the direct call above, and an error must come through unchanged.
TEST(ProviderMember, DescribedThroughTheClient) {
    testing::ScriptedClient client;
    client.describe_answer_ = provider_records_line_device("Lab QPU 7");
    auto member = describe_provider_member(client);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->key, "remote/qpu-lab-qpu-7-f56d1d4edc5c");
    EXPECT_EQ(member->description.device, "Lab QPU 7");
    client.describe_answer_ = ProviderError::transport("refused");
    auto failed = describe_provider_member(client);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "transport: refused");
}

TEST(ProviderRecords, ProviderRecordProtocolAndDigest) {
    ProviderMember member{provider_records_line_device("Lab QPU 7"), "k"};
    BillingStatement described;
    // The members stand out of order on purpose, so a digest taken over the text as received would
    // not match the one expected below.
    described.device = Json::parse(R"({"b": [1, 2], "a": "x"})");
    struct Case {
        ProviderKind kind;
        std::string source, protocol;
    } cases[] = {
        {ProviderKind::Http, "", "vop.rodavar.provider/1"},       {ProviderKind::Process, "unnamed", "vop.rodavar.provider/1"},
        {ProviderKind::SamplerV2, "", "sampler-v2"},              {ProviderKind::CloudTasks, "unnamed", "cloud-tasks"},
        {ProviderKind::PrxCircuits, "", "prx-circuits"},          {ProviderKind::NativeTurns, "", "native-turns"},
        {ProviderKind::Http, "Unnamed", "Unnamed"},               {ProviderKind::Http, "lab/2", "lab/2"},
    };
    // An empty source or exactly "unnamed" falls back to the protocol of the kind. The comparison
    // is case-sensitive, so "Unnamed" is kept as a name, just like "lab/2".
    for (const auto& c : cases) {
        described.source = c.source;
        Json r = provider_record("lab", c.kind, member, described);
        EXPECT_EQ(r["protocol"], c.protocol) << c.source;
    }
    // The loop leaves the source at "lab/2", so it is cleared to get the kind's own protocol
    // again.
    described.source = "";
    Json r = provider_record("lab", ProviderKind::Http, member, described);
    Json without_digest = r;
    without_digest.erase("describe");
    EXPECT_EQ(without_digest.dump(), R"({"name":"lab","kind":"http","protocol":"vop.rodavar.provider/1","device":"Lab QPU 7",)"
                                     R"("provenance":"silicon","qubits":3,"basis":"rzsxxcz"})");
    // The text above was compared with this member erased, so its place at the end needs a check
    // of its own.
    EXPECT_EQ((--r.end()).key(), "describe");
    // Member order does not change the digest: it is taken over the RFC 8785 text {"a":"x","b":[1,2]}.
    EXPECT_EQ(r["describe"], hex_digest(blake3(std::string(R"({"a":"x","b":[1,2]})"))));
    described.device = Json::parse(R"({"a": "x", "b": [1, 2]})");
    EXPECT_EQ(provider_record("lab", ProviderKind::Http, member, described)["describe"], r["describe"]);
}

// Without qubit names the record ends at "checked"; with them, qubit_names follows as one more
// member.
TEST(ProviderRecords, CompiledRecord) {
    NativeProgram empty;
    Json e = compiled_program_record(empty, std::nullopt);
    EXPECT_EQ(e["native_gates"], 0);
    EXPECT_EQ(e["two_qubit_gates"], 0);
    EXPECT_EQ((--e.end()).key(), "checked");

    NativeProgram p;
    p.basis = targets::NativeBasis::prxcz;
    p.layout = {2, 0};
    p.final_layout = {0, 2};
    p.swaps = 1;
    p.qubits = 3;
    // Three gates, of which the cz and the move act on two qubits, so the counts are 3 and 2. The
    // swap count is a separate field and adds to neither.
    p.gates = {{targets::NativeGateKind::Prx, 0, 0, {1, 2}, {0, 0}},
               {targets::NativeGateKind::Cz, 0, 1, {}, {}},
               {targets::NativeGateKind::Move, 1, 2, {}, {}}};
    Json c = compiled_program_record(p, QubitNames{{2, "QB3"}, {0, "QB1"}});
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"basis", "program", "hash", "qasm3", "native_gates", "two_qubit_gates", "swaps",
                                              "layout", "final_layout", "checked", "qubit_names"}));
    EXPECT_EQ(c["basis"], "prxcz");
    EXPECT_EQ(c["native_gates"], 3);
    EXPECT_EQ(c["two_qubit_gates"], 2);
    EXPECT_EQ(c["qasm3"], targets::write_native_qasm(p));
    // "program" is the digest of the same text that "qasm3" carries, so either one can be checked
    // against the other.
    EXPECT_EQ(c["program"], hex_digest(blake3(targets::write_native_qasm(p))));
    EXPECT_EQ(c["layout"].dump(), "[2,0]");
    EXPECT_EQ(c["final_layout"].dump(), "[0,2]");
    // The names were given with qubit 2 first and come out by ascending number.
    EXPECT_EQ(c["qubit_names"].dump(), R"({"0":"QB1","2":"QB3"})");
}

// A default Billing is free. Prices stay strings, so "0.30" keeps its last zero. A stated lack of
// price carries "priced":false beside its explanation, while a note carries only "unknown". The
// free tier is added as it was given, whether an object or a bare string.
TEST(ProviderRecords, BillingAndEstimate) {
    Billing free;
    EXPECT_EQ(billing_record(free, std::nullopt).dump(), R"({"free":true})");
    EXPECT_EQ(billing_record(free, Json::parse(R"({"shots":100})")).dump(), R"({"free":true,"free_tier":{"shots":100}})");
    Billing priced{Billing::Kind::Priced, "shot", "0.30", "USD", ""};
    EXPECT_EQ(billing_record(priced, std::nullopt).dump(), R"({"free":false,"unit":"shot","price":"0.30","currency":"USD"})");
    Billing none{Billing::Kind::NoPrice, "", "", "", ""};
    EXPECT_EQ(billing_record(none, Json("t")).dump(),
              R"({"free":false,"priced":false,"unknown":"the provider states that it sets no price","free_tier":"t"})");
    Billing note{Billing::Kind::Note, "", "", "", "ask the operator"};
    EXPECT_EQ(billing_record(note, std::nullopt).dump(), R"({"free":false,"unknown":"ask the operator"})");

    // No estimate and a failed estimate both give "unknown", but with different words, so a reader
    // can tell them apart.
    EXPECT_EQ(read_provider_estimate(std::monostate{}).dump(), R"({"unknown":"the provider gives no estimate"})");
    EXPECT_EQ(read_provider_estimate(EstimateFailure{"HTTP 500: …"}).dump(),
              R"({"unknown":"the provider's estimate failed: HTTP 500: …"})");
    ProviderEstimate only_free;
    only_free.free = true;
    EXPECT_EQ(read_provider_estimate(only_free).dump(), R"({"free":true})");
    ProviderEstimate full;
    full.money = Money{"3.20", "USD"};
    full.unit = "task";
    // JSON has no number for infinity, so the seconds come out as null while the member keeps its
    // place.
    full.seconds = std::numeric_limits<double>::infinity();
    full.note = "n";
    full.at_least = true;
    EXPECT_EQ(read_provider_estimate(full).dump(),
              R"({"free":false,"amount":"3.20","currency":"USD","unit":"task","seconds":null,"note":"n","at_least":true})");
    full.seconds = 30.5;
    // at_least is written only when true; the expected text below has no such member at all.
    full.at_least = false;
    EXPECT_EQ(read_provider_estimate(full).dump(),
              R"({"free":false,"amount":"3.20","currency":"USD","unit":"task","seconds":30.5,"note":"n"})");
}

}  // namespace
}  // namespace vop::qpu
