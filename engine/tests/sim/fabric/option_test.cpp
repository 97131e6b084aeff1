/*
 * Pins three small helpers around the fabric option: reading the fusion from a request, working
 * out how many qubits a gate may act on at once, and writing an option back as request JSON. They
 * keep no state, so the cases can run in any order.
 */
#include <gtest/gtest.h>

#include "sim/fabric/option.hpp"

namespace {

using Json = nlohmann::ordered_json;

TEST(FabricFusion, ReadsNonNegativeIntegersAndClampsThem) {
    struct Case {
        Json request;
        std::uint32_t fusion;
    };
    // Integers are clamped to 1 through 5, so 0 gives 1 and 9 gives 5, while a negative,
    // fractional or string value falls back to 3 without an error. The last case is the largest
    // unsigned 64-bit value: read as signed it would be -1 and give 3, so the expected 5 needs an
    // unsigned read.
    const Case cases[] = {
        {Json::object(), 3},
        {Json{{"options", 4}}, 3},
        {Json{{"options", {{"fusion", 0}}}}, 1},
        {Json{{"options", {{"fusion", 2}}}}, 2},
        {Json{{"options", {{"fusion", 9}}}}, 5},
        {Json{{"options", {{"fusion", -1}}}}, 3},
        {Json{{"options", {{"fusion", 2.5}}}}, 3},
        {Json{{"options", {{"fusion", "2"}}}}, 3},
        {Json::parse(R"({"options": {"fusion": 18446744073709551615}})"), 5},
    };
    for (const Case& c : cases) EXPECT_EQ(vop::fabric_fusion(c.request), c.fusion) << c.request.dump();
}

// The first argument is the widest gate, the second the fusion, and the larger one wins: (5, 2)
// gives 5 and (2, 4) gives 4. A fusion of 0 acts like 1.
TEST(FabricWidth, IsTheWidestGateAtFusionOneElseAtLeastTheFusion) {
    EXPECT_EQ(vop::fabric_width(1, 1), 1u);
    EXPECT_EQ(vop::fabric_width(1, 0), 1u);
    EXPECT_EQ(vop::fabric_width(1, 3), 3u);
    EXPECT_EQ(vop::fabric_width(3, 1), 3u);
    EXPECT_EQ(vop::fabric_width(5, 2), 5u);
    EXPECT_EQ(vop::fabric_width(2, 4), 4u);
}

TEST(WriteFabricOption, GivesTheRequestForm) {
    EXPECT_EQ(vop::write_fabric_option(vop::FabricOption::automatic()), Json("auto"));
    EXPECT_EQ(vop::write_fabric_option(vop::FabricOption::cpu()), Json("cpu"));
    EXPECT_EQ(vop::write_fabric_option(vop::FabricOption::accelerator()), Json("accelerator"));
    EXPECT_EQ(vop::write_fabric_option(vop::FabricOption::named("gpu-x")), Json("gpu-x"));
    // The list keeps the order of its partitions, since an entry's position says which partition
    // it runs.
    EXPECT_EQ(vop::write_fabric_option(vop::FabricOption::partitions({"cpu", "gpu-x"})), Json::array({"cpu", "gpu-x"}));
}

}  // namespace
