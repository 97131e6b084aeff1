// The contract rules 3 to 8, each case a change to the clean contract and the exact texts.
#include "job/wasmq/contract.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;

// Runs the contract rules without the rest of the check. check_contract adds to the list it is
// handed, so each call starts with an empty one and texts from one case cannot leak into the next.
Texts contract_texts(const Json& contract) {
    Texts texts;
    vop::wasmq::check_contract(contract, texts);
    return texts;
}

// Returned by value, so a test can change its contract freely without touching what another test
// starts from.
Json clean_contract() { return wasmq_test::clean_request()["wasmq"]; }

// In the expected texts below, kD2 is the digest of the clean contract's module m0 and kD3 that of
// its prior p0. The program's digest is built from '1' where it is needed.
const std::string kD2 = wasmq_test::digest_of('2');
const std::string kD3 = wasmq_test::digest_of('3');

TEST(WasmqContract, CleanContractPasses) { EXPECT_EQ(contract_texts(clean_contract()), Texts{}); }

TEST(WasmqContract, NotAnObject) {
    // A null contract does not stop the check. Rule 3 gives one text for each object it expected
    // (contract, program, run, budgets) and lists no missing members. Rules 4 to 8 then read null
    // for each value and give twelve more, which makes sixteen in all. Null is written bare, where
    // a string value would be quoted.
    EXPECT_EQ(contract_texts(nullptr),
              (Texts{"rule 3: the contract: it is not an object", "rule 3: the contract: its program is not an object",
                     "rule 3: the contract: its run is not an object", "rule 3: the contract: its budgets is not an object",
                     "rule 4: the contract: its profile is null, not vop.rodavar.wasmq/1",
                     "rule 5: the contract: its program is null, not a digest and a length",
                     "rule 5: the contract: its program's inputs are null, not whole numbers",
                     "rule 6: the contract: it holds no module", "rule 7: the contract: it names no callout",
                     "rule 8: the contract: its shots are null, where a run takes 1 to 1048576",
                     "rule 8: the contract: its seed is null",
                     "rule 8: the contract: its method is null, where this version of the profile has stabilizer",
                     "rule 8: the contract: its state is null, where an instance lives for a `shot` or the `job`",
                     "rule 8: the contract: its fuel per_call is null, past what a run may be given",
                     "rule 8: the contract: its fuel per_job is null, past what a run may be given",
                     "rule 8: the contract: its fuel per_instance is null, past what a run may be given"}));
}

TEST(WasmqContract, OneChangeEach) {
    const Json c = clean_contract();
    // Limits are tried on both sides where they matter. A program takes 1 to 1048576 bytes and a
    // module at least 1, while a prior may have 0 but not -1. Inputs may be negative down to
    // -(2^53 - 1) and may be empty, but 1.5, a string or an array is refused. The budgets per_call
    // and per_instance end at 2^39, per_job at 2^53 - 1.
    const struct {
        const char* name;
        // One change can break two rules. With no modules, the callout's module 0 points at
        // nothing, so rule 7 speaks as well as rule 6. With no callouts, rule 7 reports both the
        // empty list and the module left unnamed. A callout that merely lacks its export still
        // counts as naming module 0, so that case has no text about an unnamed module.
        Json contract;
        // The text about a bad program prints the whole object, inputs included. The one about a
        // bad module prints just name, blake3 and bytes, with null for what cannot be read, and
        // leaves the priors to a text of their own.
        Texts want;
    } cases[] = {
        {"extra member", with(c, "/note", 1), {"rule 3: the contract: it holds `note`, which the text does not define"}},
        {"no run fuel member",
         without(c, "/run/fuel/per_job"),
         {"rule 3: the contract: its budgets has no `per_job`",
          "rule 8: the contract: its fuel per_job is null, past what a run may be given"}},
        {"program extra", with(c, "/program/x", 1), {"rule 3: the contract: its program holds `x`, which the text does not define"}},
        {"profile v2", with(c, "/profile", "vop.rodavar.wasmq/2"),
         {"rule 4: the contract: its profile is \"vop.rodavar.wasmq/2\", not vop.rodavar.wasmq/1"}},
        {"program bytes 1048576", with(c, "/program/bytes", 1048576), {}},
        {"program bytes 0", with(c, "/program/bytes", 0),
         {"rule 5: the contract: its program is {\"blake3\":\"" + wasmq_test::digest_of('1') +
          "\",\"bytes\":0,\"inputs\":{\"n\":3}}, not a digest and a length"}},
        {"program bytes 1048577", with(c, "/program/bytes", 1048577),
         {"rule 5: the contract: its program is {\"blake3\":\"" + wasmq_test::digest_of('1') +
          "\",\"bytes\":1048577,\"inputs\":{\"n\":3}}, not a digest and a length"}},
        {"input -3", with(c, "/program/inputs/n", -3), {}},
        {"input 2^53-1 negative", with(c, "/program/inputs/n", -9007199254740991), {}},
        {"input empty", with(c, "/program/inputs", Json::object()), {}},
        {"input 1.5", with(c, "/program/inputs/n", 1.5),
         {"rule 5: the contract: its program's inputs are {\"n\":1.5}, not whole numbers"}},
        {"input text", with(c, "/program/inputs/n", "3"),
         {"rule 5: the contract: its program's inputs are {\"n\":\"3\"}, not whole numbers"}},
        {"inputs array", with(c, "/program/inputs", Json::array({1})),
         {"rule 5: the contract: its program's inputs are [1], not whole numbers"}},
        {"modules empty", with(c, "/modules", Json::array()),
         {"rule 6: the contract: it holds no module",
          "rule 7: the contract: a callout is {\"extern\":\"rz\",\"module\":0,\"export\":\"rz\"}, not an extern, a module it "
          "holds and an export"}},
        {"module bytes 0", with(c, "/modules/0/bytes", 0),
         {"rule 6: the contract: a module is {\"name\":\"m0\",\"blake3\":\"" + kD2 +
          "\",\"bytes\":0}, not a name, a digest and a length"}},
        {"module not an object", with(c, "/modules/0", 7),
         {"rule 6: the contract: a module is not an object",
          "rule 6: the contract: a module is {\"name\":null,\"blake3\":null,\"bytes\":null}, not a name, a digest and a "
          "length",
          "rule 6: the contract: a module's priors are null"}},
        {"module bytes 524288", with(c, "/modules/0/bytes", 524288), {}},
        {"module bytes 524289", with(c, "/modules/0/bytes", 524289),
         {"rule 6: the contract: its modules hold 524289 bytes, past 524288"}},
        {"prior bytes 0", with(c, "/modules/0/priors/0/bytes", 0), {}},
        {"prior bytes -1", with(c, "/modules/0/priors/0/bytes", -1),
         {"rule 6: the contract: a prior is {\"name\":\"p0\",\"blake3\":\"" + kD3 +
          "\",\"bytes\":-1}, not a name, a digest and a length"}},
        {"prior extra", with(c, "/modules/0/priors/0/x", 1),
         {"rule 6: the contract: a prior holds `x`, which the text does not define"}},
        {"priors text", with(c, "/modules/0/priors", "none"), {"rule 6: the contract: a module's priors are \"none\""}},
        {"callouts empty", with(c, "/callouts", Json::array()),
         {"rule 7: the contract: it names no callout", "rule 7: the contract: module 0 is named by no callout"}},
        {"callout no export", without(c, "/callouts/0/export"),
         {"rule 7: the contract: a callout has no `export`",
          "rule 7: the contract: a callout is {\"extern\":\"rz\",\"module\":0}, not an extern, a module it holds and an "
          "export"}},
        {"shots 1048576", with(c, "/run/shots", 1048576), {}},
        {"shots 0", with(c, "/run/shots", 0), {"rule 8: the contract: its shots are 0, where a run takes 1 to 1048576"}},
        {"shots 2.5", with(c, "/run/shots", 2.5), {"rule 8: the contract: its shots are 2.5, where a run takes 1 to 1048576"}},
        {"seed 0", with(c, "/run/seed", 0), {}},
        {"seed -1", with(c, "/run/seed", -1), {"rule 8: the contract: its seed is -1"}},
        {"method exact", with(c, "/run/method", "exact"),
         {"rule 8: the contract: its method is \"exact\", where this version of the profile has stabilizer"}},
        {"state Shot", with(c, "/run/state", "Shot"),
         {"rule 8: the contract: its state is \"Shot\", where an instance lives for a `shot` or the `job`"}},
        {"state job", with(c, "/run/state", "job"), {}},
        {"per_call 2^39", with(c, "/run/fuel/per_call", 549755813888ull), {}},
        {"per_call 2^39+1", with(c, "/run/fuel/per_call", 549755813889ull),
         {"rule 8: the contract: its fuel per_call is 549755813889, past what a run may be given"}},
        {"per_instance 2^39+1", with(c, "/run/fuel/per_instance", 549755813889ull),
         {"rule 8: the contract: its fuel per_instance is 549755813889, past what a run may be given"}},
        {"per_job 2^53-1", with(c, "/run/fuel/per_job", 9007199254740991ull), {}},
        {"per_job 2^53", with(c, "/run/fuel/per_job", 9007199254740992ull),
         {"rule 8: the contract: its fuel per_job is 9007199254740992, past what a run may be given"}},
    };
    // The whole list is compared, so an empty want proves that a boundary value upsets none of
    // rules 3 to 8. A failure does not end the loop, and the case name says which entry it was.
    for (const auto& t : cases) EXPECT_EQ(contract_texts(t.contract), t.want) << t.name;
}

TEST(WasmqContract, CalloutsExternsAndPositions) {
    Json c = clean_contract();
    // Three callouts share one extern and give two texts, one for each repeat after the first and
    // not one for each of the three pairs. The exports differ, so the extern alone decides. Naming
    // module 0 three times is no offence.
    c["callouts"] = Json::parse(R"([{"extern": "rz", "module": 0, "export": "a"}, {"extern": "rz", "module": 0, "export": "b"},
                                   {"extern": "rz", "module": 0, "export": "c"}])");
    EXPECT_EQ(contract_texts(c), (Texts{"rule 7: the contract: two callouts for the extern \"rz\"",
                                        "rule 7: the contract: two callouts for the extern \"rz\""}));
    // The copy keeps the digest of the first module, which the rules accept: the clean outcome
    // further down has both modules in it.
    c["modules"].push_back(c["modules"][0]);
    c["modules"][1]["name"] = "m1";
    // With two modules the valid positions are 0 and 1, so 5 names nothing. The callout is
    // reported first, and then both modules, in order of position, because no callout names them.
    c["callouts"] = Json::parse(R"([{"extern": "x", "module": 5, "export": "x"}])");
    EXPECT_EQ(contract_texts(c),
              (Texts{"rule 7: the contract: a callout is {\"extern\":\"x\",\"module\":5,\"export\":\"x\"}, not an extern, a "
                     "module it holds and an export",
                     "rule 7: the contract: module 0 is named by no callout",
                     "rule 7: the contract: module 1 is named by no callout"}));
    // Two modules of 262144 bytes each are 524288 in all; one byte more is past it.
    c["modules"][0]["bytes"] = 262144;
    c["modules"][1]["bytes"] = 262144;
    // One callout for each module keeps rule 7 quiet, so what follows depends on the sizes alone.
    c["callouts"] = Json::parse(R"([{"extern": "a", "module": 0, "export": "a"}, {"extern": "b", "module": 1, "export": "b"}])");
    EXPECT_EQ(contract_texts(c), Texts{});
    c["modules"][1]["bytes"] = 262145;
    EXPECT_EQ(contract_texts(c), Texts{"rule 6: the contract: its modules hold 524289 bytes, past 524288"});
}

TEST(WasmqContract, ModuleTotalAddsWholeSizes) {
    Json c = clean_contract();
    c["modules"] = Json::array();
    for (int i = 0; i < 3; ++i) {
        Json m = clean_contract()["modules"][0];
        // Each size is 2^53 - 1, the largest number rule 1 lets through. The total, 3 *
        // 9007199254740991 = 27021597764222973, lies above 2^54, where doubles are 4 apart, and a
        // double would end in 972. The expected text therefore holds only if the sizes are added
        // as whole numbers.
        m["bytes"] = 9007199254740991ull;
        c["modules"].push_back(m);
    }
    // The three modules each need a callout here, or rule 7 would add its texts to the one about
    // the total.
    c["callouts"] = Json::parse(R"([{"extern": "a", "module": 0, "export": "a"}, {"extern": "b", "module": 1, "export": "b"},
                                   {"extern": "c", "module": 2, "export": "c"}])");
    EXPECT_EQ(contract_texts(c), Texts{"rule 6: the contract: its modules hold 27021597764222973 bytes, past 524288"});
}

}  // namespace
