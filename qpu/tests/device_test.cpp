/*
 * Checks how a device description becomes a JSON document, identity bytes and a billing statement,
 * and which money, resonator and move values read from JSON are taken or refused. Expected
 * documents are compared as dumped text, so the order of members counts as much as their values.
 * Refusals are compared as whole sentences, so rewording an error in the library fails here. The
 * descriptions are built in memory, and several tests start from the same three-place line.
 */
#include "lib/device.hpp"

#include <gtest/gtest.h>

#include "jobs/member.hpp"
#include "lib/provider_client.hpp"

#include <sys/resource.h>

namespace vop::qpu {
namespace {

// Basis and provenance are left at their defaults, which the first test sees written as rzsxxcz
// and silicon. Changing those defaults therefore changes the expected text below.
DeviceDescription line_of_three() {
    DeviceDescription d;
    d.device = "line";
    d.map = targets::coupling_map(3, {{0, 1}, {1, 2}}).value();
    return d;
}

TEST(DeviceDocument, ConnectivityProvenanceAndOrder) {
    auto d = line_of_three();
    Json doc = description_document(d);
    EXPECT_EQ(doc.dump(), R"({"device":"line","qubits":3,"basis":"rzsxxcz","connectivity":[[0,1],[1,2]],"provenance":"silicon"})");
    // Three places give 3 * 2 / 2 = 3 pairs, each with the lower place first and the list in
    // ascending order.
    d.map = complete_coupling_map(3);
    d.provenance = {Provenance::Kind::Simulator, "sim-a"};
    doc = description_document(d);
    EXPECT_EQ(doc["connectivity"].dump(), "[[0,1],[0,2],[1,2]]");
    EXPECT_EQ(doc["provenance"], "simulator:sim-a");
    EXPECT_EQ((Provenance{Provenance::Kind::Emulator, "e"}.text()), "emulator:e");
    EXPECT_EQ(description_document({{}, "four", complete_coupling_map(4), targets::NativeBasis::gpizz})["connectivity"].dump(),
              "[[0,1],[0,2],[0,3],[1,2],[1,3],[2,3]]");
    // A single place has no pair to couple, and the document must still hold an empty array rather
    // than null.
    auto one = complete_coupling_map(1);
    EXPECT_EQ(one.places(), 1u);
    EXPECT_EQ(description_document({{}, "one", one, targets::NativeBasis::prxcz})["connectivity"], Json::array());
}

// The largest device a describe may give, on a line: its document and identity are built in work
// and memory that grow with its pairs, checked against the pairs written plainly.
TEST(DeviceDocument, TheLargestLineInLinearWork) {
    // 65535 is the largest value a 16-bit place count can hold. In the loop a + 1 is computed as
    // int, so the test against n cannot wrap, and the line gets 65534 pairs.
    const std::uint16_t n = 65535;
    std::vector<targets::PlacePair> pairs;
    for (std::uint16_t a = 0; a + 1 < n; ++a) pairs.emplace_back(a, static_cast<std::uint16_t>(a + 1));
    DeviceDescription d;
    d.device = "line";
    d.map = targets::coupling_map(n, pairs).value();
    // ru_maxrss is a high-water mark of the whole process, so the difference measures growth past
    // the earlier peak. Even one bit for each ordered pair of places would take about 512 MiB and
    // exceed the bound.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const Json doc = description_document(d);
    const std::string identity = member_identity_bytes(d);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L << 10);  // KiB: a quarter of a GiB at most
    ASSERT_EQ(doc["connectivity"].size(), pairs.size());
    // The stride samples 16 of the 65534 pairs, from index 0 to 61485, which keeps the comparison
    // of JSON values short.
    for (std::size_t i = 0; i < pairs.size(); i += 4099)
        EXPECT_EQ(doc["connectivity"][i], Json::array({pairs[i].first, pairs[i].second}));
    std::string expected;
    // Each place is two bytes, high byte first: the pair (255, 256) becomes 00 FF 01 00. The
    // search needs the whole run of pairs unbroken and in order, but lets other identity bytes
    // stand around it.
    for (auto [a, b] : pairs)
        for (std::uint16_t v : {a, b}) expected += {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
    EXPECT_NE(identity.find(expected), std::string::npos);
}

TEST(DeviceDocument, ResonatorsAndMoves) {
    DeviceDescription d;
    d.device = "star";
    d.basis = targets::NativeBasis::prxcz;
    // Place 2 is the resonator, and places 0 and 1 each couple to it and may move into it.
    d.map = targets::resonator_map(3, {{0, 2}, {1, 2}}, {2}, {{0, 2}, {1, 2}}).value();
    Json doc = description_document(d);
    EXPECT_EQ(doc["resonators"].dump(), "[2]");
    EXPECT_EQ(doc["moves"].dump(), "[[0,2],[1,2]]");
    // A device without resonators leaves both members out altogether; it does not write empty
    // arrays.
    EXPECT_FALSE(description_document(line_of_three()).contains("resonators"));
    EXPECT_FALSE(description_document(line_of_three()).contains("moves"));
}

TEST(DeviceBilling, BuiltinStatement) {
    auto s = builtin_billing_statement("sampler-v2", line_of_three());
    EXPECT_EQ(s.source, "sampler-v2");
    EXPECT_FALSE(s.calibration);
    EXPECT_FALSE(s.free_tier);
    EXPECT_EQ(s.billing.kind, Billing::Kind::Note);
    EXPECT_EQ(s.billing.note, "the service states its prices in the person's account, not through this protocol");
    EXPECT_EQ(s.device, description_document(line_of_three()));
}

TEST(DeviceBilling, ReadMoney) {
    struct Case { std::string json; std::optional<std::string> amount; };
    // These strings sit on both sides of the length limits: 30 digits before the point pass and 31
    // fail, 18 digits after it pass and 19 fail.
    const std::string d30(30, '9'), d31(31, '9'), f18(18, '1'), f19(19, '1');
    const Case cases[] = {
        {R"({"amount": "12.50", "currency": "USD"})", "12.50"},
        {R"({"amount": "12", "currency": "EUR"})", "12"},
        {R"({"amount": "05", "currency": "EUR"})", "05"},
        {R"({"amount": ".5", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "5.", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "-1", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "1e3", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "1.2.3", "currency": "EUR"})", std::nullopt},
        {R"({"amount": " 1", "currency": "EUR"})", std::nullopt},
        {R"({"amount": 12.5, "currency": "EUR"})", std::nullopt},
        {R"({"amount": ")" + d30 + R"(", "currency": "EUR"})", d30},
        {R"({"amount": ")" + d31 + R"(", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "1.)" + f18 + R"(", "currency": "EUR"})", "1." + f18},
        {R"({"amount": "1.)" + f19 + R"(", "currency": "EUR"})", std::nullopt},
        {R"({"amount": "1", "currency": ""})", std::nullopt},
        {R"({"amount": "1"})", std::nullopt},
        {R"({"amount": "1", "currency": 3})", std::nullopt},
        {R"(["1"])", std::nullopt},
    };
    // An accepted amount keeps its text exactly, so 05 keeps its zero and 12.50 its last digit. A
    // JSON number is refused even when its value would be fine, since the amount must be a string.
    for (const auto& c : cases) {
        auto m = read_money(Json::parse(c.json));
        EXPECT_EQ(m ? std::optional<std::string>(m->amount) : std::nullopt, c.amount) << c.json;
    }
    EXPECT_EQ(read_money(Json::parse(R"({"amount": "12.50", "currency": "USD"})"))->currency, "USD");
}

TEST(DeviceChecks, ResonatorPlacesAndMoveShapes) {
    EXPECT_EQ(check_resonator_place(Json::parse("4"), 5).value(), 4);
    // With 5 places the valid range is 0 to 4, so 5 is the first value past it. The message
    // repeats the JSON as written, which is why the string case shows its quotes.
    for (const char* bad : {"5", "-1", "2.5", "\"2\""})
        EXPECT_EQ(check_resonator_place(Json::parse(bad), 5).error().display(),
                  std::string("unexpected answer: describe: the resonator ") + bad + " is not one of the device's places");
    EXPECT_EQ(move_shape_error(Json::parse("[1]")).display(), "unexpected answer: describe: the move [1] is not [qubit, resonator]");
}

TEST(ProviderClientAnswers, FixedUnsupportedTexts) {
    EXPECT_EQ(cannot_cancel_error().display(), "unsupported: this client cannot cancel a job");
    EXPECT_EQ(no_exchange_error().display(), "unsupported: this client speaks no open-protocol message");
}

}  // namespace
}  // namespace vop::qpu
