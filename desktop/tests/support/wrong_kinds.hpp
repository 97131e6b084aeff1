// Test support: job members of the wrong kind, each with the refusal that names it, and members
// taken as written, for a one-qubit Clifford program; one table for the worker and the bridge,
// so that no road runs such a job on a default.
#pragma once

#include <string>
#include <vector>

namespace vop::testing {

struct WrongKind {
    std::string members;  // written after the program's "qasm" member, as JSON text
    std::string error;
};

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
    const std::vector<std::pair<std::string, std::string>> whole = {
        {"fusion", "3"}, {"max_bond", "64"}, {"path_restarts", "8"}, {"trajectories", "1000"}};
    for (const auto& [name, example] : whole) {
        for (const auto& [value, written] : values) {
            cases.push_back({R"("options":{")" + name + "\":" + value + "}",
                             "options." + name + " is a whole number such as " + example + ", not " + written +
                                 " [J003]"});
        }
    }
    for (const auto& [value, written] : values) {
        if (value == "2.5" || value == "-5" || value == "1e30" || value == "100.0") continue;  // numbers are taken
        cases.push_back({R"("options":{"cutoff":)" + value + "}",
                         "options.cutoff is a number such as 1e-12, not " + written + " [J003]"});
    }
    for (const std::string value : {"5", R"("fusion")", "true", "[1]"}) {
        cases.push_back({R"("options":)" + value, R"("options" is an object of the method's options, such as )"
                                                  R"({"max_bond": 128}, not )" + value + " [J003]"});
    }
    for (const std::string value : {R"("yes")", "1", "0", "[true]", R"({"a":1})", R"("true")"}) {
        cases.push_back({R"("verdict":)" + value, R"("verdict" is true or false, not )" + value + " [J003]"});
    }
    for (const std::string value : {"5", "true", R"(["linear"])"}) {
        cases.push_back({R"("mitigate":{"method":"zne","extrapolation":)" + value + "}",
                         "mitigate: extrapolation " + value + ": richardson, linear or exponential [J008]"});
    }
    cases.push_back({R"("observables":[{"pauli":"Z0","coeff":"2"}])",
                     R"(an observable's "coeff" is a number such as 0.5, not "2" [J003])"});
    const std::string fabric_form = R"("fabric" is auto, cpu, accelerator, a member's id or key (vop-quantum fabric )"
                                    R"(lists them), or a list of members, one for each partition of the state [J003])";
    cases.push_back({R"("fabric":5)", fabric_form});
    cases.push_back({R"("fabric":true)", fabric_form});
    cases.push_back({R"("fabric":[5])",
                     R"("fabric" as a list names the member each partition runs on: cpu, or a member's id or key )"
                     "[J003]"});
    cases.push_back({R"("fabric":["gpu"])", "fabric: 1 partitions; a state splits into a power of two of them, 2 to 64 "
                                            "[J013]"});
    // Every integer past the range a receipt binds, whether or not 64 bits hold it.
    const std::string past = "`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that "
                             "every JSON reader reads it alike and the receipt binds it [J005]";
    for (const std::string value : {"9007199254740992", "18446744073709551616", "-9007199254740992",
                                    "-18446744073709551616", "100000000000000000000000000000"}) {
        cases.push_back({R"("seed":)" + value, "`seed" + past});
    }
    cases.push_back({R"("options":{"max_bond":18446744073709551616})", "`options.max_bond" + past});
    cases.push_back({R"("shots":18446744073709551616)", "`shots" + past});
    return cases;
}

// Members taken as written: a null member, nested or not, as absent; names no method reads; a
// seed that is not a whole number, which stored jobs were run with as seed 1.
inline std::vector<std::string> taken_member_cases() {
    return {
        R"("method":null)",
        R"("options":null,"verdict":null,"fabric":null,"mitigate":null)",
        R"("options":{"fusion":null,"max_bond":null,"cutoff":null,"colour":"red","max_bond_typo":"x"})",
        R"("observables":[{"pauli":"Z0","coeff":null}])",
        R"("options":{"cutoff":2.5,"max_bond":100000},"verdict":false)",
        R"("seed":2.5)",
        R"("seed":"7")",
        R"("seed":1e30)",
        R"("seed":9007199254740991)",
    };
}

}  // namespace vop::testing
