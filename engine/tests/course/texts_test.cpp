// The course's words: locale choice, texts by key, constraint sentences, count bounds and the
// wording of numbers (against the C library's own fixed and exponent forms).
#include <cstdio>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "course/constraint_texts.hpp"
#include "course/texts.hpp"

namespace vop::course {
namespace {

// Case, surrounding blanks and the choice of hyphen or underscore do not matter, and what follows
// a dot or an at sign is dropped.
TEST(CourseTexts, PickLocale) {
    // For Chinese the part after zh decides: none, cn, sg or hans gives zh-CN, while tw, hk, hant
    // or an empty part gives English. In \"zh-hans-tw\" hans comes first and wins. \".zh\" has
    // nothing before its dot, so it counts as empty. The last row is padded with the wide
    // ideographic space, which is trimmed like an ordinary one.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"zh_CN.UTF-8", "zh-CN"}, {" ZH-Hans ", "zh-CN"}, {"zh", "zh-CN"},       {"zh-SG", "zh-CN"},
        {"zh-cn@latin", "zh-CN"}, {"zh-cn-x", "zh-CN"},   {"zh-hans-tw", "zh-CN"}, {"zh-TW", "en"},
        {"zh-Hant-HK", "en"},     {"zh-", "en"},          {"fr", "en"},            {"", "en"},
        {"   ", "en"},            {".zh", "en"},          {"zh-hk", "en"},         {"zh-hant", "en"},
        {"en_US@euro", "en"},     {"en-GB", "en"},        {"\u3000zh\u3000", "zh-CN"}};
    // The brackets make blanks visible when a row fails.
    for (const auto& [text, locale] : rows) EXPECT_EQ(pick_locale(text), locale) << "[" << text << "]";
}

// course_text does not tidy the locale it is given, as the `zh-cn` line shows, so callers should
// pass what pick_locale returns.
TEST(CourseTexts, TextsByKey) {
    EXPECT_EQ(course_text("en", "hint.of", {{"level", "2"}, {"of", "3"}}), "Hint 2 of 3");
    EXPECT_EQ(course_text("zh-CN", "hint.of", {{"level", "2"}, {"of", "3"}}), "提示 2/3");
    // A key neither table has is its own template.
    EXPECT_EQ(course_text("en", "no.such {x} key", {{"x", "7"}}), "no.such 7 key");
    // Any locale other than exactly zh-CN reads English.
    EXPECT_EQ(course_text("zh-cn", "hint.none"), "No more hints for this exercise.");
    // Values are filled in one after another, and a value may itself hold a placeholder that a
    // later one fills. Here {a} turns the text into \"{b}{b}{b}\", and then {b} makes it \"BBB\".
    EXPECT_EQ(fill_placeholders("{a}{b}{a}", {{"a", "{b}"}, {"b", "B"}}), "BBB");
    // A placeholder without a value stays in the text as it is.
    EXPECT_EQ(fill_placeholders("{a}", {{"c", "C"}}), "{a}");
}

TEST(CourseTexts, CountBoundWording) {
    // One bound with its wording in both languages, where an empty wording means that the bound
    // cannot be read.
    struct Row {
        Json bound;
        std::string en;
        std::string zh;
    };
    // Equal ends are worded as \"exactly\", and a single end as \"at least\" or \"at most\". A
    // minimum above the maximum is worded as it stands, since refusing it is the work of the
    // document reader. A bound of 1.0, a negative one, or a value that is not an object gives an
    // empty text.
    const std::vector<Row> rows{
        {{{"min", 2}, {"max", 2}}, "exactly 2 cx", "恰好 2 个 cx"},
        {{{"min", 1}}, "at least 1 cx", "至少 1 个 cx"},
        {{{"max", 4}}, "at most 4 cx", "至多 4 个 cx"},
        {{{"min", 1}, {"max", 3}}, "between 1 and 3 cx", "1 到 3 个 cx"},
        {{{"min", 3}, {"max", 1}}, "between 3 and 1 cx", "3 到 1 个 cx"},
        {Json::parse(R"({"max": 1.0})"), "", ""},
        {{{"max", -1}}, "", ""},
        {3, "", ""},
        {Json::array({1, 2}), "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(count_bound_wording(row.bound, "cx", "en"), row.en) << row.bound.dump();
        EXPECT_EQ(count_bound_wording(row.bound, "cx", "zh-CN"), row.zh) << row.bound.dump();
    }
    // With no name to count, the space before it remains at the end.
    EXPECT_EQ(count_bound_wording(Json{{"max", 1}}, "", "en"), "at most 1 ");
}

// Each constraint becomes a line with a kind, a subject and a sentence. Several calls index the
// first line directly, so they rely on the constraint giving at least one.
TEST(CourseTexts, ConstraintSentences) {
    auto lines = constraint_texts(Json::parse(R"({"counts": {"ry": {"min": 1, "max": 1}}, "allow": ["ry"]})"), "en");
    ASSERT_EQ(lines.size(), 2u);
    // `allow` comes first although the document names `counts` first: the lines have a fixed order
    // of their own.
    EXPECT_EQ(lines[0].kind, "allow");
    EXPECT_EQ(lines[0].subject, "");
    EXPECT_EQ(lines[0].text, "only these gates: ry");
    EXPECT_EQ(lines[1].kind, "count");
    EXPECT_EQ(lines[1].subject, "ry");
    EXPECT_EQ(lines[1].text, "exactly 1 ry");
    EXPECT_EQ(constraint_texts(Json{{"t_count", {{"max", 0}}}}, "en")[0].text, "at most 0 T and T† gates");
    // A bound of 1 takes the singular and 2 the plural. The Chinese sentence has a single form.
    EXPECT_EQ(constraint_texts(Json{{"estimate", {{"toffolis", {{"max", 1}}}}}}, "en")[0].text,
              "a resource estimate counting at most 1 Toffoli gate");
    EXPECT_EQ(constraint_texts(Json{{"estimate", {{"toffolis", {{"max", 2}}}}}}, "en")[0].text,
              "a resource estimate counting at most 2 Toffoli gates");
    EXPECT_EQ(constraint_texts(Json{{"estimate", {{"t_states", {{"max", 1}}}}}}, "zh-CN")[0].text,
              "资源估算计入的 魔术态 至多 1 个");
    // A bound that cannot be read shows as a question mark and the line is kept, unlike
    // count_bound_wording, which gives an empty text.
    EXPECT_EQ(constraint_texts(Json{{"t_count", {{"max", -1}}}}, "en")[0].text, "at most ? T and T† gates");
    EXPECT_EQ(constraint_texts(Json{{"t_count", 7}}, "en")[0].text, "at most ? T and T† gates");
    const Json smells{{"no_smells", {"cancels", "merges", "does_nothing"}}};
    EXPECT_EQ(constraint_texts(smells, "en")[0].text,
              "no smell of these kinds from the critique: gates that cancel, rotations that merge, gates that do nothing");
    EXPECT_EQ(constraint_texts(smells, "zh-CN")[0].text, "评析中不出现以下类型的问题模式：相互抵消的门、可以合并的旋转、什么也不做的门");
    EXPECT_EQ(constraint_texts(Json{{"allow", {"h", "z"}}}, "zh-CN")[0].text, "只能使用这些门：h, z");
    auto inject = constraint_texts(Json{{"inject", "err"}}, "en");
    ASSERT_EQ(inject.size(), 1u);
    EXPECT_EQ(inject[0].subject, "err");
    EXPECT_EQ(inject[0].text, "the error err flips qubit err with one x, and the program uses err nowhere else");
    // An inject that is not a text gives no line at all.
    EXPECT_TRUE(constraint_texts(Json{{"inject", 3}}, "en").empty());
    const auto kept = constraint_texts(Json{{"keeps", {"cx q[0], q[2];", "cx q[1], q[2];"}}, {"unitary", true}}, "en");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].text, "the starter's oracle lines kept as they are, in order: `cx q[0], q[2];` `cx q[1], q[2];`");
    EXPECT_EQ(kept[1].kind, "unitary");
    // Only true asks for something, so false adds no line.
    EXPECT_TRUE(constraint_texts(Json{{"unitary", false}}, "en").empty());
    auto ordered = constraint_texts(Json::parse(R"({"qubits": {"max": 5}, "allow": ["x"]})"), "en");
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].kind, "allow");
    EXPECT_EQ(ordered[1].text, "at most 5 qubits");
    auto estimate = constraint_texts(Json::parse(R"({"estimate": {"toffolis": {"max": 1}, "bogus": {"max": 2}}})"), "en");
    ASSERT_EQ(estimate.size(), 2u);
    EXPECT_EQ(estimate[0].text, "a resource estimate counting at most 1 Toffoli gate");
    // A count without a text of its own appears under its key, because course_text uses an unknown
    // key as the template.
    EXPECT_EQ(estimate[1].text, "a resource estimate counting at most 2 estimate.bogus");
    EXPECT_TRUE(constraint_texts(nullptr, "en").empty());
    EXPECT_TRUE(constraint_texts(Json::array(), "en").empty());
}

// From 0.001 upward a number has at most four decimals with trailing zeros cut, and below that two
// decimals and an exponent. The form is chosen before rounding: 0.0009999 is below the limit, so
// it reads \"1.00e-3\" and not \"0.001\".
TEST(CourseTexts, NumberWordingCases) {
    const std::vector<std::pair<double, std::string>> rows{
        {0.0, "0"},           {-0.0, "0"},       {0.5, "0.5"},        {-2.0, "-2"},
        {0.001, "0.001"},     {0.0009999, "1.00e-3"}, {0.00005, "5.00e-5"}, {1.0 / 3, "0.3333"},
        {2.0 / 3, "0.6667"},  {1e21, "1000000000000000000000"}, {0.00012345, "1.23e-4"}, {-0.0005, "-5.00e-4"},
        {1e-10, "1.00e-10"},  {1234.56789, "1234.5679"}, {12.30004, "12.3"}, {0.99999, "1"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const auto& [x, text] : rows) EXPECT_EQ(course_number_text(x), text) << x;
}

// The oracle: printf's own forms, trimmed as the wording trims them.
std::string oracle_number(double x) {
    // Covers negative zero as well, since the two compare equal. Without it, zero would fall into
    // the exponent form below. The seeded test does reach it, when its rounding step takes a tiny
    // value to 0.
    if (x == 0) return "0";
    char buffer[512];
    if (std::fabs(x) < 0.001) {
        std::snprintf(buffer, sizeof buffer, "%.2e", x);
        std::string text(buffer);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e + 1);
        std::string exponent = text.substr(e + 1);
        std::string sign;
        // printf always writes a sign for the exponent. A minus is kept and a plus is dropped.
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
        // Cuts the leading zeros but leaves at least one digit, which the minimum with size - 1
        // ensures. For -0.0005 printf gives \"-5.00e-04\", \"04\" becomes \"4\", and the result is
        // \"-5.00e-4\".
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        return mantissa + sign + exponent;
    }
    // This form always has a decimal point, so the cutting of zeros stops there at the latest:
    // \"1000.0000\" becomes \"1000.\" and not \"1\".
    std::snprintf(buffer, sizeof buffer, "%.4f", x);
    std::string text(buffer);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

TEST(CourseTexts, NumberWordingAgainstPrintfOnSeededDoubles) {
    // A fixed seed, so a failure can be repeated by running the test again.
    std::mt19937_64 random(63);
    // Drawing the exponent evenly spreads the values over all sizes. About a quarter fall below
    // 0.001, where the other form starts, so both branches are tried often.
    std::uniform_real_distribution<double> exponent(-12.0, 22.0);
    for (int i = 0; i < 10000; ++i) {
        double x = std::pow(10.0, exponent(random));
        if (random() & 1) x = -x;
        // Some values straddle the rounding edges of the fourth decimal.
        if (i % 7 == 0) x = std::round(x * 20000.0) / 20000.0;
        // Stops at the first difference, so a broken rule does not print thousands of failures.
        ASSERT_EQ(course_number_text(x), oracle_number(x)) << x;
    }
}

}  // namespace
}  // namespace vop::course
