// Test support: job members of the wrong kind or out of range, each with the refusal that names
// it, members taken as written, for a one-qubit Clifford program, and members written null beside
// the same request without them; one table for the worker and the bridge, so that no road runs
// such a job on a default or a clamped value.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::testing {

// Builds tables of job members as data, so that several tests can send the same requests and
// compare the answers. A refused case pairs a fragment of JSON text with the exact refusal
// expected, down to the code in brackets; an accepted case is the fragment alone. The null cases
// are whole requests instead, built in pairs from a few base requests and a dotted path. The
// fragments are not complete JSON: the test puts them into a request after its program.
struct WrongKind {
    std::string members;  // written after the program's "qasm" member, as JSON text
    std::string error;
};

// The fixed cases are written out and the rest come from loops over names and values. A refusal
// quotes the value it was given, so a change to the wording or to how a value is printed must be
// made here too.
inline std::vector<WrongKind> wrong_kind_cases() {
    std::vector<WrongKind> cases = {
        {R"("shots":-5)", R"("shots" is a whole number from 0 to 1000000, not -5 [J003])"},
        {R"("shots":2.5)", R"("shots" is a whole number from 0 to 1000000, not 2.5 [J003])"},
        {R"("shots":"10")", R"("shots" is a whole number from 0 to 1000000, not "10" [J003])"},
        {R"("method":5)", R"("method" is a method's name such as "auto" or "statevector", not 5 [J003])"},
        {R"("method":{"name":"mps"},"shots":3)",
         R"("method" is a method's name such as "auto" or "statevector", not {"name":"mps"} [J003])"},
    };
    // Each value as JSON text and as the refusal writes it.
    const std::vector<std::pair<std::string, std::string>> values = {
        {R"("10")", R"("10")"}, {"2.5", "2.5"},         {"-5", "-5"},     {"1e30", "1e+30"},
        {"[10]", "[10]"},       {R"({"a":1})", R"({"a":1})"}, {"true", "true"}, {"100.0", "100.0"},
    };
    // The second text is the sample value that the refusal shows for that option, not a value that
    // is sent.
    const std::vector<std::pair<std::string, std::string>> whole = {
        {"fusion", "3"}, {"max_bond", "64"}, {"path_restarts", "8"}, {"trajectories", "1000"}};
    // Four options with eight values give 32 cases. For fusion and 2.5 the member is
    // "options":{"fusion":2.5} and the refusal "options.fusion is a whole number such as 3, not
    // 2.5 [J003]". 100.0 is refused as well: a number written with a fraction is not taken as
    // whole, even when the fraction is zero.
    for (const auto& [name, example] : whole) {
        for (const auto& [value, written] : values) {
            cases.push_back({R"("options":{")" + name + "\":" + value + "}",
                             "options." + name + " is a whole number such as " + example + ", not " + written +
                                 " [J003]"});
        }
    }
    // The cutoff may have a fraction, so the same eight values split in two: the four numbers are
    // of the right kind and meet the range refusal, and the other four meet the refusal about the
    // kind. 1e30 is sent as written but quoted back as 1e+30.
    for (const auto& [value, written] : values) {
        if (value == "2.5" || value == "-5" || value == "1e30" || value == "100.0") {
            // Numbers, out of the range the method runs.
            cases.push_back({R"("options":{"cutoff":)" + value + "}",
                             "options.cutoff is a number from 0 to 0.01, not " + written + " [J003]"});
            // Without this the numbers would also be listed with the refusal about the kind,
            // giving one request two expected answers.
            continue;
        }
        cases.push_back({R"("options":{"cutoff":)" + value + "}",
                         "options.cutoff is a number such as 1e-12, not " + written + " [J003]"});
    }
    // Of the right kind, past either end of the range the method runs: never clamped.
    const struct {
        // `value` serves both as the JSON sent and as the text quoted back, so it must be spelled
        // the way the refusal prints it.
        std::string name, value, range;
    } out_of_range[] = {
        {"fusion", "0", "a whole number from 1 to 5"},
        {"fusion", "6", "a whole number from 1 to 5"},
        {"max_bond", "0", "a whole number from 1 to 256"},
        {"max_bond", "100000", "a whole number from 1 to 256"},
        {"path_restarts", "0", "a whole number from 1 to 64"},
        {"path_restarts", "65", "a whole number from 1 to 64"},
        {"trajectories", "0", "a whole number from 1 to 10000000"},
        {"trajectories", "10000001", "a whole number from 1 to 10000000"},
        {"max_weight", "4294967296", "a whole number from 0 to 4294967295"},
        {"max_terms", "0", "a whole number of at least 1"},
        {"terms", "0", "a whole number from 1 to 100000000"},
        {"terms", "100000001", "a whole number from 1 to 100000000"},
        {"cutoff", "-1e-12", "a number from 0 to 0.01"},
        {"threshold", "-0.5", "a number from 0 to 1"},
        {"threshold", "1.5", "a number from 0 to 1"},
    };
    // Many rows sit one step outside the range, so a limit moved by one shows up: fusion runs from
    // 1 to 5 and is tried with 0 and 6. For max_weight, 4294967296 is 2^32, which would become 0
    // if it were cut to 32 bits. These refusals state the range, where those above give a sample
    // value.
    for (const auto& row : out_of_range) {
        cases.push_back({R"("options":{")" + row.name + "\":" + row.value + "}",
                         "options." + row.name + " is " + row.range + ", not " + row.value + " [J003]"});
    }
    // An intent's name and note are texts.
    for (const std::string key : {"name", "note"}) {
        // The distribution beside it is well formed, so the text member is the one thing to
        // refuse.
        for (const std::string value : {"5", "true", R"(["x"])", R"({"v":"x"})"}) {
            cases.push_back({R"("intent":{"distribution":{"0":1},")" + key + "\":" + value + "}",
                             "intent." + key + " is a text, not " + value + " [J003]"});
        }
    }
    // In a list of intents the refusal says which one is wrong, counted from 1: the first is good,
    // the second has the bad note, hence "intent 2".
    cases.push_back({R"("intent":[{"distribution":{"0":1},"name":"a"},{"distribution":{"0":1},"note":5}])",
                     "intent 2: intent.note is a text, not 5 [J003]"});
    // Here the options as a whole are of the wrong kind. A list is refused like a plain value.
    for (const std::string value : {"5", R"("fusion")", "true", "[1]"}) {
        cases.push_back({R"("options":)" + value, R"("options" is an object of the method's options, such as )"
                                                  R"({"max_bond": 128}, not )" + value + " [J003]"});
    }
    // Nothing is converted to a truth value: 1, 0 and the text "true" are refused like the rest.
    for (const std::string value : {R"("yes")", "1", "0", "[true]", R"({"a":1})", R"("true")"}) {
        cases.push_back({R"("verdict":)" + value, R"("verdict" is true or false, not )" + value + " [J003]"});
    }
    // This refusal lists the accepted names and carries J008, not the J003 of the other wrong
    // kinds.
    for (const std::string value : {"5", "true", R"(["linear"])"}) {
        cases.push_back({R"("mitigate":{"method":"zne","extrapolation":)" + value + "}",
                         "mitigate: extrapolation " + value + ": richardson, linear or exponential [J008]"});
    }
    cases.push_back({R"("observables":[{"pauli":"Z0","coeff":"2"}])",
                     R"(an observable's "coeff" is a number such as 0.5, not "2" [J003])"});
    // Shared by the values that are neither a name nor a list. A list with a wrong element gets a
    // refusal of its own below.
    const std::string fabric_form = R"("fabric" is auto, cpu, accelerator, a member's id or key (vop-quantum fabric )"
                                    R"(lists them), or a list of members, one for each partition of the state [J003])";
    cases.push_back({R"("fabric":5)", fabric_form});
    cases.push_back({R"("fabric":true)", fabric_form});
    cases.push_back({R"("fabric":[5])",
                     R"("fabric" as a list names the member each partition runs on: cpu, or a member's id or key )"
                     "[J003]"});
    // A list of the right kind but the wrong length: one entry means one partition, and the
    // smallest split is 2.
    cases.push_back({R"("fabric":["gpu"])", "fabric: 1 partitions; a state splits into a power of two of them, 2 to 64 "
                                            "[J013]"});
    // Every integer past the range a receipt binds, whether or not 64 bits hold it.
    const std::string past = "`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that "
                             "every JSON reader reads it alike and the receipt binds it [J005]";
    // 9007199254740992 is 2^53, the first integer past the limit, and 18446744073709551616 is
    // 2^64, the first that an unsigned 64-bit number cannot hold. Both are tried with either sign.
    // The refusal names the member but does not quote the value.
    for (const std::string value : {"9007199254740992", "18446744073709551616", "-9007199254740992",
                                    "-18446744073709551616", "100000000000000000000000000000"}) {
        cases.push_back({R"("seed":)" + value, "`seed" + past});
    }
    // The integer limit comes before the member's own range: this max_bond and the shots below are
    // answered with J005, while 100000 and -5 above get J003.
    cases.push_back({R"("options":{"max_bond":18446744073709551616})", "`options.max_bond" + past});
    cases.push_back({R"("shots":18446744073709551616)", "`shots" + past});
    return cases;
}

// Members taken as written: a null member, nested or not, as absent; names no method reads; a
// seed that is not a whole number, which stored jobs were run with as seed 1.
inline std::vector<std::string> taken_member_cases() {
    // The rows with numbers hold the accepted ends of ranges refused above, such as fusion 5,
    // max_bond 256 and max_weight 0. For the seed, 9007199254740991 is the last integer taken.
    // 1e30 passes because it is written as a floating number, while a long row of digits is
    // refused.
    return {
        R"("method":null)",
        R"("options":null,"verdict":null,"fabric":null,"mitigate":null)",
        R"("options":{"fusion":null,"max_bond":null,"cutoff":null,"colour":"red","max_bond_typo":"x"})",
        R"("observables":[{"pauli":"Z0","coeff":null}])",
        R"("options":{"cutoff":0.01,"max_bond":256,"fusion":5,"path_restarts":1},"verdict":false)",
        R"("options":{"cutoff":0,"threshold":1,"max_weight":0,"trajectories":10000000},"intent":{"distribution":{"0":1},"name":"a","note":"b"})",
        R"("seed":2.5)",
        R"("seed":"7")",
        R"("seed":1e30)",
        R"("seed":9007199254740991)",
    };
}

// A request with one member written null, and the same request without it: both answer alike,
// at any depth, whatever reads the member.
struct NullMember {
    // The dots separate object keys, and the last part is the member under test. A digit is a key
    // too: the 0 in "pulse.qubits.0.t1_us" is the key "0" of the object `qubits`.
    std::string path;  // the member, as "intent.seed"
    nlohmann::ordered_json with_null;
    nlohmann::ordered_json left_out;
};

// Each row names a base request and a path, and the loop at the end makes the two variants from
// it. The rows carry no expected answer, since the two requests are to be compared with each
// other. That also covers members whose absence leaves little to run, such as an intent without
// its distribution.
inline std::vector<NullMember> null_member_cases() {
    using Json = nlohmann::ordered_json;
    const std::string one = "OPENQASM 3.0; qubit q; bit c; c = measure q;";
    const Json counts = {{"qasm", one}, {"shots", 10}};
    const Json pulse = {
        {"qasm", "OPENQASM 3.0;\ndefcalgrammar \"openpulse\";\ncal { port d0; port a0; frame drive0 = newframe(d0, "
                 "5.0e9, 0); frame acquire0 = newframe(a0, 5.0e9, 0); }\ndefcal x $0 { play(drive0, constant(1, "
                 "20dt)); }\ndefcal measure $0 -> bit { return capture_v2(acquire0, 100dt); }\nbit c;\nx $0;\nc = "
                 "measure $0;\n"},
        {"method", "pulse"},
        {"shots", 100},
        {"seed", 7},
        {"pulse", {{"dt_ns", 0.5}, {"qubits", {{"0", {{"t1_us", 100}, {"t2_us", 80}}}}}}}};
    // The request is taken by value, so each row changes a copy and `counts` stays as it was for
    // the next.
    const auto with = [&](Json request, const char* member, Json value) {
        request[member] = std::move(value);
        return request;
    };
    const Json distribution = {{"distribution", {{"0", 1}}}};
    const Json sampled = {{"sampled", {{"0", 1}}}, {"test", "chi_squared"}, {"alpha", 0.01}, {"shots", 100}};
    const Json cost = {{"max_cost", {{"amount", "0.50"}, {"currency", "USD"}}}};
    // The member itself may be missing from the request, as intent.seed is, but the objects on the
    // way to it must be there. That is why the row for repair.sizes.q starts with an empty
    // `sizes`.
    const struct {
        Json request;
        std::string path;
    } rows[] = {
        {with(counts, "intent", distribution), "intent.seed"},
        {with(counts, "intent", distribution), "intent.tolerance"},
        {with(counts, "intent", distribution), "intent.require"},
        {with(counts, "intent", distribution), "intent.distribution"},
        {with(counts, "intent", {{"equivalent", one}}), "intent.equivalent"},
        {with(counts, "intent", {{"prepares", one}}), "intent.prepares"},
        {with(counts, "intent", sampled), "intent.sampled"},
        {with(counts, "repair", {{"max_iterations", 3}}), "repair.max_iterations"},
        {with(counts, "repair", {{"max_iterations", 3}}), "repair.dyadic_bits"},
        {with(counts, "repair", {{"max_iterations", 3}}), "repair.sizes"},
        {with(counts, "repair", {{"sizes", Json::object()}}), "repair.sizes.q"},
        {with(counts, "repair", {{"max_iterations", 3}}), "repair.diagnostics"},
        {with(counts, "repair", {{"max_iterations", 3}}), "repair.rules"},
        {pulse, "pulse.dt_ns"},
        {pulse, "pulse.levels"},
        {pulse, "pulse.tolerance"},
        {pulse, "pulse.qubits.0.t1_us"},
        {pulse, "pulse.qubits.0.frequency_ghz"},
        {pulse, "pulse.qubits.0.rabi_mhz"},
        {pulse, "pulse.qubits.0.anharmonicity_mhz"},
        {with(counts, "contract", cost), "contract.max_cost.amount"},
        {with(counts, "contract", cost), "contract.max_cost.currency"},
    };
    std::vector<NullMember> cases;
    for (const auto& row : rows) {
        // Both variants start as full copies, so they differ in nothing but the one member.
        NullMember c{row.path, row.request, row.request};
        Json* null_at = &c.with_null;
        Json* out_at = &c.left_out;
        std::string rest = row.path;
        // Walks both copies down together and leaves the last key in `rest`. For
        // "pulse.qubits.0.t1_us" the steps are pulse, qubits and 0, and `rest` ends as t1_us. A
        // path without a dot would skip the loop and name a member of the request itself.
        for (std::size_t dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
            const std::string step = rest.substr(0, dot);
            null_at = &(*null_at)[step];
            out_at = &(*out_at)[step];
            rest = rest.substr(dot + 1);
        }
        (*null_at)[rest] = nullptr;
        // Erasing a key that is not there does nothing, so for intent.seed this copy stays equal
        // to the row's request.
        out_at->erase(rest);
        // The two pointers lead into `c`, so it is moved away only after the last use of them.
        cases.push_back(std::move(c));
    }
    return cases;
}

}  // namespace vop::testing
