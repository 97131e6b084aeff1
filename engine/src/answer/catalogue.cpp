// The fourteen views and eleven engine calls, with their parameters and descriptions.
#include "answer/mod.hpp"

namespace vop::answer {

namespace {

using K = ArgKind;

// Param's fields here are kind, call, name and required, with count as a fifth; only takes fills
// the call, and only count sets the last flag, which makes the argument check refuse numbers below
// 1.
Param req(K kind, std::string_view name) { return Param{kind, {}, name, true}; }
Param opt(K kind, std::string_view name) { return Param{kind, {}, name, false}; }
Param takes(std::string_view call, std::string_view name) { return Param{K::call, call, name, true}; }
Param count(std::string_view name) { return Param{K::whole_number, {}, name, true, true}; }

// Built on first use and kept until the program ends, because find_view hands out pointers into it
// and answer_views a span over it. Parameters are matched to arguments by position, so their order
// matters to whoever writes a view. The name given to takes must match an entry of calls_table
// exactly, or no call can satisfy the parameter.
const std::vector<CatalogueEntry>& views_table() {
    static const std::vector<CatalogueEntry> table = {
        {"Answer", {req(K::view_list, "children")}, "The root: the views it lists, in order."},
        {"Text", {req(K::string, "text")}, "A line of prose. A number in it is the model's, so the layer warns of one (J111)."},
        {"Circuit", {req(K::program, "program")}, "The program's circuit, from the engine's layout, with the circuit in words."},
        {"Histogram", {takes("Sample", "sample")}, "The counts of a sample, as bars."},
        {"Expectation", {takes("Expect", "values")}, "Pauli expectation values, each with its accuracy."},
        {"Amplitudes", {takes("Amplitudes", "values")}, "Amplitudes of basis states, with each one's probability and phase."},
        {"Bloch", {takes("State", "state")}, "One qubit's Bloch vector and purity before the final measurements."},
        {"Verdict", {takes("Check", "check")}, "How far the engine checked the program against its intent: a level and a statement."},
        {"Equivalence", {takes("Equivalent", "check")}, "Whether two programs are the same circuit, and how the engine knows."},
        {"Critique", {takes("Critique", "critique")}, "The program's measures and smells."},
        {"Estimate", {takes("Estimate", "estimate")}, "A fault-tolerant resource estimate and its frontier."},
        {"Compile", {takes("Compile", "compiled")}, "The program compiled through checked passes, and the bound on its distance."},
        {"Plan", {takes("Plan", "plan")}, "The method a run would take and why."},
        {"Receipt", {takes("Seal", "seal")}, "A seal over the statements named, checked where it is shown."},
    };
    return table;
}

// Kept apart from the views because Amplitudes, Critique, Estimate, Compile and Plan name an entry
// in both tables. Optional parameters follow the required ones, so an argument list can simply
// stop early: @Sample(p, 100) leaves out seed and noise. Shots is a count, so 0 is refused, while
// seed and qubit are plain whole numbers and may be 0 in the argument check.
const std::vector<CatalogueEntry>& calls_table() {
    static const std::vector<CatalogueEntry> table = {
        {"Sample",
         {req(K::program, "program"), count("shots"), opt(K::whole_number, "seed"), opt(K::noise, "noise")},
         "Run the program for this many shots (at this seed, 1 when none is given; under this noise, none when none is "
         "given): its counts, method and accuracy."},
        {"Expect", {req(K::program, "program"), req(K::string_list, "observables")},
         "Pauli expectation values, as [\"Z0 Z1\", \"X0\"]."},
        {"Amplitudes", {req(K::program, "program"), req(K::string_list, "states")},
         "Amplitudes of basis states, as bit strings with qubit n\u22121 first."},
        {"State", {req(K::program, "program"), req(K::whole_number, "qubit")},
         "One qubit's reduced state after every gate, before the final measurements."},
        {"Check",
         {req(K::program, "program"), req(K::intent, "intent"), opt(K::number, "tolerance"), opt(K::noise, "noise")},
         "The engine's verdict on the program against what it must do (under this noise, when given)."},
        {"Equivalent", {req(K::program, "program"), req(K::program, "reference")},
         "The equivalence ladder: the same circuit up to a global phase?"},
        {"Critique", {req(K::program, "program")}, "The program's measures and smells."},
        {"Estimate", {req(K::program, "program"), opt(K::string, "qubit"), opt(K::number, "budget")},
         "Logical counts, physical qubits, runtime and factories on a physical qubit within an error budget."},
        {"Compile", {req(K::program, "program"), opt(K::number, "epsilon")},
         "Compile to Clifford+T within \u03b5, every pass checked, with a certificate."},
        {"Plan", {req(K::program, "program")}, "The method a run of 1024 shots would take, and why."},
        {"Seal", {req(K::seal_list, "statements")},
         "A receipt over the programs and the engine's answers named, signed by the host's key."},
    };
    return table;
}

// Compares exactly, so case matters; gives null for an unknown name. The pointer leads into the
// table itself, which shown_name relies on to tell a call from a view.
const CatalogueEntry* find_entry_in(const std::vector<CatalogueEntry>& table, std::string_view name) {
    for (const CatalogueEntry& entry : table) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace

std::span<const CatalogueEntry> answer_views() { return views_table(); }
std::span<const CatalogueEntry> answer_calls() { return calls_table(); }
const CatalogueEntry* find_view(std::string_view name) { return find_entry_in(views_table(), name); }
const CatalogueEntry* find_call(std::string_view name) { return find_entry_in(calls_table(), name); }

// Tells a call by its address in calls_table, not by its name, since a view may share the name:
// the call Plan shows as @Plan and the view as Plan. A copy of a call's entry would therefore show
// without the @.
std::string_view shown_name(const CatalogueEntry& entry) {
    // Holds the prefixed names in the table's order, so an entry's offset in the table is its
    // index here: Expect is at 1 and gives @Expect. Being static, the strings outlive the returned
    // view.
    static const std::vector<std::string> calls = [] {
        std::vector<std::string> out;
        for (const CatalogueEntry& call : calls_table()) out.push_back("@" + std::string(call.name));
        return out;
    }();
    const std::vector<CatalogueEntry>& table = calls_table();
    if (&entry >= table.data() && &entry < table.data() + table.size()) {
        return calls[static_cast<std::size_t>(&entry - table.data())];
    }
    return entry.name;
}

// The argument check puts this text after the word takes or after the parameter's name and a
// colon, so it has to read as a noun phrase.
std::string kind_text(const Param& param) {
    switch (param.kind) {
    case K::program: return "a program's name";
    case K::call: return "@" + std::string(param.call) + "(...)";
    case K::whole_number: return "a whole number";
    case K::number: return "a number";
    case K::string: return "a string";
    case K::string_list: return "a list of strings";
    case K::intent:
        return "an intent (a distribution as {\"00\": 0.5, \u2026}, a program to equal, or {\"prepares\": name})";
    case K::noise: return "noise, as {\"readout\": 0.02}";
    case K::seal_list: return "a list of the statements to seal";
    case K::view_list: return "a list of the views to lay out";
    }
    return {};
}

// There is no default case, so a compiler that checks switches can report a new kind that has no
// word; the last return covers a value outside the enumerators.
std::string_view kind_word(StatementKind kind) {
    switch (kind) {
    case StatementKind::program: return "program";
    case StatementKind::view: return "view";
    case StatementKind::call: return "call";
    case StatementKind::value: return "value";
    }
    return "value";
}

// A value outside the enumerators reads as dropped, not as ready.
std::string_view state_word(StatementState state) {
    switch (state) {
    case StatementState::ready: return "ready";
    case StatementState::pending: return "pending";
    case StatementState::dropped: return "dropped";
    }
    return "dropped";
}

}  // namespace vop::answer
