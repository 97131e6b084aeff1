// The version-2 check: the clean version-2 pair, the texts it replaces and adds, the order and
// the carried-over count.
#include "job/wasmq/v2.hpp"

#include <gtest/gtest.h>

#include "job/wasmq/check.hpp"
#include "job/wasmq/rules.hpp"
#include "receipt/receipt.hpp"
#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
using wasmq_test::with;
using wasmq_test::without;
namespace wq = vop::wasmq;

// Both entry points must accept the clean pair: the direct version-2 check, and the general one
// that has to choose a version first.
TEST(WasmqV2, CleanPairPassesAndTheHandOffIsWhole) {
    const Json q = wasmq_test::clean_request_v2();
    const Json r = wasmq_test::clean_result_v2();
    EXPECT_EQ(wq::verify_wasmq_job_v2(q, r), Texts{});
    EXPECT_EQ(wq::verify_wasmq_job(q, r), Texts{});
    // The request is empty here and names no profile, so the general entry point must still arrive
    // at the version-2 check. Comparing whole lists keeps the test free of the texts themselves.
    const Json broken = with(r, "/qubits", 27);
    EXPECT_EQ(wq::verify_wasmq_job(Json::object(), broken), wq::verify_wasmq_job_v2(Json::object(), broken));
    // Stabilizer under version 2 expects the class "exact".
    Json stab_q = with(q, "/wasmq/run/method", "stabilizer");
    // Method and accuracy class change together with the request's method; changing one alone
    // gives a rule 11 text, as the table below shows.
    Json stab_r = with(with(r, "/method", "stabilizer"), "/accuracy/class", "exact");
    EXPECT_EQ(wq::verify_wasmq_job(stab_q, stab_r), Texts{});
}

// Each row starts from a clean pair and is compared with its whole list of texts, so a surplus
// text, a lost one or a wrong order fails as well as a wrong wording.
TEST(WasmqV2, OneChangeEach) {
    const Json q = wasmq_test::clean_request_v2();
    const Json r = wasmq_test::clean_result_v2();
    const Json stab_q = with(q, "/wasmq/run/method", "stabilizer");
    const Json stab_r = with(with(r, "/method", "stabilizer"), "/accuracy/class", "exact");
    // Several rows sit on an edge. 26 qubits pass and 27 fail, but only under exact. Shots of 4.0
    // equal 4, since numbers compare by value. For the run figure, 288 ppm × 1000 microjoules =
    // 288000 is below 288676, while the clean pair's 289 gives 289000 and passes. 9007199254740992
    // is 2^53, one past the largest number allowed, and draws a text from rule 1 and another from
    // rule 36.
    const struct {
        const char* name;
        Json request;
        Json result;
        Texts want;
    } cases[] = {
        {"profile v1", with(q, "/wasmq/profile", "vop.rodavar.wasmq/1"), r,
         {"rule 4: the contract: its profile is \"vop.rodavar.wasmq/1\", not vop.rodavar.wasmq/2"}},
        {"method mps", with(q, "/wasmq/run/method", "mps"), with(r, "/method", "mps"),
         {"rule 8: the contract: its method is \"mps\", where this version of the profile has stabilizer and exact"}},
        {"accuracy exact under exact", q, with(r, "/accuracy/class", "exact"),
         {"rule 11: the result's accuracy is {\"class\":\"exact\"}, not {\"class\":\"bit-exact\"}"}},
        {"accuracy bit-exact under stabilizer", stab_q, with(stab_r, "/accuracy/class", "bit-exact"),
         {"rule 11: the result's accuracy is {\"class\":\"bit-exact\"}, not {\"class\":\"exact\"}"}},
        {"shots 4.0", q, with(r, "/shots", 4.0), {}},
        {"profile of the result", q, with(r, "/profile", "vop.rodavar.wasmq/1"),
         {"rule 11: the result's profile is \"vop.rodavar.wasmq/1\", not \"vop.rodavar.wasmq/2\""}},
        {"qubits 26", q, with(r, "/qubits", 26), {}},
        {"qubits 27", q, with(r, "/qubits", 27),
         {"rule 12: the result's qubits are 27, past the 26 the state vector holds"}},
        {"qubits 27 under stabilizer", stab_q, with(stab_r, "/qubits", 27), {}},
        {"energy not an object", q, with(r, "/energy", 3), {"rule 36: the energy is not an object"}},
        {"energy extra", q, with(r, "/energy/total", 1),
         {"rule 36: the energy holds `total`, which the text does not define"}},
        {"energy without callouts", q, without(r, "/energy/callouts"),
         {"rule 36: the energy has no `callouts`", "rule 36: the callouts' energy is null, not an object"}},
        {"callout figure missing", q, with(r, "/energy/callouts", Json::object()),
         {"rule 36: the energy names no figure for rz, a callout the run called"}},
        {"figure of an uncounted callout", q, with(r, "/energy/callouts/cx", 5),
         {"rule 36: the energy of cx, a callout the fuel counts no call of",
          "rule 36: callout cx's energy is 5, not a figure"}},
        {"run figure low", q, with(r, "/energy/run/energy_uncertainty/relative_ppm", 288),
         {"rule 36: the run's energy declares 288 ppm of 1000 microjoules, below the 288676 its rounding to whole "
          "microjoules gives"}},
        {"energy number too large", q, with(r, "/energy/run/joules_micro", 9007199254740992ull),
         {"rule 1: the result's `energy.run.joules_micro` is past 2^53 - 1",
          "rule 36: the run's energy reads 9007199254740992 microjoules: a reading is at least one, and a run with none is "
          "unmetered, never zero"}},
        {"version-1 rule 8 texts other than the method stay", with(q, "/wasmq/run/seed", -1), with(r, "/seed", -1),
         {"rule 8: the contract: its seed is -1"}},
    };
    for (const auto& t : cases) EXPECT_EQ(wq::verify_wasmq_job_v2(t.request, t.result), t.want) << t.name;
}

// Without the contract the request's side of each comparison is null. The check must still return
// its texts rather than stop at the missing object.
TEST(WasmqV2, RequestWithoutContract) {
    Json q = wasmq_test::clean_request_v2();
    q.erase("wasmq");
    const Texts texts = wq::verify_wasmq_job_v2(q, wasmq_test::clean_result_v2());
    // Matches a whole text, not a part of one, so the null at the end of each expected line
    // counts.
    const auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("rule 4: the contract: its profile is null, not vop.rodavar.wasmq/2"));
    EXPECT_TRUE(has("rule 11: the result's method is \"exact\", not null"));
    EXPECT_TRUE(has("rule 11: the result's shots is 4, not null"));
    EXPECT_TRUE(has("rule 11: the result's seed is 7, not null"));
    // A missing method must not be reported as an unsupported one, nor be taken as a sign that the
    // class should be \"exact\"; the result's bit-exact stands unchallenged here.
    for (const std::string& t : texts) {
        EXPECT_FALSE(t.starts_with("rule 8: the contract: its method is")) << t;
        EXPECT_NE(t, "rule 11: the result's accuracy is {\"class\":\"bit-exact\"}, not {\"class\":\"exact\"}");
    }
    // In rule order.
    for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_LE(wq::rule_number(texts[i - 1]), wq::rule_number(texts[i]));
}

TEST(WasmqV2, StateVectorWork) {
    // 40 qubits and 4 shots: at least 2^41 × 4 = 2^43 operations.
    const Json q = wasmq_test::clean_request_v2();
    const Json r = wasmq_test::clean_result_v2();
    // The clean pair has 2 qubits; raising only the result's count to 40 breaks the qubit limit
    // and the work limit at once, and rule 12 comes first.
    const Texts texts = wq::verify_wasmq_job_v2(q, with(r, "/qubits", 40));
    const unsigned __int128 m1 = 4096 * 3 + 1000;
    // The 1 is widened before the shift, since 1 << 41 does not fit an int. The terms are
    // 8796093022208 + 53152 + 131072000 + 32776 + 800000 = 8796224980136, about twice the limit of
    // 4398046511104, which is 2^42.
    const unsigned __int128 w = (static_cast<unsigned __int128>(1) << 41) * 4 + 4 * m1 + 131072 * 1000 + 4097 * 8 + 8 * 100000;
    EXPECT_EQ(texts, (Texts{"rule 12: the result's qubits are 40, past the 26 the state vector holds",
                            "rule 30: at least " + wq::decimal(w) +
                                " operations of a host's work, past the 4398046511104 a run asks"}));
    // No shots and one instance a job: the state-vector term is 0.
    Json none = with(with(q, "/wasmq/run/shots", 0), "/wasmq/run/state", "job");
    // The counts in the result still add up to 4, so other rules may speak; only rule 30 has to
    // stay silent. The qubits are at their permitted top, so the zero shots are what keeps the
    // term away.
    const Texts quiet = wq::verify_wasmq_job_v2(none, with(with(with(r, "/qubits", 26), "/shots", 0), "/shots_run", 0));
    for (const std::string& t : quiet) EXPECT_FALSE(t.starts_with("rule 30:")) << t;
    // A module that is not an object adds 4096 to the per-instance sum and nothing to M2.
    Json odd = with(q, "/wasmq/modules/0", 7);
    // The number 7 in place of the module may draw texts from other rules. What matters is that
    // the sum is still formed and stays under the limit.
    const Texts odd_texts = wq::verify_wasmq_job_v2(odd, r);
    for (const std::string& t : odd_texts) EXPECT_FALSE(t.starts_with("rule 30:")) << t;
    // 126 qubits and more hold the state-vector term at its top.
    const Texts huge = wq::verify_wasmq_job_v2(q, with(r, "/qubits", 200));
    // This is 2^128 - 1, the largest unsigned 128-bit value. The text must begin with exactly this
    // number, so adding the remaining terms must not wrap the total round to a small one.
    const std::string top = "rule 30: at least 340282366920938463463374607431768211455 operations";
    EXPECT_TRUE(std::any_of(huge.begin(), huge.end(), [&](const std::string& t) { return t.starts_with(top); }));
}

TEST(WasmqV2, CarriedOverCount) {
    // 70 texts of rule 14 from the version-1 check (one extra member each) are capped there to
    // 64 and "and 6 more"; version 2 carries the 6 over.
    const Json q = wasmq_test::clean_request_v2();
    Json r = wasmq_test::clean_result_v2();
    // Each extra member gives one text of its own, which makes the number of texts easy to steer.
    for (int i = 0; i < 70; ++i) r["fuel"]["callouts"]["rz"]["x" + std::to_string(i)] = i;
    Texts texts = wq::verify_wasmq_job_v2(q, r);
    // 64 kept texts and the closing count line make 65.
    ASSERT_EQ(texts.size(), 65u);
    EXPECT_EQ(texts.back(), "and 6 more");
    // With version 2's own texts past 64 too, the two counts add up: 64 kept of 72 is
    // "and 8 more" plus the 6 the first cap left out.
    for (int i = 0; i < 8; ++i) r["energy"]["e" + std::to_string(i)] = i;
    texts = wq::verify_wasmq_job_v2(q, r);
    ASSERT_EQ(texts.size(), 65u);
    EXPECT_EQ(texts.back(), "and 14 more");

    // The version-1 list ends with "and 3 more": the final list ends so while it holds no more
    // than 64 texts, and a final "and 5 more" becomes "and 8 more".
    Json three = wasmq_test::clean_result_v2();
    // 67 texts less the 64 kept leave 3 for the version-1 count.
    for (int i = 0; i < 67; ++i) three["fuel"]["callouts"]["rz"]["x" + std::to_string(i)] = i;
    texts = wq::verify_wasmq_job_v2(q, three);
    ASSERT_EQ(texts.size(), 65u);
    EXPECT_EQ(texts.back(), "and 3 more");
    // 64 + 5 = 69 texts leave 5 out, and the 3 carried over make 8.
    for (int i = 0; i < 5; ++i) three["energy"]["e" + std::to_string(i)] = i;
    texts = wq::verify_wasmq_job_v2(q, three);
    ASSERT_EQ(texts.size(), 65u);
    // The last kept text is still the 64th of rule 14, so the energy texts were cut and not the
    // earlier ones.
    EXPECT_EQ(texts[63], "rule 14: callout rz's fuel holds `x63`, which the text does not define");
    EXPECT_EQ(texts.back(), "and 8 more");
}

}  // namespace
