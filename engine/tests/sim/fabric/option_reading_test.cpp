/*
 * Feeds JSON requests to read_fabric_option and pins both outcomes: the FabricOption that a
 * readable "fabric" value becomes, and the exact error text for one that is refused. Both tests
 * walk a table of cases and print the failing JSON with each assertion. The refusal table draws
 * its expected texts from the three messages built at the top, so a change of wording in the
 * reader has to be matched there.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/fabric/option_reading.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::FabricOption;

const char* const form_message =
    "\"fabric\" is auto, cpu, accelerator, a member's id or key (vop-quantum fabric lists them), or a list of "
    "members, one for each partition of the state [J003]";
const char* const list_message =
    "\"fabric\" as a list names the member each partition runs on: cpu, or a member's id or key [J003]";

// Takes n unchecked, so the empty list (0) and a list that is too long (128) expect the same
// sentence with their own number in it.
std::string count_message(int n) {
    return "fabric: " + std::to_string(n) + " partitions; a state splits into a power of two of them, 2 to 64 [J013]";
}

TEST(ReadFabricOption, ReadsEveryForm) {
    struct Case {
        Json request;
        FabricOption expected;
    };
    // A request that is null, is not an object or has no "fabric" counts as automatic rather than
    // as an error. Names such as gpu-a are read without asking whether such a member exists;
    // finding it is left to placement.
    const Case cases[] = {
        {Json(), FabricOption::automatic()},
        {Json("not an object"), FabricOption::automatic()},
        {Json::object(), FabricOption::automatic()},
        {Json{{"fabric", nullptr}}, FabricOption::automatic()},
        {Json{{"fabric", "auto"}}, FabricOption::automatic()},
        {Json{{"fabric", "cpu"}}, FabricOption::cpu()},
        {Json{{"fabric", "accelerator"}}, FabricOption::accelerator()},
        {Json{{"fabric", "local/cpu-x86_64"}}, FabricOption::named("local/cpu-x86_64")},
        {Json{{"fabric", Json::array({"cpu", "cpu"})}}, FabricOption::partitions({"cpu", "cpu"})},
        {Json{{"fabric", Json::array({"cpu", "gpu-a", "cpu", "gpu-b"})}},
         FabricOption::partitions({"cpu", "gpu-a", "cpu", "gpu-b"})},
    };
    for (const Case& c : cases) {
        const auto read = vop::read_fabric_option(c.request);
        // The assertion has to end the test here, because the next line dereferences the result.
        ASSERT_TRUE(read.ok()) << c.request.dump() << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.request.dump();
    }
}

TEST(ReadFabricOption, RefusesWithTheCodeOfTheFault) {
    Json many = Json::array();
    // 128 is itself a power of two, so this list can be refused for passing the limit of 64 alone;
    // the six-entry list below covers a count within the limits that is no power of two.
    for (int i = 0; i < 128; ++i) many.push_back("cpu");
    struct Case {
        Json fabric;
        std::string expected;
    };
    // "auto" and "accelerator" are valid alone but refused inside a list, where an entry has to
    // name one runner. The reverse holds for ["cpu"]: its entry is fine, and the count of 1 is
    // what fails.
    const Case cases[] = {
        {"", form_message},
        {5, form_message},
        {true, form_message},
        {Json::object(), form_message},
        {Json::array({"cpu", "auto"}), list_message},
        {Json::array({"cpu", ""}), list_message},
        {Json::array({"accelerator", "cpu"}), list_message},
        {Json::array({"cpu", 3}), list_message},
        {Json::array({"cpu"}), count_message(1)},
        {Json::array(), count_message(0)},
        {Json::array({"cpu", "cpu", "cpu", "cpu", "cpu", "cpu"}), count_message(6)},
        {many, count_message(128)},
    };
    for (const Case& c : cases) {
        const auto read = vop::read_fabric_option(Json{{"fabric", c.fabric}});
        ASSERT_FALSE(read.ok()) << c.fabric.dump();
        EXPECT_EQ(read.error(), c.expected) << c.fabric.dump();
    }
}

}  // namespace
