// The provider list through a real headless program's loopback bridge: the list is the one
// under the program's HOME.
#include <gtest/gtest.h>

#include <filesystem>

#include "main/json_text.hpp"
#include "support/headless.hpp"

namespace vop::desktop {
namespace {

TEST(ProvidersThroughTheBridge, ListAndItsFailure) {
    testing::HeadlessProgram program;
    const std::filesystem::path list = std::filesystem::path(program.home()) / ".config" / "vop" / "rodavar-providers.json";

    // No list has been written yet, and not even its folder exists. That counts as an empty list,
    // not a failure: status 200, no providers, and the path where the list belongs.
    auto empty = program.invoke("providers_list", "{}");
    ASSERT_EQ(empty.status, 200) << empty.body;
    EXPECT_EQ(Json::parse(empty.body), Json::parse(Json{{"registry", list.native()}, {"providers", Json::array()}}.dump()));

    std::filesystem::create_directories(list.parent_path());
    // The same program is still running, so the next call has to show what the file holds now, not
    // what the first call found.
    testing::write_file(list.native(), R"({"version": 1, "providers": [
        {"name": "lab", "kind": "process", "command": ["lab-provider"], "credential": "file"}]})");
    const Json listed = Json::parse(program.invoke("providers_list", "{}").body);
    ASSERT_EQ(listed["providers"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["providers"][0]["protocol"], "vop.rodavar.provider/1");
    EXPECT_EQ(listed["providers"][0]["credential"], "file (readable by you only; there is no keychain here)");

    // A version other than 1 turns the whole answer into an error that opens with the list's full
    // path.
    testing::write_file(list.native(), R"({"version": 2})");
    EXPECT_EQ(Json::parse(program.invoke("providers_list", "{}").body)["error"],
              list.native() + ": a providers list of version 1");
}

}  // namespace
}  // namespace vop::desktop
