/*
 * Runs the pauli method's sum of terms through run_pauli_on_fabric with a fake ladder in place of
 * real work, so the tests see where a job ran, what its record says and which error a refusal
 * gives. The option picks the candidate members, the ladder is called with one member or with null
 * for the processor, and a failed call moves the run on to the next candidate. Placement is also
 * called directly, through place_pauli, to check how names are resolved. Members come from a test
 * source or, where none is passed, from the function's default.
 */
#include <gtest/gtest.h>

#include "sim/fabric/pauli.hpp"
#include "sim/fabric/fabric_test_members.hpp"

namespace {

using Json = nlohmann::ordered_json;

// A ladder that answers where it ran, and fails on the members named in `failing`.
struct Ladder {
    // Holds member ids rather than keys, because two members below share a key.
    std::vector<std::string> failing;
    // Keeps its entries across runs, so a test that reads it clears it first.
    std::vector<std::string> tried;

    // The returned function captures this, so the Ladder has to outlive it. The attempt is logged
    // before the failure check, so failing members appear in `tried` too. A success answers with
    // the runner's name as a one-element array, which lets a test tell from the result alone who
    // produced it.
    vop::PauliLadder fn() {
        return [this](const vop::PauliMember* m) -> vop::Result<Json> {
            const std::string where = m == nullptr ? "cpu" : m->id;
            tried.push_back(where);
            if (std::find(failing.begin(), failing.end(), where) != failing.end()) return vop::fail(where + " lost its device");
            return Json::array({where});
        };
    }
};

// The device is a default one that does nothing here: the Ladder looks at the id and never reaches
// the device.
vop::PauliMember pauli_member(const std::string& id, const std::string& key) {
    vop::PauliMember m;
    m.certificate = fabric_test::member_certificate(vop::kernel_spd_propagate, id);
    m.id = id;
    m.key = key;
    m.device = std::make_shared<vop::PauliDevice>();
    return m;
}

TEST(PauliFabric, WithoutMembersTheSumRunsOnTheProcessor) {
    Ladder ladder;
    const auto automatic = vop::run_pauli_on_fabric(Json::object(), ladder.fn());
    ASSERT_TRUE(automatic.ok());
    EXPECT_EQ(automatic->result, Json::array({"cpu"}));
    // A job that asked for nothing gets its result without a record; the explicit requests below
    // get one.
    EXPECT_FALSE(automatic->record.has_value());

    // The word "cpu" and the processor's full id lead to the same run, but the record repeats the
    // one the job wrote.
    for (const std::string& asked : {std::string("cpu"), vop::cpu_member_id()}) {
        const auto run = vop::run_pauli_on_fabric(Json{{"fabric", asked}}, ladder.fn());
        ASSERT_TRUE(run.ok()) << run.error();
        const Json& record = *run->record;
        EXPECT_EQ(record["why"], "its sum of terms on the CPU, as the job asked");
        EXPECT_EQ(record["asked"], asked);
        EXPECT_EQ(record["kernel"], "vop.rodavar.spd/propagate");
        EXPECT_EQ(record["certificate"], vop::processor_record(vop::kernel_spd_propagate)["certificate"]);
        EXPECT_FALSE(record.contains("corpus"));
        EXPECT_FALSE(record.contains("fell_back_from"));
    }

    const auto accelerator = vop::run_pauli_on_fabric(Json{{"fabric", "accelerator"}}, ladder.fn());
    ASSERT_FALSE(accelerator.ok());
    EXPECT_EQ(accelerator.error(),
              "fabric accelerator: no member certified for the pauli method here; the pauli method's members are cpu; "
              "this build reaches no accelerator for it (the engine's rodavar_fabric_cuda feature) [J013]");

    // The runs above left "cpu" in this log. With it emptied, the check after the refusal shows
    // that the list was turned down before any work started.
    ladder.tried.clear();
    const auto list = vop::run_pauli_on_fabric(Json{{"fabric", Json::array({"cpu", "cpu"})}}, ladder.fn());
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), "fabric: the pauli method's sum of terms runs on the CPU or on one member [J013]");
    EXPECT_TRUE(ladder.tried.empty());

    const auto unreadable = vop::run_pauli_on_fabric(Json{{"fabric", 5}}, ladder.fn());
    ASSERT_FALSE(unreadable.ok());
    // Compares the last six characters, the code, and leaves the wording to the tests of the
    // option reader.
    EXPECT_EQ(unreadable.error().substr(unreadable.error().size() - 6), "[J003]");
}

TEST(PauliFabric, FallsBackFromAFailingMember) {
    fabric_test::TestSource source;
    // Two of the three members share the key gpu-b, so a lookup by that key is ambiguous while
    // their ids stay distinct. The order of insertion is also the order in which the fallback
    // below tries them.
    source.pauli.members.push_back(pauli_member("local/gpu-a", "gpu-a"));
    source.pauli.members.push_back(pauli_member("local/gpu-b", "gpu-b"));
    source.pauli.members.push_back(pauli_member("local/gpu-b2", "gpu-b"));
    Ladder ladder{{"local/gpu-a"}, {}};
    const auto run = vop::run_pauli_on_fabric(Json{{"fabric", "accelerator"}}, ladder.fn(), source);
    ASSERT_TRUE(run.ok()) << run.error();
    // gpu-a comes first and fails, so the answer is that of the next member in order.
    EXPECT_EQ(run->result, Json::array({"local/gpu-b"}));
    const Json& record = *run->record;
    EXPECT_EQ(record["member"], "local/gpu-b");
    EXPECT_TRUE(record.contains("corpus"));
    EXPECT_EQ(record["why"],
              "its sum of terms on gpu-b (local/gpu-b), certified bit-exact against the CPU; gpu-a failed during the run first");
    ASSERT_EQ(record["fell_back_from"].size(), 1u);
    EXPECT_EQ(record["fell_back_from"][0]["member"], "local/gpu-a");
    // The entry's reason is the ladder's own error text, unchanged, while the sentence in the
    // record's "why" calls the member by its key.
    EXPECT_EQ(record["fell_back_from"][0]["why"], "local/gpu-a lost its device");

    // "cpu" is not among the failing names, so this ladder would succeed on the processor. The
    // error therefore shows that a job which asked for an accelerator is not moved to the CPU when
    // its members run out.
    Ladder all_fail{{"local/gpu-a", "local/gpu-b", "local/gpu-b2"}, {}};
    const auto failed = vop::run_pauli_on_fabric(Json{{"fabric", "accelerator"}}, all_fail.fn(), source);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(),
              "fabric: gpu-a failed during the run: local/gpu-a lost its device; gpu-b failed during the run: "
              "local/gpu-b lost its device; gpu-b failed during the run: local/gpu-b2 lost its device [J013]");

    const auto ambiguous = vop::place_pauli(vop::FabricOption::named("gpu-b"), source);
    ASSERT_FALSE(ambiguous.ok());
    EXPECT_EQ(ambiguous.error(),
              "fabric: 2 members have the key gpu-b; name one by its id (local/gpu-b, local/gpu-b2) [J013]");
    // A key held by a single member is as good as its id.
    const auto by_key = vop::place_pauli(vop::FabricOption::named("gpu-a"), source);
    ASSERT_TRUE(by_key.ok());
    EXPECT_EQ(by_key->front()->id, "local/gpu-a");
    const auto missing = vop::place_pauli(vop::FabricOption::named("gpu-z"), source);
    ASSERT_FALSE(missing.ok());
    // rfind with position 0 gives 0 only when the message starts with this text, so the part after
    // the member list is left unchecked.
    EXPECT_EQ(missing.error().rfind("fabric: no member gpu-z for the pauli method here; the pauli method's members are "
                                    "cpu, gpu-a (local/gpu-a), gpu-b (local/gpu-b), gpu-b (local/gpu-b2); ",
                                    0),
              0u);
}

}  // namespace
