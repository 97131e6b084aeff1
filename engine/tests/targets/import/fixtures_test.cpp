// Each fixture, written in its format's shape, imports to the target document kept beside it.
// The digests were taken with b3sum over an RFC 8785 text written by a separate canonicaliser.
#include <gtest/gtest.h>

#include "import_support.hpp"
#include "receipt/receipt.hpp"
#include "test_support.hpp"

namespace vop::targets {
namespace {

// Parses a file from the directory given by the VOP_TARGET_FIXTURES macro. A file that is not JSON
// is recorded as a test failure by parse_json, which then returns a null value.
Json fixture(const std::string& name) {
    return testing::parse_json(vop_test::read_file(std::filesystem::path(VOP_TARGET_FIXTURES) / name));
}

TEST(ImportFixtures, EachImportsToTheDocumentBesideIt) {
    struct Case {
        const char* name;
        const char* format;
        // A pinned digest also catches a change that altered the importer's result and the stored
        // target document in the same way.
        const char* digest;
    };
    const Case cases[] = {
        {"device_properties", "device-properties", "4de6504fb5aaf07702035516bd528f9983fbe35e0612d0edb1289c09c4f01b19"},
        {"instruction_target_object", "instruction-target", "62da47de189b1a0916e46c01f707e1bca96c9bcfc4217f85f46927d18ae66e1c"},
        {"instruction_target_list", "instruction-target", "23160c8626f4c900c00d31c220ab40e1582a608291e4a7c4f8561f35431c483a"},
        {"device_capabilities", "device-capabilities", "47766c1c3dac01096fde12b1a2299dd30d8ad5d56ddb3765a9d5393bbc9bcaad"},
        {"provider_describe", "provider-describe", "5e7b912a122054d60b1dd0f8a565ef3287d78b740a7ed961c58d05c61b2c864d"},
        {"dynamic_architecture", "dynamic-architecture", "bd6368c95cb8c90fb0ad0e5224345ca15c1bd1d6915e83292ff98fc63f5bd1a7"},
    };
    for (const Case& c : cases) {
        const Json source = fixture(std::string(c.name) + ".json");
        // Detection is tested by itself first, so a wrong guess is told apart from a reader's
        // error in the import below.
        auto detected = detect_import_format(source);
        ASSERT_TRUE(detected) << c.name;
        EXPECT_EQ(import_format_name(*detected), c.format) << c.name;
        auto t = import_target(source, std::nullopt, std::nullopt);
        ASSERT_TRUE(t) << c.name << ": " << t.error();
        const Json expected = fixture(std::string(c.name) + ".target.json");
        // Canonical text makes the comparison independent of member order and number spelling in
        // the stored document.
        EXPECT_EQ(canonical_json(target_to_json(*t)), canonical_json(expected)) << c.name;
        EXPECT_EQ(target_digest(*t), c.digest) << c.name;
        // Naming the format must give the same target as detecting it.
        auto named = import_target(source, std::string_view(c.format), std::nullopt);
        ASSERT_TRUE(named) << c.name;
        EXPECT_EQ(*named, *t) << c.name;
        // Closes the loop: reading the stored document back must give a target equal to the
        // imported one, so nothing that equality compares is lost in writing.
        auto reread = read_target(expected);
        ASSERT_TRUE(reread) << c.name << ": " << reread.error();
        EXPECT_EQ(*reread, *t) << c.name;
    }
}

TEST(ImportFixtures, BothFormsOfAnInstructionTargetDifferOnlyInTheirIdentity) {
    auto object = import_target(fixture("instruction_target_object.json"), std::nullopt, std::nullopt);
    auto list = import_target(fixture("instruction_target_list.json"), std::nullopt, std::nullopt);
    // Both results are dereferenced below, so the test stops here if either import failed.
    ASSERT_TRUE(object && list);
    EXPECT_NE(object->calibration.id, list->calibration.id);
    // Copying the calibration removes the expected difference, so equality of the whole targets
    // then covers everything else they compare.
    list->calibration = object->calibration;
    EXPECT_EQ(*list, *object);
}

}  // namespace
}  // namespace vop::targets
