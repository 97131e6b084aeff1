/*
 * Feeds hand-built device documents to read_device_document and checks what comes back: the native
 * basis, qubit labels, coupling map, price and other service fields, or the exact error. The
 * documents are put together in two layers, the inner capabilities first and then the outer
 * document that carries them as text, so a test varies one part and leaves the rest valid. The
 * second argument of the reader is the user's basis setting, nullopt where none is given. Device
 * costs are also read on their own through read_device_cost. No test needs a network or shares
 * state with another.
 */
#include "cloud_tasks/cloud_device.hpp"

#include <gtest/gtest.h>

namespace vop::qpu {
namespace {

using targets::NativeBasis;

// The capabilities go in as dumped JSON text, not as a nested object, so the reader has to parse a
// second time. The default name matters: the expected messages for processors begin with "Garnet".
Json device_document(const Json& caps, const char* type = "QPU", const char* name = "Garnet") {
    Json d = Json::object();
    d["deviceType"] = type;
    d["deviceName"] = name;
    d["providerName"] = "Maker";
    d["deviceStatus"] = "ONLINE";
    d["deviceCapabilities"] = caps.dump();
    return d;
}

// A null argument leaves its member out altogether, while an empty array is written as it is, so a
// missing gate set and an empty one can be told apart. The count is Json rather than an integer so
// that a test can pass a fraction or a string.
Json capabilities(const Json& gates, const Json& connectivity, Json count = 3) {
    Json paradigm = Json::object();
    paradigm["qubitCount"] = std::move(count);
    if (!gates.is_null()) paradigm["nativeGateSet"] = gates;
    if (!connectivity.is_null()) paradigm["connectivity"] = connectivity;
    Json c = Json::object();
    c["paradigm"] = paradigm;
    return c;
}

// The graph is empty here, so labels can only come from the qubit count: a count of 3 gives 0, 1,
// 2.
Json fully_connected() { return Json::parse(R"({"fullyConnected": true, "connectivityGraph": {}})"); }

TEST(CloudDevice, BasisOfAProcessorFromItsGateSet) {
    struct Case {
        Json gates;
        std::optional<NativeBasis> basis;
        bool rx_form;
        // Null where the document must be read; otherwise the whole text of the error, and the
        // row's basis goes unused.
        const char* error;
    };
    // Letter case does not matter, and v serves as well as sx. With prx present, cz wins over xx:
    // prx, cz, xx gives prxcz, and only prx with xx gives prxrzxx. The row ending in 7 shows that
    // an entry that is not a string is left out of the message and that names are printed in lower
    // case. An empty and a missing gate set give the same text, with nothing between its two
    // spaces.
    const Case cases[] = {
        {Json::parse(R"(["RZ", "V", "X", "CZ"])"), NativeBasis::rzsxxcz, false, nullptr},
        {Json::parse(R"(["rz", "sx", "x", "cz"])"), NativeBasis::rzsxxcz, false, nullptr},
        {Json::parse(R"(["rx", "rz", "cz", "iswap"])"), NativeBasis::rzsxxcz, true, nullptr},
        {Json::parse(R"(["prx", "cz"])"), NativeBasis::prxcz, false, nullptr},
        {Json::parse(R"(["prx", "cz", "xx"])"), NativeBasis::prxcz, false, nullptr},
        {Json::parse(R"(["prx", "xx"])"), NativeBasis::prxrzxx, false, nullptr},
        {Json::parse(R"(["gpi", "gpi2", "zz"])"), NativeBasis::gpizz, false, nullptr},
        {Json::parse(R"(["GPI", "GPI2", "MS", 7])"), std::nullopt, false,
         "Garnet runs gpi, gpi2, ms as its native gates, and none of the bases this client compiles to"},
        {Json::array(), std::nullopt, false, "Garnet runs  as its native gates, and none of the bases this client compiles to"},
        {Json(), std::nullopt, false, "Garnet runs  as its native gates, and none of the bases this client compiles to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gates.dump());
        auto d = read_device_document(device_document(capabilities(c.gates, fully_connected())), std::nullopt);
        if (c.error) {
            ASSERT_FALSE(d);
            EXPECT_EQ(d.error().kind, ProviderError::Kind::Unsupported);
            EXPECT_EQ(d.error().text, c.error);
            // A refused document has no value to look at, and its row has no basis to dereference
            // below.
            continue;
        }
        ASSERT_TRUE(d) << d.error().display();
        EXPECT_EQ(d.value().basis, *c.basis);
        EXPECT_EQ(d.value().rx_form, c.rx_form);
        EXPECT_FALSE(d.value().simulator);
    }
}

TEST(CloudDevice, SimulatorBasisAndTheBasisSetting) {
    // The gate set names gpi, gpi2 and zz, yet the simulator comes out as rzsxxcz: its own gates
    // do not decide, and the setting does when there is one. With no connectivity given, each of
    // the 3 qubits is joined to the other two.
    auto caps = capabilities(Json::parse(R"(["gpi", "gpi2", "zz"])"), Json());
    auto sim = read_device_document(device_document(caps, "SIMULATOR", "SV1"), std::nullopt);
    ASSERT_TRUE(sim) << sim.error().display();
    EXPECT_TRUE(sim.value().simulator);
    EXPECT_EQ(sim.value().basis, NativeBasis::rzsxxcz);
    EXPECT_FALSE(sim.value().rx_form);
    EXPECT_EQ(sim.value().labels, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(sim.value().map.adjacency, (std::vector<std::vector<std::uint16_t>>{{1, 2}, {0, 2}, {0, 1}}));
    auto set = read_device_document(device_document(caps, "SIMULATOR", "SV1"), NativeBasis::gpizz);
    ASSERT_TRUE(set);
    EXPECT_EQ(set.value().basis, NativeBasis::gpizz);
    // The same setting that a simulator accepts is an error on a processor, even though this one
    // has a usable gate set.
    auto processor = read_device_document(device_document(capabilities(Json::parse(R"(["prx","cz"])"), fully_connected())),
                                          NativeBasis::gpizz);
    ASSERT_FALSE(processor);
    EXPECT_EQ(processor.error().display(),
              "configuration: Garnet is a processor and runs its own native gates: the setting basis is for a simulator");
}

TEST(CloudDevice, QubitCountBounds) {
    // Just outside the range at both ends, then a negative, a fraction and a number in quotes,
    // which is not taken as 3.
    for (const char* bad : {"0", "1025", "-1", "2.5", "\"3\""}) {
        SCOPED_TRACE(bad);
        auto d = read_device_document(device_document(capabilities(Json(), Json(), Json::parse(bad)), "SIMULATOR"), std::nullopt);
        ASSERT_FALSE(d);
        EXPECT_EQ(d.error().display(), ProviderError::answer("qubitCount").display());
    }
    // Both ends of the accepted range.
    for (int good : {1, 1024}) {
        auto d = read_device_document(device_document(capabilities(Json(), Json(), good), "SIMULATOR"), std::nullopt);
        ASSERT_TRUE(d);
        EXPECT_EQ(d.value().labels.size(), static_cast<std::size_t>(good));
    }
}

TEST(CloudDevice, ConnectivityGraphLabelsAndPairs) {
    auto graph = Json::parse(R"({"fullyConnected": false, "connectivityGraph": {"1": ["2"], "2": ["1", "3"], "3": ["2"]}})");
    auto d = read_device_document(device_document(capabilities(Json::parse(R"(["prx","cz"])"), graph)), std::nullopt);
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().labels, (std::vector<std::uint64_t>{1, 2, 3}));
    // Pairs are positions in the sorted labels, not the labels themselves: label 1 is position 0,
    // so "1": ["2"] becomes {0, 1}. Both directions are listed because the graph names each
    // neighbour from both sides.
    auto expected = targets::coupling_map(3, {{0, 1}, {1, 0}, {1, 2}, {2, 1}});
    ASSERT_TRUE(expected);
    EXPECT_EQ(d.value().map.adjacency, expected.value().adjacency);

    struct Bad {
        Json connectivity;
        const char* text;
    };
    // A graph of the wrong type reads the same as a missing one. The last two rows show that
    // labels are checked both as keys and as neighbours.
    const Bad bad[] = {
        {Json(), "no connectivityGraph"},
        {Json::parse(R"({"fullyConnected": false})"), "no connectivityGraph"},
        {Json::parse(R"({"fullyConnected": "yes", "connectivityGraph": []})"), "no connectivityGraph"},
        {Json::parse(R"({"connectivityGraph": {"q1": ["2"]}})"), "qubit label \"q1\""},
        {Json::parse(R"({"connectivityGraph": {"1": ["-2"]}})"), "qubit label \"-2\""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.connectivity.dump());
        auto r = read_device_document(device_document(capabilities(Json::parse(R"(["prx","cz"])"), b.connectivity)), std::nullopt);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ProviderError::Kind::Answer);
        EXPECT_EQ(r.error().text, b.text);
    }
    // Label 3 names itself as its neighbour. Only the start of the message is compared, so the
    // wording after it may change.
    auto self = read_device_document(
        device_document(capabilities(Json::parse(R"(["prx","cz"])"), Json::parse(R"({"connectivityGraph": {"3": ["3"], "5": []}})"))),
        std::nullopt);
    ASSERT_FALSE(self);
    EXPECT_EQ(self.error().text.rfind("connectivity: Coupling", 0), 0u) << self.error().text;

    auto full = read_device_document(device_document(capabilities(Json::parse(R"(["prx","cz"])"), fully_connected())), std::nullopt);
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().labels, (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST(CloudDevice, DocumentMembersAndTheirMessages) {
    // The type is missing too, but the capabilities are the member reported.
    Json no_caps = Json::object();
    no_caps["deviceName"] = "x";
    EXPECT_EQ(read_device_document(no_caps, std::nullopt).error().text, "no `deviceCapabilities`");
    Json not_json = device_document(Json::object());
    not_json["deviceCapabilities"] = "{oops";
    auto r = read_device_document(not_json, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text.rfind("deviceCapabilities: ", 0), 0u);
    EXPECT_EQ(read_device_document(device_document(Json::object()), std::nullopt).error().text, "no `paradigm`");
    Json nameless = device_document(capabilities(Json(), Json()), "SIMULATOR");
    nameless.erase("deviceName");
    EXPECT_EQ(read_device_document(nameless, std::nullopt).error().text, "no `deviceName`");
}

TEST(CloudDevice, ServiceFieldsAndDeviceCost) {
    auto caps = capabilities(Json(), Json());
    // The shot limit is the upper end of shotsRange, and the price is kept as text.
    caps["service"] = Json::parse(
        R"({"deviceCost": {"price": 0.00145, "unit": "shot"}, "updatedAt": "2026-11-05T09:00:00Z", "shotsRange": [1, 100000]})");
    auto d = read_device_document(device_document(caps, "SIMULATOR"), std::nullopt);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.value().price, (std::pair<std::string, std::string>{"0.00145", "shot"}));
    EXPECT_EQ(d.value().updated_at, "2026-11-05T09:00:00Z");
    EXPECT_EQ(d.value().max_shots, 100000u);
    EXPECT_EQ(d.value().provider_name, "Maker");
    EXPECT_EQ(d.value().status, "ONLINE");

    struct Cost {
        const char* json;
        std::optional<std::pair<std::string, std::string>> price;
    };
    // A price may be a number or a string and its unit keeps its letter case. A missing or wrongly
    // typed member gives no price rather than an error.
    const Cost costs[] = {
        {R"({"price": 0.00145, "unit": "shot"})", std::pair<std::string, std::string>{"0.00145", "shot"}},
        {R"({"price": 2, "unit": "minute"})", std::pair<std::string, std::string>{"2", "minute"}},
        {R"({"price": "0.3", "unit": "Minute"})", std::pair<std::string, std::string>{"0.3", "Minute"}},
        {R"({"price": [1], "unit": "shot"})", std::nullopt},
        {R"({"price": 1, "unit": 3})", std::nullopt},
        {R"({"unit": "shot"})", std::nullopt},
    };
    for (const auto& c : costs) EXPECT_EQ(read_device_cost(Json::parse(c.json)), c.price) << c.json;
}

}  // namespace
}  // namespace vop::qpu
