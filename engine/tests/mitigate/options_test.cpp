// The reader of "mitigate": shapes, option names, the method, whole numbers with their ranges,
// the factors and the fit, each refusal with its message.
#include "mitigate/options.hpp"

#include <gtest/gtest.h>

namespace vop::mitigate {
namespace {

// The text must be valid JSON even where a refusal is expected, because Json::parse throws on bad
// syntax before the reader is reached. The seed 77 differs from the other defaults, so a test can
// see that it was passed through.
Result<MitigateOptions> read(const char* text, std::uint64_t seed = 77) {
    return read_mitigate_options(Json::parse(text), seed);
}

// An option that is absent or null takes its default, and some defaults depend on the method:
// shots are 10000 for zne but 2000 for pec, and the factors and the fit differ between zne and
// pea.
TEST(MitigateOptions, Defaults) {
    // A bare string is the short form of an object that holds only "method".
    auto zne = read(R"("zne")");
    ASSERT_TRUE(zne.ok());
    EXPECT_EQ(zne->method, "zne");
    EXPECT_EQ(zne->shots, 10000u);
    EXPECT_EQ(zne->seed, 77u);
    EXPECT_EQ(zne->factors, (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(zne->extrapolation, Extrapolation::richardson);
    EXPECT_EQ(zne->samples, 200u);
    EXPECT_EQ(zne->training, 16u);
    EXPECT_EQ(zne->keep, 2u);
    EXPECT_EQ(zne->learn_shots, 60000u);

    // Unlike zne, pea may take fractional factors, and its default fit is exponential.
    auto pea = read(R"({"method": "pea"})");
    ASSERT_TRUE(pea.ok());
    EXPECT_EQ(pea->factors, (std::vector<double>{1, 1.5, 2}));
    EXPECT_EQ(pea->extrapolation, Extrapolation::exponential);
    EXPECT_EQ(read(R"({"method": "pec"})")->shots, 2000u);
    // The factors stay in the caller's order; they are not sorted.
    EXPECT_EQ(read(R"({"method": "zne", "factors": [5, 1, 3]})")->factors, (std::vector<double>{5, 1, 3}));
    // The limits on count and range that refuse such lists for zne and pea do not hold for cdr and
    // vd: an empty list and a negative factor both pass. The entries must still be numbers, as a
    // vd case in Refusals shows.
    EXPECT_TRUE(read(R"({"method": "cdr", "factors": []})")->factors.empty());
    EXPECT_EQ(read(R"({"method": "vd", "factors": [-3]})")->factors, (std::vector<double>{-3}));
    EXPECT_EQ(read(R"({"method": "vd", "extrapolation": null})")->extrapolation, Extrapolation::richardson);
    EXPECT_EQ(read(R"({"method": "zne", "extrapolation": "linear"})")->extrapolation, Extrapolation::linear);
    EXPECT_EQ(read(R"({"method": "zne", "shots": null})")->shots, 10000u);
    // The largest seed is 2^53 − 1, the end of the range in which a double holds each whole number
    // exactly; Refusals has the next number turned down. Zero is a seed like the others and does
    // not mean "use the default".
    EXPECT_EQ(read(R"({"method": "zne", "seed": 9007199254740991})")->seed, 9007199254740991u);
    EXPECT_EQ(read(R"({"method": "zne", "seed": 0})")->seed, 0u);
    // The default seed is taken as the caller gives it.
    EXPECT_EQ(read(R"("vd")", ~std::uint64_t{0})->seed, ~std::uint64_t{0});
    // Each number sits on an end of its range: shots, training and learn_shots on the lowest
    // value, samples and keep on the highest. A limit made exclusive by mistake fails here.
    auto full = read(R"({"method": "cdr", "shots": 1, "samples": 5000, "training": 3, "keep": 64, "learn_shots": 100})");
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->shots, 1u);
    EXPECT_EQ(full->samples, 5000u);
    EXPECT_EQ(full->training, 3u);
    EXPECT_EQ(full->keep, 64u);
    EXPECT_EQ(full->learn_shots, 100u);
}

// Messages are compared whole, so a change of wording in the reader must be made here too. The
// cases also fix an order of checks: an unknown option is refused even when a good "method" stands
// beside it.
TEST(MitigateOptions, Refusals) {
    // Texts shared by several cases. This one answers values that are neither a string nor an
    // object; null counts among them at the top level, though a null option inside the object
    // means its default.
    const std::string m1 = "mitigate: \"mitigate\" is a method's name or {\"method\", …}";
    const std::string m7 = "mitigate: \"factors\" holds 2 to 8 noise scales";
    const std::string m9 = "mitigate: zne folds the whole program, so its factors are odd whole numbers from 1 to 41";
    const std::string m10 = "mitigate: pea amplifies the learned noise, so its factors are from 1 to 10";
    // For whole numbers the written form matters: the parser reads 1000.0 and 1e3 as floating
    // point, so both are refused although their value is in range. Factors are compared by value
    // instead, so 2 and 2.0 count as duplicates.
    const struct {
        const char* value;
        std::string message;
    } cases[] = {
        {"3", m1},
        {"true", m1},
        {"[]", m1},
        {"null", m1},
        {R"({"methods": "zne", "method": "zne"})",
         "mitigate: methods: no such option; the options are method, shots, seed, factors, extrapolation, samples, "
         "training, keep, learn_shots"},
        {R"({"shots": 5})", "mitigate: give \"method\": one of zne, pea, pec, cdr, vd, readout"},
        {R"({"method": 1})", "mitigate: give \"method\": one of zne, pea, pec, cdr, vd, readout"},
        {R"({"method": "ZNE"})", "mitigate: ZNE: no such method; the methods are zne, pea, pec, cdr, vd, readout"},
        {R"({"method": "zne", "shots": 0})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "shots": 1000001})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "shots": 1000.0})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "shots": 1e3})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "shots": -5})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "shots": "5"})", "mitigate: \"shots\" is a whole number from 1 to 1000000"},
        {R"({"method": "zne", "seed": 9007199254740992})",
         "mitigate: \"seed\" is a whole number from 0 to 9007199254740991"},
        {R"({"method": "readout", "samples": 1})", "mitigate: \"samples\" is a whole number from 2 to 5000"},
        {R"({"method": "cdr", "training": 201})", "mitigate: \"training\" is a whole number from 3 to 200"},
        {R"({"method": "cdr", "keep": 65})", "mitigate: \"keep\" is a whole number from 0 to 64"},
        {R"({"method": "pec", "learn_shots": 99})", "mitigate: \"learn_shots\" is a whole number from 100 to 1000000"},
        {R"({"method": "zne", "factors": 3})", "mitigate: \"factors\" is a list of numbers"},
        {R"({"method": "vd", "factors": [1, "3"]})", "mitigate: \"factors\" is a list of numbers"},
        {R"({"method": "zne", "factors": [1]})", m7},
        {R"({"method": "zne", "factors": [1, 3, 5, 7, 9, 11, 13, 15, 17]})", m7},
        {R"({"method": "zne", "factors": [1, 3, 3]})", "mitigate: \"factors\" are distinct"},
        {R"({"method": "pea", "factors": [2, 1, 2.0]})", "mitigate: \"factors\" are distinct"},
        {R"({"method": "zne", "factors": [1, 2]})", m9},
        {R"({"method": "zne", "factors": [1, 43]})", m9},
        {R"({"method": "zne", "factors": [1, 3.5]})", m9},
        {R"({"method": "zne", "factors": [-1, 1]})", m9},
        {R"({"method": "pea", "factors": [1, 12]})", m10},
        {R"({"method": "pea", "factors": [0.5, 1]})", m10},
        {R"({"method": "vd", "extrapolation": "cubic"})", "mitigate: extrapolation cubic: richardson, linear or exponential"},
        // A fit of another kind than its word is refused, not run as the default.
        {R"({"method": "vd", "extrapolation": 5})", "mitigate: extrapolation 5: richardson, linear or exponential"},
        {R"({"method": "zne", "extrapolation": true})", "mitigate: extrapolation true: richardson, linear or exponential"},
        {R"({"method": "zne", "extrapolation": ["linear"]})",
         "mitigate: extrapolation [\"linear\"]: richardson, linear or exponential"},
        {R"({"method": "pea", "extrapolation": {"fit": "linear"}})",
         "mitigate: extrapolation {\"fit\":\"linear\"}: richardson, linear or exponential"},
        // Whole numbers are read before the factors, the factors before the fit.
        {R"({"method": "zne", "extrapolation": "cubic", "factors": [1], "keep": -1})",
         "mitigate: \"keep\" is a whole number from 0 to 64"},
        {R"({"method": "zne", "extrapolation": "cubic", "factors": [1]})", m7},
    };
    for (const auto& c : cases) {
        auto options = read(c.value);
        // The assertion ends the test at the first text that is accepted, because there is then no
        // error to read on the next line. A wrong message only records a failure, and the loop
        // goes on.
        ASSERT_FALSE(options.ok()) << c.value;
        EXPECT_EQ(options.error(), c.message) << c.value;
    }
    // The upper limits 41 and 10 are themselves allowed, as is 1; the table above refuses 43 and
    // 12.
    EXPECT_TRUE(read(R"({"method": "zne", "factors": [41, 1]})").ok());
    EXPECT_TRUE(read(R"({"method": "pea", "factors": [10, 1]})").ok());
}

// These are the same words that the reader accepts and lists in its refusals, so a fit can be
// written out and read back.
TEST(MitigateOptions, ExtrapolationWords) {
    EXPECT_EQ(extrapolation_word(Extrapolation::richardson), "richardson");
    EXPECT_EQ(extrapolation_word(Extrapolation::linear), "linear");
    EXPECT_EQ(extrapolation_word(Extrapolation::exponential), "exponential");
}

}  // namespace
}  // namespace vop::mitigate
