/*
 * Checks how a native program is turned into a JSON document and read back. Fixed cases pin the
 * exact text the writer gives and the exact words of the readers' errors. The item readers for
 * turns, qubits and measurements are tried on their own, then combined in a small reader here. A
 * seeded test writes random programs to text and compares what that small reader and the library's
 * own document reader recover. The last test breaks one member of a good document at a time.
 */
#include "open_provider/native_program.hpp"

#include <gtest/gtest.h>

#include <random>

#include "lib/native_names.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {
namespace {

using targets::Dyadic;
using targets::NativeGate;
using targets::NativeGateKind;

TEST(NativeProgramDocument, OneRzProgram) {
    NativeProgram p;
    p.basis = NativeBasis::rzsxxcz;
    p.layout = {3};
    p.final_layout = {3};
    p.qubits = 1;
    // Gate fields run kind, first qubit, second qubit, then two turns. A turn {m, k} is m/2^k of a
    // full turn, so {1, 2} is a quarter, written as [1,2].
    p.gates = {NativeGate{NativeGateKind::Rz, 3, 0, {1, 2}, {}}};
    Json doc = write_native_program(p);
    std::vector<std::string> keys;
    for (auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "basis", "bits", "gates", "measure", "qasm3"}));
    EXPECT_EQ(doc["format"], "vop.native/1");
    EXPECT_EQ(doc["basis"], "rzsxxcz");
    EXPECT_EQ(doc["bits"], 1);
    EXPECT_EQ(doc["gates"].dump(), R"([{"gate":"rz","qubits":[3],"turns":[[1,2]]}])");
    // final_layout is indexed by bit and holds the qubit measured into it: entry 0 is 3, so bit 0
    // reads qubit 3.
    EXPECT_EQ(doc["measure"].dump(), R"([{"qubit":3,"bit":0}])");
    EXPECT_EQ(doc["qasm3"], targets::write_native_qasm(p));
}

TEST(NativeProgramDocument, GateObjectShapes) {
    EXPECT_EQ(native_gate_json({NativeGateKind::Prx, 1, 0, {1, 1}, {3, 2}}).dump(),
              R"({"gate":"prx","qubits":[1],"turns":[[1,1],[3,2]]})");
    EXPECT_EQ(native_gate_json({NativeGateKind::Cz, 0, 1, {}, {}}).dump(), R"({"gate":"cz","qubits":[0,1]})");
    EXPECT_EQ(native_gate_json({NativeGateKind::Move, 4, 7, {}, {}}).dump(), R"({"gate":"move","qubits":[4,7]})");
    EXPECT_EQ(native_gate_json({NativeGateKind::Sx, 2, 0, {}, {}}).dump(), R"({"gate":"sx","qubits":[2]})");
    NativeProgram empty;
    Json doc = write_native_program(empty);
    EXPECT_EQ(doc["gates"], Json::array());
    EXPECT_EQ(doc["measure"], Json::array());
}

TEST(NativeProgramDocument, ReadingTurns) {
    // `want` is either m/k of the reduced turn, k being the exponent, or the error text. [4, 4] is
    // 4/16 = 1/4, so m = 1, k = 2, printed 1/2; a zero numerator drops to k = 0. [2, 1] fails
    // because m must stay below 2^1, and 1.0 fails because a float is refused even when its value
    // is whole.
    struct Case { const char* json; std::string want; };
    const std::string range = " is not m/2^k of a turn with m < 2^k, k \u2264 32";
    const Case cases[] = {
        {"[1, 1]", "1/1"},
        {"[4, 4]", "1/2"},
        {"[6, 3]", "3/2"},
        {"[0, 12]", "0/0"},
        {"[2, 1]", "[2, 1]" + range},
        {"[1, 33]", "[1, 33]" + range},
        {"[1.0, 1]", "a turn's numerator is a whole number"},
        {"[1, -1]", "a turn's exponent is a whole number"},
        {"[1]", "[1] is not a turn [m, k]"},
        {"\"x\"", "\"x\" is not a turn [m, k]"},
        {"[1, 2, 3]", "[1,2,3] is not a turn [m, k]"},
    };
    for (const auto& c : cases) {
        std::vector<Json> one = {Json::parse(c.json)};
        auto r = collect_native_turns(one);
        std::string got = r ? std::to_string(r.value()[0].m) + "/" + std::to_string(r.value()[0].k) : r.error();
        EXPECT_EQ(got, c.want) << c.json;
    }
    // Two of these three are bad; the first failure in list order is the one reported.
    std::vector<Json> two = {Json::parse("[1, 2]"), Json::parse("[3, 1]"), Json::parse("[1]")};
    EXPECT_EQ(collect_native_turns(two).error(), "[3, 1]" + range);
}

TEST(NativeProgramDocument, ReadingPlacesAndMeasurements) {
    EXPECT_EQ(native_qubit_index(Json::parse("65535")).value(), 65535);
    for (const char* bad : {"65536", "-1", "3.0", "\"2\"", "null"})
        EXPECT_EQ(native_qubit_index(Json::parse(bad)).error(), std::string(bad) + " is not a qubit");
    std::vector<Json> places = {Json::parse("1"), Json::parse("2"), Json::parse("70000")};
    EXPECT_EQ(collect_native_qubits(places).error(), "70000 is not a qubit");
    EXPECT_TRUE(collect_native_qubits({}).value().empty());
    std::vector<std::optional<std::uint16_t>> bits = {4, std::nullopt, 6};
    EXPECT_EQ(collect_native_measurements(bits).error(), "bit 1 measures no qubit");
    std::vector<std::optional<std::uint16_t>> full = {4, 5};
    EXPECT_EQ(collect_native_measurements(full).value(), (std::vector<std::uint16_t>{4, 5}));
}

// A reader of the document written here from the item readers, for the round trip.
NativeProgram read_back(const Json& doc) {
    NativeProgram p;
    p.basis = *parse_basis(doc["basis"].get<std::string>());
    for (const auto& g : doc["gates"]) {
        NativeGate gate;
        const std::string name = g["gate"];
        // Finds the kind by comparing names over enumerator values 0 to 9. A kind numbered above 9
        // would go unmatched and leave gate.kind as it was, so the bound must follow the enum.
        for (int k = 0; k <= 9; ++k)
            if (name == targets::native_gate_name(static_cast<NativeGateKind>(k))) gate.kind = static_cast<NativeGateKind>(k);
        std::vector<Json> qs(g["qubits"].begin(), g["qubits"].end());
        auto places = collect_native_qubits(qs).value();
        gate.a = places[0];
        if (places.size() > 1) gate.b = places[1];
        if (g.contains("turns")) {
            std::vector<Json> ts(g["turns"].begin(), g["turns"].end());
            auto turns = collect_native_turns(ts).value();
            gate.first = turns[0];
            if (turns.size() > 1) gate.second = turns[1];
        }
        p.gates.push_back(gate);
    }
    // One empty slot per bit, filled by the bit number in each entry, so the order of `measure`
    // does not matter. A bit without an entry stays empty and makes collect_native_measurements
    // fail.
    std::vector<std::optional<std::uint16_t>> bits(doc["bits"].get<std::size_t>());
    for (const auto& m : doc["measure"]) bits[m["bit"].get<std::size_t>()] = native_qubit_index(m["qubit"]).value();
    p.final_layout = collect_native_measurements(bits).value();
    return p;
}

// Draws k from 0 to 32 and m below 2^k, the range the reader accepts. The shift is done in 64 bits
// because 2^32 does not fit in 32. normal_turn is needed since the reader returns reduced turns:
// 4/16 comes back as m = 1, k = 2 and would not equal an unreduced original.
Dyadic random_turn(std::mt19937_64& rng) {
    unsigned k = rng() % 33;
    std::uint64_t m = k == 0 ? 0 : rng() % (std::uint64_t{1} << k);
    return normal_turn(m, static_cast<std::uint8_t>(k));
}

TEST(NativeProgramDocument, SeededProgramsReadBackEqual) {
    std::mt19937_64 rng(102);
    // The pools and kNativeBases are both indexed by round % 4, so the pools must stay in the
    // order of that list. Each basis gets 250 of the 1000 rounds.
    const std::vector<NativeGateKind> kinds[] = {
        {NativeGateKind::Rz, NativeGateKind::Sx, NativeGateKind::X, NativeGateKind::Cz, NativeGateKind::Move},
        {NativeGateKind::Prx, NativeGateKind::Cz, NativeGateKind::Move},
        {NativeGateKind::Gpi, NativeGateKind::Gpi2, NativeGateKind::Zz},
        {NativeGateKind::Prx, NativeGateKind::Rz, NativeGateKind::Xx},
    };
    for (int round = 0; round < 1000; ++round) {
        NativeProgram p;
        p.basis = targets::kNativeBases[round % 4];
        const auto& pool = kinds[round % 4];
        std::size_t places = 2 + rng() % 8;
        std::size_t bits = 1 + rng() % places;
        for (std::size_t i = 0; i < bits; ++i) {
            p.layout.push_back(static_cast<std::uint16_t>(i));
            // Drawn independently, so two bits may name the same qubit; the readers have to accept
            // that.
            p.final_layout.push_back(static_cast<std::uint16_t>(rng() % places));
        }
        p.qubits = static_cast<std::uint8_t>(bits);
        for (std::size_t g = rng() % 20; g > 0; --g) {
            NativeGate gate;
            gate.kind = pool[rng() % pool.size()];
            gate.a = static_cast<std::uint16_t>(rng() % places);
            // Adds an offset of 1 to places - 1, so b differs from a. With 5 places, a = 3 and a
            // draw of 2, b is (3 + 1 + 2) % 5 = 1. places is at least 2, which keeps the inner
            // modulus from being zero.
            if (targets::native_gate_is_pair(gate.kind)) gate.b = static_cast<std::uint16_t>((gate.a + 1 + rng() % (places - 1)) % places);
            // These four kinds are written without turns, so a random one would be lost on the way
            // and the comparison would fail.
            if (gate.kind != NativeGateKind::Sx && gate.kind != NativeGateKind::X && gate.kind != NativeGateKind::Cz &&
                gate.kind != NativeGateKind::Move)
                gate.first = random_turn(rng);
            if (gate.kind == NativeGateKind::Prx) gate.second = random_turn(rng);
            p.gates.push_back(gate);
        }
        // Going through text covers printing and parsing, not just the object in memory.
        Json doc = Json::parse(write_native_program(p).dump());
        NativeProgram back = read_back(doc);
        ASSERT_EQ(back.basis, p.basis) << round;
        ASSERT_EQ(back.gates, p.gates) << round;
        ASSERT_EQ(back.final_layout, p.final_layout) << round;
        ASSERT_EQ(doc["bits"], bits);
        auto library = read_native_document(doc);
        ASSERT_TRUE(library) << library.error();
        ASSERT_EQ(library.value().gates, p.gates) << round;
        ASSERT_EQ(library.value().final_layout, p.final_layout) << round;
        ASSERT_EQ(library.value().basis, p.basis) << round;
    }
}

TEST(NativeProgramDocument, ReadingADocumentBackNamesWhatIsWrong) {
    // Replaces one member of a valid two-bit prxcz document and returns the error, or ok. A null
    // member name leaves the document whole, which shows that the base itself reads.
    auto with = [](const char* member, const char* json) {
        Json doc = Json::parse(R"({"format": "vop.native/1", "basis": "prxcz", "bits": 2,
            "gates": [{"gate": "prx", "qubits": [0], "turns": [[1, 2], [1, 1]]}, {"gate": "cz", "qubits": [0, 1]}],
            "measure": [{"qubit": 1, "bit": 0}, {"qubit": 0, "bit": 1}], "qasm3": ""})");
        if (member) doc[member] = Json::parse(json);
        auto r = read_native_document(doc);
        return r ? std::string("ok") : r.error();
    };
    EXPECT_EQ(with(nullptr, ""), "ok");
    EXPECT_EQ(with("format", "\"vop.native/2\""), "a native program has the format vop.native/1");
    EXPECT_EQ(with("basis", "\"Prxcz\""), "a native program's basis is rzsxxcz, prxcz, gpizz or prxrzxx");
    EXPECT_EQ(with("bits", "65"), "a native program has 1 to 64 bits");
    // `bits` is still 2, so listing bit 0 alone leaves bit 1 without a qubit.
    EXPECT_EQ(with("measure", R"([{"qubit": 1, "bit": 0}])"), "bit 1 measures no qubit");
    EXPECT_EQ(with("gates", R"([{"gate": "h", "qubits": [0]}])"), "\"h\" is not a native gate");
    EXPECT_EQ(with("gates", R"([{"gate": "cz", "qubits": [0, 70000]}])"), "70000 is not a qubit");
    EXPECT_EQ(with("gates", R"([{"gate": "rz", "qubits": [0], "turns": [[3, 1]]}])"),
              "[3, 1] is not m/2^k of a turn with m < 2^k, k \u2264 32");
    EXPECT_EQ(with("gates", R"([{"gate": "prx", "qubits": [0], "turns": [[1, 1]]}])"),
              R"({"gate":"prx","qubits":[0],"turns":[[1,1]]} has the wrong number of turns)");
}

}  // namespace
}  // namespace vop::qpu
