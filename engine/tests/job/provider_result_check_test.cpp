#include "job/provider_result_check.hpp"

#include <gtest/gtest.h>

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop {
namespace {

using Json = nlohmann::ordered_json;

const char* kQasm = "OPENQASM 3.0;\nbit[2] c;\ncz $0, $1;\nc[0] = measure $0;\nc[1] = measure $1;\n";

Json stated_result() {
    Json r = Json::parse(R"({
      "method": "provider", "qubits": 2, "gates": 2,
      "accuracy": {"class": "measured", "note": "n"},
      "shots": 1024,
      "provider": {"name": "lab", "kind": "http", "protocol": "vop.rodavar.provider/1", "device": "line",
                   "provenance": "silicon", "qubits": 3, "basis": "rzsxxcz",
                   "describe": "0000000000000000000000000000000000000000000000000000000000000000"},
      "calibration": null,
      "compiled": {"basis": "rzsxxcz", "program": "", "hash": "h", "qasm3": "", "native_gates": 1, "two_qubit_gates": 1,
                   "swaps": 0, "layout": [0, 1], "final_layout": [0, 1], "checked": "c"},
      "job": {"id": "job-1", "polls": 2},
      "ideal": {"computed": false, "why": "w"},
      "cost": {"free": true, "estimate": {"free": true}, "charged": null, "confirmed": false},
      "energy": {"unmetered": "u"},
      "counts_source": "shots",
      "execution": {"stated_by": "provider", "verbatim": false, "mitigation": "none", "twirling": "none",
                    "decoupling": "none", "remapping": "off", "optimisation": "off"},
      "counts": {"00": 500, "11": 524}, "distinct_outcomes": 2, "omitted_shots": 0,
      "engine": {"name": "vop-quantum", "version": "0.9.0"}, "schema": "vop.rodavar.job-result/1"})");
    r["compiled"]["qasm3"] = kQasm;
    r["compiled"]["program"] = hex_digest(blake3(std::string(kQasm)));
    return r;
}

const Json kRequest = {{"qasm", "x"}, {"provider", "lab"}};

std::vector<std::string> problems(const Json& request, const Json& result) {
    return check_provider_job_result(request, result).problems;
}

Json edited(const char* pointer, Json value) {
    Json r = stated_result();
    r[Json::json_pointer(pointer)] = std::move(value);
    return r;
}

Json removed(const char* member) {
    Json r = stated_result();
    r.erase(member);
    return r;
}

TEST(ProviderResultCheck, ACleanStatedResult) {
    auto f = check_provider_job_result(kRequest, stated_result());
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    ASSERT_TRUE(f.provider);
    Json want = Json::parse(R"({"form": "stated", "class": "measured", "read_as": "measured", "provenance": "silicon",
                                "kind": "http", "counts_source": "shots"})");
    want["execution"] = stated_result()["execution"];
    want["approximate"] = false;
    EXPECT_EQ(f.provider->dump(), want.dump());
}

TEST(ProviderResultCheck, OneChangeOneWord) {
    using V = std::vector<std::string>;
    Json sixty_five = stated_result();
    sixty_five["counts"] = Json::object();
    // Appended straight to the member list: looking each new key up first would take minutes.
    auto& members = sixty_five["counts"].get_ref<Json::object_t&>();
    for (int i = 0; i < 65536; ++i) {
        std::string key(17, '0');
        for (int b = 0; b < 17; ++b) key[16 - b] = ((i >> b) & 1) ? '1' : '0';
        members.emplace_back(std::move(key), 1);
    }
    sixty_five["shots"] = 65536 + 10;
    sixty_five["omitted_shots"] = 10;
    sixty_five["distinct_outcomes"] = 65540;
    Json short_list = sixty_five;
    short_list["counts"].erase(short_list["counts"].begin().key());
    short_list["shots"] = 65535 + 10;
    struct Case {
        Json result;
        V words;
    } cases[] = {
        {edited("/accuracy/approximate", true), {"provider_class"}},
        {edited("/accuracy/class", "simulated"), {"provider_class"}},
        {edited("/provider/name", "other"), {"request_provider"}},
        {edited("/shots", 1000), {"request_shots", "counts"}},
        {edited("/distinct_outcomes", 3), {"counts"}},
        {edited("/counts/0", 524), {"counts"}},
        {edited("/counts/00", 0), {"counts"}},
        {edited("/provider/protocol", ""), {"provider_members"}},
        {edited("/compiled/program", std::string(64, 'A')), {"provider_members"}},
        {edited("/compiled/qubit_names", Json{{"0", "a"}, {"01", "b"}}), {"provider_members"}},
        {removed("calibration"), {"provider_members"}},
        {edited("/counts_source", "probabilities"), {}},
        {edited("/counts_source", "guess"), {"counts_source"}},
        {edited("/execution/stated_by", "client"), {"execution"}},
        {edited("/compiled/qasm3", std::string(kQasm) + "\n"), {"compiled_program"}},
        {edited("/cost/confirmed", true), {"cost_confirmation"}},
        {edited("/cost/charged", 12.5), {"provider_members"}},
        {edited("/cost/charged", Json{{"amount", 12.5}, {"currency", "USD"}}), {"provider_members"}},
    };
    for (const auto& c : cases) EXPECT_EQ(problems(kRequest, c.result), c.words) << c.result.dump().substr(0, 300);
    // 65,536 kept outcomes and the omitted shots of the others reconcile; 65,535 kept do not.
    EXPECT_TRUE(problems(Json{{"provider", "lab"}, {"shots", 65546}}, sixty_five).empty());
    EXPECT_EQ(problems(Json{{"provider", "lab"}, {"shots", 65545}}, short_list), V{"counts"});
}

// A charge that does not read is carried as written beside the sentence that says so.
TEST(ProviderResultCheck, AChargeThatDoesNotReadIsCarriedWithItsSentence) {
    for (const Json& charged : {Json(12.5), Json{{"amount", "-9.99"}, {"currency", "USD"}}, Json("NaN")}) {
        Json said = edited("/cost/charged", charged);
        said["cost"]["unconfirmed_charge"] = "the provider's result says it charged ... which could not be read";
        EXPECT_TRUE(problems(kRequest, said).empty()) << charged.dump();
    }
}

TEST(ProviderResultCheck, ThePlannersChoiceAndTheRequest) {
    Json planned = stated_result();
    planned["planner"] = Json{{"choice", "provider:lab"}};
    const Json allowed = {{"qasm", "x"}, {"contract", {{"providers", "allowed"}}}};
    EXPECT_TRUE(problems(allowed, planned).empty());
    EXPECT_EQ(problems(Json{{"qasm", "x"}}, planned), std::vector<std::string>{"request_provider"});
    Json no_shots = stated_result();
    no_shots["shots"] = 1024.0;
    EXPECT_TRUE(problems(Json{{"provider", "lab"}}, no_shots).empty());
}

TEST(ProviderResultCheck, CostConfirmation) {
    struct Case {
        Json cost;
        bool ok;
    } cases[] = {
        {{{"free", true}, {"confirmed", false}}, true},
        {{{"free", false}, {"confirmed", true}, {"confirmed_by", "submit"}}, true},
        {{{"free", false}, {"confirmed", false}}, false},
        {{{"free", true}, {"confirmed", true}}, false},
        {{{"free", false}, {"confirmed", true}, {"confirmed_by", "page"}}, false},
    };
    for (const auto& c : cases) {
        Json r = stated_result();
        for (auto it = c.cost.begin(); it != c.cost.end(); ++it) r["cost"][it.key()] = *it;
        if (!c.cost.contains("confirmed_by")) r["cost"].erase("confirmed_by");
        const auto words = problems(kRequest, r);
        EXPECT_EQ(std::find(words.begin(), words.end(), "cost_confirmation") == words.end(), c.ok) << c.cost.dump();
    }
}

TEST(ProviderResultCheck, ExecutionAgainstTheKind) {
    Json r = stated_result();
    r["provider"]["kind"] = "sampler-v2";
    r["execution"] = Json::parse(R"({"stated_by": "client", "sent": {"fields": ["backend", "params", "program_id"],
        "settings": {"/params/options/twirling/enable_measure": false, "/params/options/twirling/enable_gates": false,
                     "/params/options/dynamical_decoupling/enable": false}},
        "verbatim": false, "mitigation": "default", "twirling": "off", "decoupling": "off", "remapping": "default",
        "optimisation": "default", "note": "anything"})");
    EXPECT_TRUE(problems(kRequest, r).empty()) << ::testing::PrintToString(problems(kRequest, r));
    Json other_switch = r;
    other_switch["execution"]["mitigation"] = "off";
    EXPECT_EQ(problems(kRequest, other_switch), std::vector<std::string>{"execution"});
    Json nobody = r;
    nobody["execution"] = Json::parse(R"({"stated_by": "nobody", "verbatim": null, "mitigation": "unknown", "twirling": "unknown",
        "decoupling": "unknown", "remapping": "unknown", "optimisation": "unknown"})");
    EXPECT_TRUE(problems(kRequest, nobody).empty());
}

TEST(ProviderResultCheck, EarlierFormAndOtherResults) {
    Json earlier = stated_result();
    earlier.erase("counts_source");
    earlier.erase("execution");
    earlier["provider"]["provenance"] = "simulator:aer";
    auto f = check_provider_job_result(kRequest, earlier);
    EXPECT_TRUE(f.problems.empty()) << ::testing::PrintToString(f.problems);
    EXPECT_EQ((*f.provider)["read_as"], "simulated");
    EXPECT_TRUE(f.provider->contains("note"));
    EXPECT_TRUE(f.provider->contains("note_unstated"));
    EXPECT_FALSE(f.provider->contains("counts_source"));

    const Json local = {{"method", "statevector"}, {"accuracy", {{"class", "exact"}}}};
    EXPECT_TRUE(problems(kRequest, local).empty());
    EXPECT_FALSE(check_provider_job_result(kRequest, local).provider);
    EXPECT_EQ(problems(kRequest, Json{{"method", "statevector"}, {"accuracy", {{"class", "measured"}}}}),
              std::vector<std::string>{"provider_class"});

    Json emulated = stated_result();
    emulated["provider"]["provenance"] = "emulator:x";
    emulated["accuracy"] = Json{{"class", "simulated"}, {"approximate", true}, {"note", "n"}};
    EXPECT_TRUE(problems(kRequest, emulated).empty());
}

TEST(CheckQubitNames, Table) {
    const Json compiled = {{"qasm3", "cz $0, $1;"}, {"layout", {0, 1}}, {"final_layout", {1, 0}}};
    auto with_names = [&](Json names, std::string text = "cz $0, $1;") {
        Json c = compiled;
        c["qubit_names"] = std::move(names);
        c["qasm3"] = std::move(text);
        return c;
    };
    EXPECT_TRUE(check_qubit_names(with_names(Json{{"0", "a"}, {"1", "b"}}), "http", "provider"));
    EXPECT_FALSE(check_qubit_names(with_names(Json{{"0", "a"}, {"1", "b"}}, "cz $0, $2;"), "http", "provider"));
    EXPECT_TRUE(check_qubit_names(with_names(Json{{"0", "a"}, {"1", "b"}}, "cz $000, $01;"), "http", "provider"));
    EXPECT_FALSE(check_qubit_names(with_names(Json{{"0", "a"}, {"01", "b"}, {"1", "c"}}), "http", "provider"));
    EXPECT_FALSE(check_qubit_names(with_names(Json{{"0", ""}, {"1", "b"}}), "http", "provider"));
    EXPECT_FALSE(check_qubit_names(compiled, "cloud-tasks", "client"));
    EXPECT_TRUE(check_qubit_names(compiled, "cloud-tasks", "provider"));
    EXPECT_TRUE(check_qubit_names(compiled, "sampler-v2", "client"));
}

}  // namespace
}  // namespace vop
