// The built-in targets: the embedded texts against a builder that writes the four documents from
// their tables (kept here as data), number kinds included, then the loading by name.
#include "targets/builtin/builtin.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "json/json_text.hpp"
#include "receipt/receipt.hpp"
#include "targets/builtin/documents.hpp"
#include "targets/document.hpp"
#include "targets/import/import.hpp"

namespace vop::targets {
namespace {

// One coupled pair of the third document: its two qubits, then the gate's duration and error.
struct CzRow {
    int a, b;
    double duration, error;
};

// Document 1: T1, T2, frequency, readout_error, prob_meas0_prep1, prob_meas1_prep0, readout_length.
const double line_qubits[5][7] = {
    {144.3, 62.62, 4.977, 0.02101, 0.03462, 0.007404, 1400.0},
    {100.7, 90.79, 4.882, 0.02202, 0.0371, 0.006942, 1400.0},
    {95.65, 69.62, 5.026, 0.08, 0.11, 0.05, 1400.0},
    {156.7, 56.28, 4.95, 0.02287, 0.03886, 0.006877, 1400.0},
    {127.6, 131.1, 5.199, 0.01295, 0.01804, 0.007857, 1400.0}};
// One value per qubit, written for both sx and x, so the two gates always carry the same error.
const double line_sx_error[5] = {0.000195, 0.000235, 0.0003376, 0.0003323, 0.0001613};
// Document 2: T1, T2, RANDOMIZED_BENCHMARKING, SIMULTANEOUS_RANDOMIZED_BENCHMARKING, READOUT.
const double ring_qubits[8][5] = {
    {3.596e-05, 1.727e-05, 0.9994, 0.99602, 0.9737},
    {1.695e-05, 2.755e-05, 0.99756, 0.99635, 0.9662},
    {2.833e-05, 2.459e-05, 0.99936, 0.99842, 0.9695},
    {3.039e-05, 2.607e-05, 0.99901, 0.99696, 0.9763},
    {1.856e-05, 2.186e-05, 0.99811, 0.99759, 0.9747},
    {1.834e-05, 1.965e-05, 0.99829, 0.99575, 0.81},
    {3.726e-05, 1.447e-05, 0.999, 0.99879, 0.9544},
    {2.995e-05, 2.798e-05, 0.9986, 0.99761, 0.9706}};
// Follows the keys in ring_document: entry i is the pair i, i+1, and the last one is the closing
// pair "0-7".
const double ring_cz_fidelity[8] = {0.9851, 0.9793, 0.9892, 0.9, 0.9929, 0.9761, 0.988, 0.9922};
// Document 3: t1, t2, frequency, sx and x error, measure error.
const double hex_qubits[27][5] = {
    {0.0001229, 6.197e-05, 5134000000.0, 0.0003906, 0.02362},
    {0.0002049, 0.0001406, 5216000000.0, 0.0004758, 0.01204},
    {0.0002039, 0.0001422, 4810000000.0, 0.0005697, 0.01663},
    {0.0001795, 0.000174, 5235000000.0, 0.0001709, 0.01398},
    {0.0002032, 4.607e-05, 5169000000.0, 0.0001648, 0.02099},
    {7.722e-05, 6.373e-05, 4803000000.0, 0.0005501, 0.02427},
    {0.0001041, 0.0002031, 5054000000.0, 0.0001236, 0.01872},
    {0.0002156, 8.374e-05, 5180000000.0, 0.0005281, 0.09},
    {0.0001963, 0.0001399, 4917000000.0, 0.0004676, 0.01918},
    {8.897e-05, 5.597e-05, 4913000000.0, 0.00015, 0.02116},
    {6.982e-05, 0.00013964, 5001000000.0, 0.0002204, 0.01987},
    {7.936e-05, 4.869e-05, 5154000000.0, 0.0001957, 0.02499},
    {0.0001524, 0.0001963, 4891000000.0, 0.0001578, 0.02574},
    {0.0002139, 0.0002367, 4782000000.0, 0.004, 0.02554},
    {9.219e-05, 0.0001265, 4931000000.0, 0.0001972, 0.02215},
    {0.0002045, 0.0001328, 4811000000.0, 0.0001534, 0.01417},
    {0.0002, 0.0001811, 5053000000.0, 0.0002941, 0.01238},
    {6.032e-05, 5.743e-05, 5229000000.0, 0.0003705, 0.02998},
    {0.0002076, 0.0001809, 4781000000.0, 0.0005929, 0.09},
    {7.791e-05, 0.00015582, 4774000000.0, 0.0003239, 0.006152},
    {0.000118, 0.0001989, 4979000000.0, 0.0004745, 0.01097},
    {0.000182, 0.0002387, 5239000000.0, 0.0004711, 0.02711},
    {0.0001093, 0.0002186, 4915000000.0, 0.0002267, 0.0212},
    {0.0001819, 4.47e-05, 5065000000.0, 0.0003226, 0.01815},
    {0.0001527, 0.000194, 4911000000.0, 0.000541, 0.02956},
    {6.445e-05, 4.056e-05, 5123000000.0, 0.0005698, 0.01489},
    {9.781e-05, 7.349e-05, 4771000000.0, 0.0005059, 0.02667}};
// The cz pairs in document order: a, b, duration, error.
const CzRow hex_cz[28] = {
    {0, 1, 8.73e-08, 0.007937},
    {1, 2, 8.39e-08, 0.005157},
    {1, 4, 7.13e-08, 0.004751},
    {2, 3, 6.64e-08, 0.003504},
    {3, 5, 7.5e-08, 0.01169},
    {4, 7, 8.68e-08, 0.006069},
    {5, 8, 7.87e-08, 0.007385},
    {6, 7, 8.79e-08, 0.01027},
    {7, 10, 6.21e-08, 0.007647},
    {8, 9, 8.74e-08, 0.006571},
    {8, 11, 6.34e-08, 0.00849},
    {10, 12, 7.56e-08, 0.0108},
    {11, 14, 8.32e-08, 0.01069},
    {12, 13, 6.84e-08, 0.06},
    {12, 15, 6.51e-08, 0.005533},
    {13, 14, 6.71e-08, 0.005758},
    {14, 16, 7.87e-08, 0.006515},
    {15, 18, 7.78e-08, 0.00691},
    {16, 19, 6.87e-08, 0.009586},
    {17, 18, 8.31e-08, 0.01052},
    {18, 21, 8.58e-08, 0.009459},
    {19, 20, 7.24e-08, 0.00625},
    {19, 22, 8.73e-08, 0.06},
    {21, 23, 8.07e-08, 0.006494},
    {22, 25, 8.4e-08, 0.007639},
    {23, 24, 6.56e-08, 0.0107},
    {24, 25, 8.89e-08, 0.009872},
    {25, 26, 8.23e-08, 0.00928}};
// Document 4: readout_error, error_1q, t1_us, t2_us.
const double all_qubits[5][4] = {
    {0.002319, 0.0002577, 19580000.0, 513400.0},
    {0.002203, 0.0001725, 7917000.0, 500100.0},
    {0.002685, 0.0003397, 17280000.0, 797000.0},
    {0.004856, 0.000155, 6394000.0, 655800.0},
    {0.005812, 0.0003502, 16220000.0, 211000.0}};
// Ordered as the nested loops in all_document visit the pairs: (0,1), (0,2), (0,3), (0,4), (1,2)
// and on to (3,4). Reordering either side moves errors to the wrong pair.
const double all_edge_error[10] = {0.007283, 0.005555, 0.004481, 0.008785, 0.003728, 0.008282, 0.008434, 0.006286, 0.008838, 0.005022};

// Keeps the order of the pairs as given, since array order counts when the documents are compared.
Json pairs_of(std::initializer_list<std::pair<int, int>> pairs) {
    Json list = Json::array();
    for (auto [a, b] : pairs) list.push_back(Json::array({a, b}));
    return list;
}

// Builds the first document in two halves, configuration and properties, which repeat the device
// name and version. The same directed pair list feeds both coupling maps and the cx entries, so
// they cannot drift apart.
Json line_document() {
    const char* date = "2026-10-01T09:00:00+00:00";
    // Each figure is an object of its own with date, name and unit. The value is a double, so
    // 1400.0 stays a float in the document and is not turned into an integer.
    auto prop = [&](const char* name, const char* unit, double value) {
        return Json{{"date", date}, {"name", name}, {"unit", unit}, {"value", value}};
    };
    // Every link is listed in both directions, eight entries for four links. The imported target
    // is expected to hold each link once, as TheirShapes checks.
    const Json directed = pairs_of({{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 2}, {3, 4}, {4, 3}});
    Json configuration = {{"backend_name", "synthetic-line-5"}, {"backend_version", "1.0.0"}, {"n_qubits", 5},
                          {"basis_gates", {"id", "rz", "sx", "x", "cx"}}, {"coupling_map", directed},
                          {"simulator", false}, {"local", false}, {"conditional", false}, {"open_pulse", false},
                          {"memory", true}, {"max_shots", 100000}};
    // Json::array makes the list of one gate explicit, so the braces cannot be taken for the gate
    // object itself.
    configuration["gates"] = Json::array({Json{{"name", "cx"}, {"parameters", Json::array()},
                                               {"qasm_def", "gate cx q0, q1 { CX q0, q1; }"}, {"coupling_map", directed}}});
    configuration["dt"] = 2.2222222222222221e-10;
    Json qubits = Json::array();
    // These names and the units below run parallel to the seven columns of line_qubits; a changed
    // column order has to be changed in all three.
    const char* names[7] = {"T1", "T2", "frequency", "readout_error", "prob_meas0_prep1", "prob_meas1_prep0", "readout_length"};
    const char* units[7] = {"us", "us", "GHz", "", "", "", "ns"};
    for (const auto& row : line_qubits) {
        Json list = Json::array();
        for (int i = 0; i < 7; ++i) list.push_back(prop(names[i], units[i], row[i]));
        qubits.push_back(list);
    }
    Json gates = Json::array();
    // The braces around a qubit number at the calls make an array, so {q} arrives as [q] and {a,
    // b} as [a, b].
    auto gate = [&](Json qubits_on, const char* g, double error, double length, std::string name) {
        return Json{{"qubits", qubits_on}, {"gate", g},
                    {"parameters", {prop("gate_error", "", error), prop("gate_length", "ns", length)}}, {"name", name}};
    };
    for (int q = 0; q < 5; ++q) {
        const std::string n = std::to_string(q);
        gates.push_back(gate({q}, "id", 0.0, 35.5, "id" + n));
        gates.push_back(gate({q}, "rz", 0.0, 0.0, "rz" + n));
        // sx and x read the same table entry and share the length 35.5; only the gate and entry
        // names differ.
        gates.push_back(gate({q}, "sx", line_sx_error[q], 35.5, "sx" + n));
        gates.push_back(gate({q}, "x", line_sx_error[q], 35.5, "x" + n));
    }
    const double cx[4][2] = {{0.007993, 477.0}, {0.045, 255.0}, {0.006013, 327.0}, {0.00782, 420.0}};
    for (const Json& p : directed) {
        const int a = p[0], b = p[1];
        // Rows are indexed by the smaller qubit, so both directions of a link share one row: (1,
        // 2) and (2, 1) both take row 1, error 0.045 and length 255. The entry name keeps the
        // direction, cx1_2 against cx2_1.
        const auto& v = cx[std::min(a, b)];
        gates.push_back(gate({a, b}, "cx", v[0], v[1], "cx" + std::to_string(a) + "_" + std::to_string(b)));
    }
    // The empty list is written as Json::array() because empty braces would give null, a different
    // type from the one in the embedded text.
    Json properties = {{"backend_name", "synthetic-line-5"}, {"backend_version", "1.0.0"},
                       {"last_update_date", date}, {"qubits", qubits}, {"gates", gates}, {"general", Json::array()}};
    return Json{{"configuration", configuration}, {"properties", properties}};
}

// Builds the second document: the connectivity graph, then the figures per qubit and per pair,
// then the wrapper around them. Qubits appear as string keys here, not as numbers.
Json ring_document() {
    Json graph = Json::object();
    for (int q = 0; q < 8; ++q) {
        // Previous and next neighbour on the ring. Adding 7 instead of subtracting 1 keeps the
        // remainder non-negative: qubit 0 gets "7" and "1".
        graph[std::to_string(q)] = {std::to_string((q + 7) % 8), std::to_string((q + 1) % 8)};
    }
    // The nulls belong to the document. Leaving a key out would make the texts differ, so
    // description and standardError are written even without a value.
    auto fidelity = [](const char* type, double value) {
        return Json{{"fidelityType", {{"name", type}, {"description", nullptr}}}, {"fidelity", value}, {"standardError", nullptr}};
    };
    Json one = Json::object();
    for (int q = 0; q < 8; ++q) {
        const auto& r = ring_qubits[q];
        one[std::to_string(q)] = {
            {"T1", {{"value", r[0]}, {"standardError", nullptr}, {"unit", "S"}}},
            {"T2", {{"value", r[1]}, {"standardError", nullptr}, {"unit", "S"}}},
            {"oneQubitFidelity", {fidelity("RANDOMIZED_BENCHMARKING", r[2]),
                                  fidelity("SIMULTANEOUS_RANDOMIZED_BENCHMARKING", r[3]), fidelity("READOUT", r[4])}}};
    }
    Json two = Json::object();
    // The closing pair is written smaller qubit first, "0-7" and not "7-0".
    const char* keys[8] = {"0-1", "1-2", "2-3", "3-4", "4-5", "5-6", "6-7", "0-7"};
    for (int i = 0; i < 8; ++i) {
        // The extra pair of braces makes the value a list holding one fidelity object, not the
        // object itself.
        two[keys[i]] = {{"twoQubitGateFidelity",
                         {{{"direction", nullptr}, {"gateName", "CZ"}, {"fidelity", ring_cz_fidelity[i]},
                           {"standardError", nullptr},
                           {"fidelityType", {{"name", "INTERLEAVED_RANDOMIZED_BENCHMARKING"}, {"description", nullptr}}}}}}};
    }
    return Json{{"deviceName", "synthetic-ring-8"},
                {"service", {{"shotsRange", {10, 100000}}, {"updatedAt", "2026-10-02T12:00:00Z"}}},
                {"action", {{"openqasm", {{"version", {"1"}}, {"actionType", "openqasm"}}}}},
                {"paradigm", {{"qubitCount", 8}, {"nativeGateSet", {"rx", "rz", "cz"}},
                              {"connectivity", {{"fullyConnected", false}, {"connectivityGraph", graph}}}}},
                {"standardized", {{"oneQubitProperties", one}, {"twoQubitProperties", two}}}};
}

// Builds the third document, where each instruction maps qubit tuples to its figures. The
// per-qubit instructions come from the columns of hex_qubits and the cz entries from hex_cz.
Json heavy_hex_document() {
    Json properties = Json::array();
    for (const auto& r : hex_qubits) properties.push_back({{"t1", r[0]}, {"t2", r[1]}, {"frequency", r[2]}});
    auto per_qubit = [](std::function<Json(int)> value) {
        Json map = Json::object();
        // Keys are written like Python tuples: one qubit is "(0,)" with the trailing comma, and a
        // pair further down is "(0, 1)" with a space after the comma. The spelling must match
        // exactly, as these are object keys.
        for (int q = 0; q < 27; ++q) map[std::string("(").append(std::to_string(q)).append(",)")] = value(q);
        return map;
    };
    Json cz = Json::object();
    for (const CzRow& r : hex_cz) {
        cz[std::string("(").append(std::to_string(r.a)).append(", ").append(std::to_string(r.b)).append(")")] = {
            {"duration", r.duration}, {"error", r.error}};
    }
    Json instructions = Json::object();
    instructions["rz"] = per_qubit([](int) { return Json{{"duration", 0.0}, {"error", 0.0}}; });
    // Column 3 serves both sx and x, and column 4 is the measure error; the first three columns
    // went into qubit_properties above.
    instructions["sx"] = per_qubit([](int q) { return Json{{"duration", 3.2e-08}, {"error", hex_qubits[q][3]}}; });
    instructions["x"] = per_qubit([](int q) { return Json{{"duration", 3.2e-08}, {"error", hex_qubits[q][3]}}; });
    instructions["cz"] = cz;
    instructions["measure"] = per_qubit([](int q) { return Json{{"duration", 1.56e-06}, {"error", hex_qubits[q][4]}}; });
    // reset carries a duration only. An error of 0 added here would be an extra key and break the
    // comparison with the embedded text.
    instructions["reset"] = per_qubit([](int) { return Json{{"duration", 1.6e-06}}; });
    return Json{{"name", "synthetic-heavy-hex-27"}, {"num_qubits", 27}, {"dt", 5e-10},
                {"qubit_properties", properties}, {"instructions", instructions}};
}

// Builds the fourth document. Its counts and gate durations are plain integers, 5 qubits and 210
// for zz, while the calibration figures are doubles, a difference the comparison of kinds relies
// on.
Json all_document() {
    Json qubits = Json::array();
    for (int q = 0; q < 5; ++q) {
        const auto& r = all_qubits[q];
        qubits.push_back({{"qubit", q}, {"readout_error", r[0]}, {"error_1q", r[1]}, {"t1_us", r[2]}, {"t2_us", r[3]}});
    }
    Json edges = Json::array();
    // Counts across both loops, not per row, so the tenth pair (3, 4) takes the last entry of
    // all_edge_error.
    int i = 0;
    for (int a = 0; a < 5; ++a) {
        for (int b = a + 1; b < 5; ++b) edges.push_back({{"qubits", {a, b}}, {"error", all_edge_error[i++]}});
    }
    return Json{{"ok", true}, {"protocol", "vop.rodavar.provider/1"}, {"provider", "synthetic"}, {"device", "all-5"},
                {"provenance", "simulator"}, {"simulator", "a synthetic all-to-all device for the engine's tests"},
                {"qubits", 5}, {"native_gates", {"gpi", "gpi2", "zz"}}, {"connectivity", "all"},
                {"durations", {{"unit", "us"}, {"gates", {{"gpi", 10}, {"gpi2", 10}, {"zz", 210}}}, {"measure", 150}}},
                {"calibration", {{"id", "synthetic-all-5-cal-1"}, {"qubits", qubits}, {"edges", edges}}},
                {"billing", {{"free", true}}}, {"max_shots", 100000}, {"seeded", true}};
}

// Every number of the same kind in both: a whole number written as 1400.0 is a float, 5 an integer.
void expect_same_kinds(const Json& a, const Json& b, const std::string& at) {
    // Numbers are left out of the type comparison because the library has separate types for
    // signed and unsigned integers: a 5 read from text can be unsigned while one built from an int
    // is signed. For numbers only float against integer matters, checked next.
    if (!(a.is_number() && b.is_number())) {
        // ASSERT_EQ leaves only the current call, so a mismatch ends the descent here while the
        // callers go on with the siblings. It also requires this function to return void.
        ASSERT_EQ(a.type(), b.type()) << at;
    }
    if (a.is_number()) {
        EXPECT_EQ(a.is_number_float(), b.is_number_float()) << at << ": " << a.dump() << " and " << b.dump();
    } else if (a.is_array()) {
        // The length comes from a alone, so the walk expects two documents with the same elements
        // and keys.
        for (std::size_t i = 0; i < a.size(); ++i) expect_same_kinds(a[i], b[i], at + "[" + std::to_string(i) + "]");
    } else if (a.is_object()) {
        auto ia = a.begin();
        auto ib = b.begin();
        for (; ia != a.end(); ++ia, ++ib) {
            ASSERT_EQ(ia.key(), ib.key()) << at;
            // The path grows on the way down from an empty start, so a failure names its place,
            // such as .configuration.gates[0].name.
            expect_same_kinds(*ia, *ib, at + "." + ia.key());
        }
    }
}

// Parses a text and records a failure if it is not valid JSON. It returns a value, so it cannot
// use ASSERT; it falls back to a null document, and the caller's own checks then fail as well.
Json embedded(std::string_view text) {
    auto value = read_json_text(text);
    // The error is read only when there is one, because the message is built from a result that
    // may hold a value.
    EXPECT_TRUE(value) << (value ? "" : value.error());
    return value ? *value : Json();
}

TEST(BuiltinDocuments, TheEmbeddedTextsAreTheDocumentsOfTheTables) {
    const std::pair<std::string_view, Json> cases[] = {
        {builtin_line_5_document, line_document()},
        {builtin_ring_8_document, ring_document()},
        {builtin_heavy_hex_27_document, heavy_hex_document()},
        {builtin_all_5_document, all_document()},
    };
    for (const auto& [text, built] : cases) {
        const Json carried = embedded(text);
        // Compares the content in canonical form, where layout and key order do not matter. The
        // walk on the next line adds the number kinds and names the place of a difference.
        EXPECT_EQ(canonical_json(carried), canonical_json(built));
        expect_same_kinds(carried, built, "");
        // Keeps every embedded text below 16384 bytes.
        EXPECT_LT(text.size(), 16u * 1024u);
    }
}

TEST(BuiltinDocuments, EachImportsInItsRowsFormat) {
    for (const BuiltinTarget& row : builtin_targets()) {
        const Json document = embedded(row.document);
        // The format is first detected from the content alone and must agree with the name in the
        // row. Only then is the document imported under that name, so a wrong row cannot hide
        // behind detection.
        auto detected = detect_import_format(document);
        ASSERT_TRUE(detected) << row.name;
        EXPECT_EQ(import_format_name(*detected), row.format);
        EXPECT_TRUE(import_target(document, row.format, std::nullopt)) << row.name;
    }
}

TEST(BuiltinDocuments, TheirShapes) {
    auto line = builtin_target("synthetic-line-5");
    auto ring = builtin_target("synthetic-ring-8");
    auto hex = builtin_target("synthetic-heavy-hex-27");
    auto all = builtin_target("synthetic-all-5");
    // Each lookup may come back empty, so all four are checked before the first is dereferenced.
    ASSERT_TRUE(line && ring && hex && all);
    EXPECT_EQ(line->qubits.size(), 5u);
    // The eight directed pairs of the document come out as four links, each once with the smaller
    // qubit first.
    EXPECT_EQ(target_to_json(*line)["coupling"].dump(), "[[0,1],[1,2],[2,3],[3,4]]");
    EXPECT_EQ(ring->qubits.size(), 8u);
    // Links are sorted by their first and then their second qubit, which puts the closing link
    // [0,7] directly after [0,1].
    EXPECT_EQ(target_to_json(*ring)["coupling"].dump(), "[[0,1],[0,7],[1,2],[2,3],[3,4],[4,5],[5,6],[6,7]]");
    EXPECT_EQ(hex->qubits.size(), 27u);
    EXPECT_EQ(hex->coupling.size(), 28u);
    EXPECT_EQ(all->qubits.size(), 5u);
    // All-to-all over five qubits gives 5·4/2 = 10 links.
    EXPECT_EQ(all->coupling.size(), 10u);
    // Read back through their documents, and pinned (b3sum over a separate canonicaliser's text):
    // a change of the texts shows here.
    const std::pair<const Target*, const char*> digests[] = {
        {&*line, "1c4f07761f9e8a5134cd61091fd8aae9f846158e868539856285dbf6308fa993"},
        {&*ring, "3896a4e9fe01aa0cc49bee54add651d70d9a642c6620b96689af77e728387622"},
        {&*hex, "9ec721493ae858078c239cc856b1887d7692b1131eecda39fe99f4650cb28977"},
        {&*all, "e6fc59df201a06d4bb1a20220d12b5ad53b270ce20572cf68d8ff3364cea7784"}};
    // These three documents bring no calibration id, so one derived from their content is
    // expected. The fourth names its own, synthetic-all-5-cal-1, which LookupByExactName checks.
    EXPECT_EQ(line->calibration.id, "content:0b152c6f06102941cdb37aebbc18158ff79ba22c2c3da8666587e989b8b87da7");
    EXPECT_EQ(ring->calibration.id, "content:17ac2f85f983b55596d4e8284e283bc97e1061fbd6ba9b44c0e73de93f1b43c5");
    EXPECT_EQ(hex->calibration.id, "content:a5fe4a798eaf1deaf491e67a0198bd4d3282c7cb13eeec5eccad4e80e7f9118a");
    for (const auto& [t, digest] : digests) {
        // Writing a target out and reading it back must lose nothing: first the targets are
        // compared, then the digest with its pinned value. A deliberate change to a document or to
        // the written form needs new digests here.
        auto again = read_target(target_to_json(*t));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *t);
        EXPECT_EQ(target_digest(*t), digest) << t->name;
    }
}

TEST(BuiltinDocuments, TheContentIdentityFollowsTheContentNotTheLayout) {
    const Json document = embedded(builtin_line_5_document);
    const std::string id = document_content_id(document);
    // The same content written compactly and, on the next line, with an indent of 7 must give the
    // same id, since both parse to equal documents.
    EXPECT_EQ(document_content_id(embedded(document.dump())), id);
    EXPECT_EQ(document_content_id(embedded(document.dump(7))), id);
    Json changed = document;
    // Entry 0 of qubit 2 is its T1, 95.65 in the table; a change of one hundredth must already
    // give a new id.
    changed["properties"]["qubits"][2][0]["value"] = 95.66;
    EXPECT_NE(document_content_id(changed), id);
    Json dropped = document;
    // Removing a key counts as a change even though its value was false.
    dropped["configuration"].erase("open_pulse");
    EXPECT_NE(document_content_id(dropped), id);
    Json unread = document;
    // The list is empty in the original, and filling it must change the id too: the identity
    // covers the whole document.
    unread["properties"]["general"] = Json::array({1});
    EXPECT_NE(document_content_id(unread), id);
}

TEST(BuiltinTarget, LookupByExactName) {
    for (const BuiltinTarget& row : builtin_targets()) {
        auto t = builtin_target(row.name);
        ASSERT_TRUE(t) << row.name;
        EXPECT_EQ(t->name, row.name);
        EXPECT_EQ(t->source.format, row.format);
        // The note is put together from the row's format name, so it differs between targets only
        // there. The line target's note is also spelled out in full below, which would show a
        // mistake made alike in both constructions.
        EXPECT_EQ(t->source.note, "synthetic: written for vop-quantum in the shape of the " + std::string(row.format) +
                                      " format, its numbers made up; no device's data");
    }
    auto line = builtin_target("synthetic-line-5");
    EXPECT_EQ(line->source.note,
              "synthetic: written for vop-quantum in the shape of the device-properties format, its numbers made up; no "
              "device's data");
    // This is the date the document gives for its properties, carried over unchanged.
    EXPECT_EQ(line->calibration.timestamp, "2026-10-01T09:00:00+00:00");
    auto all = builtin_target("synthetic-all-5");
    EXPECT_EQ(all->name, "synthetic-all-5");
    EXPECT_EQ(all->calibration.id, "synthetic-all-5-cal-1");
    // Names are neither trimmed, case-folded nor completed: a capital letter, a space at either
    // end, an empty name and a bare prefix all find nothing.
    for (const char* name : {"Synthetic-line-5", " synthetic-line-5", "synthetic-line-5 ", "", "synthetic"}) {
        EXPECT_FALSE(builtin_target(name)) << name;
    }
    // The order is the one pinned here, line, ring, heavy hex, all, and not alphabetical.
    EXPECT_EQ(builtin_target_names(), "synthetic-line-5, synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5");
}

TEST(BuiltinTarget, TwoLookupsGiveEqualTargetsThatShareNothing) {
    auto a = builtin_target("synthetic-ring-8");
    auto b = builtin_target("synthetic-ring-8");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    // Changes one copy and leaves the other alone. If both lookups gave out the same object, the
    // two would still compare equal on the next line.
    a->qubits[0].t1_us = 1;
    EXPECT_NE(*a, *b);
    // Equality alone cannot show shared storage, so the addresses of the qubit arrays are compared
    // as well.
    EXPECT_NE(a->qubits.data(), b->qubits.data());
}

}  // namespace
}  // namespace vop::targets
