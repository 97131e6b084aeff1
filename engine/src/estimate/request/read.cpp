/*
 * Checks a JSON estimate request and turns it into options and logical counts. The options are
 * read first, because the counting needs the budget and the clock check needs the qubit's
 * measurement time. Then exactly one of a program, a counts document or a routine is chosen and
 * counted; the last two both go through the same declared-counts path. The first fault ends the
 * reading with a message for the user, so the order of the checks decides which fault is reported.
 */
#include "estimate/request/read.hpp"

#include <array>

#include "core/double_text.hpp"
#include "estimate/count/program.hpp"
#include "estimate/routine/resources.hpp"
#include "json/json_write.hpp"

namespace vop::estimate {

namespace {

// The name is what a request gives to choose the qubit; the label is the display form that goes
// into estimates and job records.
struct ReferenceQubit {
    const char* name;
    const char* label;
    InstructionSet set;
    double gate_ns, meas_ns, clifford_error, t_error;
};

// The order matters: entry 3, ns-e4, is the default and is picked by its index below, so a row
// inserted before it would change the default qubit.
constexpr std::array<ReferenceQubit, 6> reference_qubits = {{
    {"us-e3", "(us, 1e-3)", InstructionSet::gate, 100000, 100000, 0.001, 0.000001},
    {"us-e4", "(us, 1e-4)", InstructionSet::gate, 100000, 100000, 0.0001, 0.000001},
    {"ns-e3", "(ns, 1e-3)", InstructionSet::gate, 50, 100, 0.001, 0.001},
    {"ns-e4", "(ns, 1e-4)", InstructionSet::gate, 50, 100, 0.0001, 0.0001},
    {"meas-e4", "(ns, 1e-4)*", InstructionSet::measurement, 100, 100, 0.0001, 0.05},
    {"meas-e6", "(ns, 1e-6)*", InstructionSet::measurement, 100, 100, 0.000001, 0.01},
}};

QubitModel model_of(const ReferenceQubit& r) {
    return QubitModel{r.name, r.label, r.gate_ns, r.meas_ns, r.clifford_error, r.t_error, r.set};
}

// The member, or nothing when it is absent or null.
const Json* given(const Json& object, const char* name) {
    // Null counts as absent, so a request may write "qubit": null to get the default. The value
    // passed in must already be known to be an object.
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

Result<double> bounded_field(const Json& qubit, const char* name, double high) {
    const auto it = qubit.find(name);
    if (it != qubit.end() && it->is_number()) {
        const double x = it->get<double>();
        // Both ends are excluded, so an error rate of 0 or of 1 is refused. A missing field, a
        // wrong type and a value out of range all end at the same message.
        if (x > 0 && x < high) return x;
    }
    return fail(std::string("the qubit's \"") + name + "\" is a number between 0 and " + double_plain_text(high) +
                " (exclusive) [QE08]");
}

// The first seven keys are counts that are used; the last three are recognised but must be 0.
// read_logical_counts tells them apart by position (k >= 7), so a new usable key has to go before
// numComputeQubits and that bound has to move with it.
const std::array<const char*, 10> count_keys = {"numQubits",        "tCount",           "rotationCount",
                                                "rotationDepth",    "cczCount",         "ccixCount",
                                                "measurementCount", "numComputeQubits", "readFromMemoryCount",
                                                "writeToMemoryCount"};

Result<std::uint64_t> optional_count(const Json& counts, const char* key) {
    const auto it = counts.find(key);
    // An absent count is 0. A member that is present is always parsed, so a null here is not
    // treated as absent.
    if (it == counts.end()) return std::uint64_t{0};
    return read_whole_count(*it, key);
}

}  // namespace

const char* instruction_set_name(InstructionSet set) { return set == InstructionSet::measurement ? "measurement" : "gate"; }

const char* calibration_name(Calibration calibration) {
    switch (calibration) {
        case Calibration::exact_matching: return "exact_matching";
        case Calibration::union_find: return "union_find";
        default: return "assumed";
    }
}

QubitModel reference_qubit(std::string_view name) {
    for (const ReferenceQubit& r : reference_qubits) {
        if (name == r.name) return model_of(r);
    }
    // An unknown name falls back to the default qubit without an error, unlike read_qubit, which
    // refuses it and lists the valid names.
    return model_of(reference_qubits[3]);
}

Result<QubitModel> read_qubit(const Json* qubit) {
    if (!qubit) return model_of(reference_qubits[3]);
    if (qubit->is_string()) {
        const std::string& name = qubit->get_ref<const std::string&>();
        for (const ReferenceQubit& r : reference_qubits) {
            if (name == r.name) return model_of(r);
        }
        std::string names;
        for (const ReferenceQubit& r : reference_qubits) names += (names.empty() ? "" : ", ") + std::string(r.name);
        return fail("\"qubit\": no reference qubit " + name + "; they are " + names + " (or give one as an object) [QE08]");
    }
    if (!qubit->is_object()) return fail("\"qubit\" is a reference qubit's name or an object [QE08]");
    QubitModel model;
    // An instruction set that is absent or not a string leaves the model's initial value; only a
    // string other than the two names is an error.
    if (const auto it = qubit->find("instruction_set"); it != qubit->end() && it->is_string()) {
        const std::string& set = it->get_ref<const std::string&>();
        if (set == "measurement") model.instruction_set = InstructionSet::measurement;
        else if (set != "gate") return fail("\"instruction_set\" is gate or measurement, not " + set + " [QE08]");
    }
    const auto name = qubit->find("name");
    model.name = name != qubit->end() && name->is_string() ? name->get<std::string>() : "custom";
    // A custom qubit has no separate display form, so its name, or "custom", is also the label
    // that enters the job's hash.
    model.label = model.name;
    auto gate = bounded_field(*qubit, "gate_ns", 1e12);
    if (!gate) return fail(gate.error());
    auto meas = bounded_field(*qubit, "meas_ns", 1e12);
    if (!meas) return fail(meas.error());
    auto clifford = bounded_field(*qubit, "clifford_error", 1);
    if (!clifford) return fail(clifford.error());
    auto t = bounded_field(*qubit, "t_error", 1);
    if (!t) return fail(t.error());
    model.gate_ns = *gate;
    model.meas_ns = *meas;
    model.clifford_error = *clifford;
    model.t_error = *t;
    return model;
}

Result<DeclaredCounts> read_logical_counts(const Json& counts) {
    if (!counts.is_object()) {
        return fail(
            "the logical counts are a JSON object: {\"numQubits\", \"tCount\", \"rotationCount\", \"rotationDepth\", "
            "\"cczCount\", \"ccixCount\", \"measurementCount\"} [QE07]");
    }
    // The keys are checked before any count is read. Otherwise a misspelt key such as "tcount"
    // would be dropped and its count taken as 0, giving an estimate that is too small.
    for (const auto& [key, value] : counts.items()) {
        std::size_t k = 0;
        while (k < count_keys.size() && key != count_keys[k]) ++k;
        if (k == count_keys.size()) {
            return fail(key +
                        ": not a logical count; the keys are numQubits, tCount, rotationCount, rotationDepth, cczCount, "
                        "ccixCount, measurementCount [QE07]");
        }
        if (k >= 7) {
            // These keys are accepted so that a document listing them with 0 can be read as it is;
            // anything but 0 would be a cost the model leaves out.
            auto zero = read_whole_count(value, key);
            if (!zero) return fail(zero.error());
            if (*zero != 0) {
                return fail(key + " is " + compact_json_text(value) +
                            ": memory reads and writes are not modelled here; give 0 [QE07]");
            }
        }
    }
    const auto qubits_it = counts.find("numQubits");
    // The qubit count is the one count without a default.
    if (qubits_it == counts.end()) return fail("numQubits is missing: the program's logical qubits [QE07]");
    auto qubits = read_whole_count(*qubits_it, "numQubits");
    if (!qubits) return fail(qubits.error());
    auto r = optional_count(counts, "rotationCount");
    if (!r) return fail(r.error());
    auto d = optional_count(counts, "rotationDepth");
    if (!d) return fail(d.error());
    // Rotations need at least one layer to sit in: 5 rotations in 0 layers are refused here and 5
    // rotations in 6 layers below, while 0 and 0 pass both tests.
    if (*d == 0 && *r != 0) {
        return fail("rotationCount is not 0 but rotationDepth is: give the layers holding a rotation, at least 1 [QE07]");
    }
    if (*d > *r) {
        return fail("rotationDepth " + std::to_string(*d) + " is more than rotationCount " + std::to_string(*r) +
                    ": each layer counted holds a rotation [QE07]");
    }
    DeclaredCounts declared;
    declared.qubits = *qubits;
    declared.rotations = *r;
    declared.rotation_depth = *d;
    std::uint64_t ccz = 0, ccix = 0;
    // Pairs each key with the place its value goes. The two Toffoli-like counts land in locals
    // because only their sum is kept: 3 cczCount and 4 ccixCount make 7 Toffolis.
    for (auto [key, out] : {std::pair{"measurementCount", &declared.measurements}, std::pair{"tCount", &declared.t_gates},
                            std::pair{"cczCount", &ccz}, std::pair{"ccixCount", &ccix}}) {
        auto value = optional_count(counts, key);
        if (!value) return fail(value.error());
        *out = *value;
    }
    declared.toffolis = ccz + ccix;
    return declared;
}

Result<EstimateRequest> read_estimate_request(const Json& request) {
    if (!request.is_object()) {
        return fail(
            "an estimate's request is an object: {\"qasm\" | \"counts\" | \"routine\", \"budget\", \"qubit\", "
            "\"calibration\", \"max_slowdown\", \"clock\", \"export\"} [QE08]");
    }
    EstimateRequest out;
    EstimateOptions& options = out.options;
    if (const Json* budget = given(request, "budget")) {
        // A budget that is no number is read as 0.0 only to avoid a failing conversion; the test
        // below then refuses it.
        const double b = budget->is_number() ? budget->get<double>() : 0.0;
        if (!budget->is_number() || !(b > 0 && b < 1)) {
            return fail("\"budget\" is the probability the run may fail, between 0 and 1 (exclusive) [QE08]");
        }
        options.budget = b;
    }
    // The qubit has to be read before the clock, whose check further down compares the reaction
    // time with this qubit's measurement time.
    auto qubit = read_qubit(given(request, "qubit"));
    if (!qubit) return fail(qubit.error());
    options.qubit = std::move(*qubit);
    if (const Json* calibration = given(request, "calibration")) {
        if (*calibration == "exact_matching") options.calibration = Calibration::exact_matching;
        else if (*calibration == "union_find") options.calibration = Calibration::union_find;
        else if (*calibration == "assumed") options.calibration = Calibration::assumed;
        else return fail("\"calibration\" is exact_matching (the default), union_find or assumed [QE08]");
    }
    if (const Json* slowdown = given(request, "max_slowdown")) {
        const bool whole = slowdown->is_number_unsigned() ||
                           (slowdown->is_number_integer() && slowdown->get<std::int64_t>() >= 0);
        // Anything that is not a non-negative integer becomes 0, which the lower bound refuses. So
        // -1, 2.5 and "8" all get the same message as 0 or 5000.
        const std::uint64_t s = whole ? slowdown->get<std::uint64_t>() : 0;
        if (s < 1 || s > 4096) return fail("\"max_slowdown\" is a whole number from 1 to 4096 [QE08]");
        options.max_slowdown = s;
    }
    if (const Json* kind = given(request, "export")) {
        if (*kind == "counts") options.export_kind = ExportKind::counts;
        else if (*kind == "routine") options.export_kind = ExportKind::routine;
        else return fail("\"export\" is counts (the logical-counts document) or routine (the routine document) [QE08]");
    }
    // The name is the lenient member: one that is not a string is passed over without an error.
    if (const Json* name = given(request, "name"); name && name->is_string()) options.name = name->get<std::string>();
    auto clock = read_clock(request);
    if (!clock) return fail(clock.error());
    options.clock = *clock;
    // Both times are in nanoseconds. On us-e3 a measurement takes 100000 ns, so a reaction of 10
    // µs, 10000 ns, is refused, while exactly 100 µs passes. The step clock skips the test.
    if (clock->reaction_limited && clock->reaction_ns < options.qubit.meas_ns) {
        return fail("a reaction time of " + double_plain_text(clock->reaction_ns / 1000) +
                    " \u00b5s is shorter than a measurement on this qubit, " + double_plain_text(options.qubit.meas_ns / 1000) +
                    " \u00b5s, and a reaction includes the measurement it reacts to [QE08]");
    }

    const Json* qasm = given(request, "qasm");
    const Json* counts = given(request, "counts");
    const Json* routine = given(request, "routine");
    std::string present;
    // Collects the names of the sources given, so that one text serves both to count them and to
    // word the error, as in "qasm and counts".
    for (auto [name, member] : {std::pair{"qasm", qasm}, std::pair{"counts", counts}, std::pair{"routine", routine}}) {
        if (member) present += (present.empty() ? "" : " and ") + std::string(name);
    }
    if (present.empty()) {
        return fail(
            "give \"qasm\" (the program), \"counts\" (a logical-counts document) or \"routine\" (a routine document) "
            "[QE08]");
    }
    // None of the three names contains " and ", so finding it means that at least two sources were
    // given.
    if (present.find(" and ") != std::string::npos) {
        return fail("give one of \"qasm\", \"counts\" and \"routine\", not " + present + " [QE08]");
    }
    // Starts as a failure with no text; the checks above leave exactly one source, so one branch
    // below either replaces it or returns its own error.
    Result<CountOutcome> counted = fail("");
    if (qasm) {
        if (!qasm->is_string()) return fail("\"qasm\" is the program's text [QE08]");
        counted = count_program(qasm->get_ref<const std::string&>(), options.budget);
    } else if (counts) {
        auto declared = read_logical_counts(*counts);
        if (!declared) return fail(declared.error());
        // The document itself goes along with the counts read from it, and the word "counts" or
        // "routine" says which kind it is.
        counted = count_declared(*counts, "counts", *declared, options.budget);
    } else {
        auto declared = routine_counts(*routine);
        if (!declared) return fail(declared.error());
        counted = count_declared(*routine, "routine", *declared, options.budget);
    }
    // An error from the counting itself reaches the caller with its message unchanged.
    if (!counted) return fail(counted.error());
    out.counts = std::move(*counted);
    return out;
}

}  // namespace vop::estimate
