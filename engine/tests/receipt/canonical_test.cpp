/*
 * Pins the canonical JSON writers to exact texts: numbers, strings, member order and whole
 * documents, with the older receipt_json_v1 text checked beside them. Where a table of literals
 * would not reach far enough, the expected value comes from a second route: printf_shortest finds
 * the shortest digits by trial, and utf16 turns names into code units for a plain sort.
 * written_names parses the writer's output again, so member order is judged from the text and not
 * from the input object. The writers that take an output string append to it, so several tests
 * start from a non-empty one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bits.hpp"
#include "receipt/receipt.hpp"
#include "test_support.hpp"

namespace {

using vop::Json;

TEST(CanonicalNumber, EcmascriptForms) {
    // The cases sit on both sides of each change of form: 1e20 is written out in full and 1e21
    // takes an exponent, 1e-6 stays a plain fraction and 1e-7 does not. Negative zero loses its
    // sign, and NaN and both infinities become null because JSON has no number for them.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {4.5, "4.5"},
        {0.002, "0.002"},
        {1e-27, "1e-27"},
        {1e30, "1e+30"},
        {333333333.33333329, "333333333.3333333"},
        {123456789012345680000.0, "123456789012345680000"},
        {1.2345e22, "1.2345e+22"},
        {-2.5e-8, "-2.5e-8"},
        {9007199254740992.0, "9007199254740992"},
        {-42.0, "-42"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::canonical_number(c.x), c.text) << c.text;
}

TEST(CanonicalJson, IntegersPassThroughTheNearestDouble) {
    // Above 2^53 doubles are 2 apart, so 2^53 + 1 = 9007199254740993 is a tie and rounds to the
    // even neighbour, ...992. The largest uint64 rounds to 2^64 = 18446744073709551616, whose
    // shortest digits are 18446744073709552; zeros fill the remaining places, which gives
    // ...552000. The smallest int64 is exactly -2^63, yet its text ends in 6000 for the same
    // reason.
    const std::uint64_t two53 = std::uint64_t(1) << 53;
    EXPECT_EQ(vop::canonical_json(Json(two53 + 1)), "9007199254740992");
    EXPECT_EQ(vop::canonical_json(Json(two53 - 1)), "9007199254740991");
    EXPECT_EQ(vop::canonical_json(Json(-static_cast<std::int64_t>(two53) - 1)), "-9007199254740992");
    EXPECT_EQ(vop::canonical_json(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709552000");
    EXPECT_EQ(vop::canonical_json(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854776000");
    EXPECT_EQ(vop::canonical_json(Json(std::int64_t(12))), "12");
    EXPECT_EQ(vop::canonical_json(Json(56.0)), "56");
}

// An independent oracle for the shortest digits: glibc's exact printf at rising precision; the
// first precision that reads back gives the fewest digits, correctly rounded, hence the closest.
std::string printf_shortest(double x, int& point) {
    // The longest text is 23 characters, as in d.dddddddddddddddde-324, so 64 bytes leave room.
    char buf[64];
    // Precision counts the digits after the first, so 0 to 16 tries 1 to 17 significant digits.
    // Seventeen identify every finite double, so buf holds a text that reads back even when the
    // loop runs to its end.
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, x);
        if (std::strtod(buf, nullptr) == x) break;
    }
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    // The value is read as 0.DIGITS times 10^point, hence the exponent plus one. 123.456 stops at
    // "1.23456e+02", giving digits "123456" and point 3.
    point = std::atoi(p + 1) + 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

TEST(ShortestDigits, FewestAndClosestDigits) {
    // The fixed seed makes a failure repeatable on the same standard library.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Chosen by hand for the edges: the smallest subnormal, the smallest normal number, the
    // largest finite one, and 1e23, which no double holds exactly although "1" with its exponent
    // still reads back.
    std::vector<double> xs = {0.1, 0.3, 2.0 / 3.0, 5e-324, 2.2250738585072014e-308, DBL_MAX, 1e23, 9007199254740993.0,
                              0.30000000000000004, 123.456, 1.0, 1e-7};
    for (int i = 0; i < 4000; ++i) xs.push_back(unit(rng));
    for (int i = 0; i < 4000; ++i) xs.push_back(unit(rng) * 1e6);
    // Arbitrary finite bit patterns cover every exponent, subnormals included.
    while (xs.size() < 16000) {
        // fabs folds the sign away since the digits carry none. NaN, infinity and zero patterns
        // are dropped and drawn again, so the loop counts accepted values, not draws.
        const double x = std::fabs(vop::bits_double(rng()));
        if (std::isfinite(x) && x > 0) xs.push_back(x);
    }
    for (double x : xs) {
        // The uniform range includes 0.0, so a draw may be zero; this test compares positive
        // values only.
        if (x == 0) continue;
        int point = 0;
        const std::string expected = printf_shortest(x, point);
        const vop::canonical::DigitString d = vop::canonical::shortest_digits(x);
        ASSERT_EQ(d.text(), expected) << std::hexfloat << x;
        ASSERT_EQ(d.point, point) << std::hexfloat << x;
        ASSERT_TRUE(vop::canonical::digits_read_back(d, x));
    }
}

// digits_read_back is tried alone here with hand-made digits, so that a wrong answer cannot hide
// behind shortest_digits producing good ones.
TEST(ShortestDigits, ReadBack) {
    // Builds a DigitString worth 0.TEXT times 10^point. Only count bytes are copied, without a
    // terminator, and text must fit the digits array; the longest used here has 17 characters.
    auto digits = [](const char* text, int point) {
        vop::canonical::DigitString d;
        d.count = static_cast<int>(std::strlen(text));
        std::memcpy(d.digits.data(), text, static_cast<std::size_t>(d.count));
        d.point = point;
        return d;
    };
    // 0.1 times 10^1 is 1; in the same way "5" with point -323 is 5e-324, and "1" with point 400
    // is 1e399, past DBL_MAX.
    EXPECT_TRUE(vop::canonical::digits_read_back(digits("1", 1), 1.0));
    EXPECT_FALSE(vop::canonical::digits_read_back(digits("2", 1), 1.0));
    EXPECT_TRUE(vop::canonical::digits_read_back(digits("5", -323), 5e-324));
    EXPECT_FALSE(vop::canonical::digits_read_back(digits("1", 400), DBL_MAX));  // overflows
    EXPECT_FALSE(vop::canonical::digits_read_back(digits("1", -400), 5e-324));  // underflows to zero
    // 0.1 + 0.2 is 0.3000000000000000444...: its neighbours ...3 and ...5 read back too,
    // ...1 does not.
    EXPECT_TRUE(vop::canonical::digits_read_back(digits("30000000000000004", 0), 0.1 + 0.2));
    // Doubles near 0.3 are about 5.6e-17 apart, so decimals within about 2.8e-17 of the sum read
    // back as it. That admits ...3, which is 1.4e-17 away, and shuts out ...1 at 3.4e-17.
    EXPECT_TRUE(vop::canonical::digits_read_back(digits("30000000000000003", 0), 0.1 + 0.2));
    EXPECT_TRUE(vop::canonical::digits_read_back(digits("30000000000000005", 0), 0.1 + 0.2));
    EXPECT_FALSE(vop::canonical::digits_read_back(digits("30000000000000001", 0), 0.1 + 0.2));
    // Reading back is therefore not enough to choose the digits: of the 17-digit candidates, ...4
    // wins because it lies closest, 0.44e-17 away against 0.56e-17 for ...5.
    EXPECT_EQ(vop::canonical::shortest_digits(0.1 + 0.2).text(), "30000000000000004");
}

TEST(CanonicalString, Escapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x1f\x7f/\xc3\xa9", "\"\\u001f\x7f/\xc3\xa9\""},
        {"\b\t\n\f\r\"\\", "\"\\b\\t\\n\\f\\r\\\"\\\\\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x01\x0b\x0e", "\"\\u0001\\u000b\\u000e\""},
        {"plain text", "\"plain text\""},
        {"", "\"\""},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) {
        // The prefix must survive: canonical_string appends to the caller's text.
        std::string out = "keep:";
        vop::canonical_string(c.in, out);
        EXPECT_EQ(out, "keep:" + c.out);
    }
}

// Decodes UTF-8 into UTF-16 code units for the reference sort. The input must be well formed: the
// lead byte alone fixes the length, and the bytes after it are read without a check.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte; each continuation byte then adds six
        // more.
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int j = 1; j < len; ++j) cp = cp << 6 | (static_cast<unsigned char>(s[i + j]) & 0x3F);
        if (cp >= 0x10000) {
            // Code points from 0x10000 up become a surrogate pair. For U+1F600 the remainder is
            // 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Relies on Json keeping members in the order they were parsed; a type that sorted its members
// would hide a writer that does not.
std::vector<std::string> written_names(const Json& object) {
    // Names are written in order; read the text back to see the order.
    const Json back = Json::parse(vop::canonical_json(object));
    std::vector<std::string> names;
    for (const auto& [name, value] : back.items()) names.push_back(name);
    return names;
}

TEST(CanonicalKeyOrder, Utf16CodeUnits) {
    // U+1F600 starts with the unit 0xD83D, so it sorts before U+FF61 although its code point and
    // its UTF-8 bytes are greater. A plain byte comparison of the names would swap these two.
    Json object = Json::object();
    object["\xef\xbd\xa1"] = 1;          // U+FF61
    object["\xf0\x9f\x98\x80"] = 2;      // U+1F600
    object["\xe2\x82\xac"] = 3;          // U+20AC
    EXPECT_EQ(written_names(object),
              (std::vector<std::string>{"\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbd\xa1"}));
}

TEST(CanonicalKeyOrder, SmallAndLargeObjectsAgreeWithUtf16Sort) {
    // U+D7FF, U+E000, U+FFFF and U+10FFFF stand around the surrogate range, where UTF-16 order and
    // byte order part ways.
    const std::vector<std::string> pool = {"", "a", "ab", "b", "B", "10", "1", "\xc3\xb6", "\xe2\x82\xac",
                                           "\xef\xbd\xa1", "\xf0\x9f\x98\x80", "\xee\x80\x80", "\xed\x9f\xbf",
                                           "\xf4\x8f\xbf\xbf", "\xef\xbf\xbf", "\x7f", "\xc2\x80", "z", "zz",
                                           // ties in the first 16 bytes, and an embedded zero byte
                                           "0123456789abcdef", "0123456789abcdefX", "0123456789abcdef\xf0\x9f\x98\x80",
                                           "0123456789abcdef\xef\xbd\xa1", "0123456789abcde", std::string("a\0", 2),
                                           std::string("a\0b", 3)};
    std::mt19937 rng(7);
    // Names are taken from the front of the pool, so 19 stops just before the names with a long
    // common start, and 21 is the first size to hold two that tie over 16 bytes.
    for (std::size_t size : {std::size_t(3), std::size_t(19), std::size_t(20), std::size_t(21), std::size_t(60)}) {
        std::vector<std::string> names;
        for (std::size_t i = 0; names.size() < size; ++i) {
            // Past the 26 pool entries the index is appended to keep names distinct: i = 27 gives
            // "a27". A repeated name would merge in the object but stay twice in expected.
            std::string name = pool[i % pool.size()] + (i >= pool.size() ? std::to_string(i) : "");
            names.push_back(name);
        }
        // Insertion order is scrambled so that a writer which merely kept it would fail.
        std::shuffle(names.begin(), names.end(), rng);
        Json object = Json::object();
        for (const auto& n : names) object[n] = 0;
        std::vector<std::string> expected = names;
        // u16string compares unit by unit, and a name that is a prefix of another comes first.
        std::sort(expected.begin(), expected.end(),
                  [](const std::string& a, const std::string& b) { return utf16(a) < utf16(b); });
        EXPECT_EQ(written_names(object), expected) << size << " members";
    }
}

TEST(CanonicalJson, StructureWithoutWhiteSpace) {
    Json value = Json::object();
    // "b" goes in before "a" to show that members are sorted, while array elements keep their
    // places.
    value["b"] = Json::object();
    value["a"] = Json::array();
    value["c"] = Json::array({nullptr, true, false, 1, "x", Json::array({Json::object()})});
    EXPECT_EQ(vop::canonical_json(value), "{\"a\":[],\"b\":{},\"c\":[null,true,false,1,\"x\",[{}]]}");
    // The writer appends and never clears.
    std::string out = "[";
    vop::canonical_json(Json(1), out);
    EXPECT_EQ(out, "[1");
}

TEST(CanonicalJson, LongTextsAcrossBuffers) {
    std::string raw, escaped;
    for (int i = 0; i < 200001; ++i) {
        // A newline every 97 characters grows from one byte to two in the output, so raw and
        // written offsets drift apart along the text.
        const char c = i % 97 == 0 ? '\n' : static_cast<char>('a' + i % 26);
        raw += c;
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    Json array = Json::array();
    std::string numbers = "[";
    for (int i = 0; i < 60000; ++i) {
        // Values run from 0 to 419993, so the written numbers vary between one and six digits.
        array.push_back(i * 7);
        numbers += (i ? "," : "") + std::to_string(i * 7);
    }
    numbers += "]";
    Json value = Json::object();
    value["b"] = array;
    value["a"] = raw;
    const std::string expected = "{\"a\":\"" + escaped + "\",\"b\":" + numbers + "}";
    EXPECT_EQ(vop::canonical_json(value), expected);
    // One byte already in the output shifts the position of everything written after it.
    std::string out = "x";
    vop::canonical_json(value, out);
    EXPECT_EQ(out, "x" + expected);
}

TEST(CanonicalJson, Rfc8785Vectors) {
    const auto input_dir = vop_test::vectors_path("rfc8785/input");
    const auto output_dir = vop_test::vectors_path("rfc8785/output");
    if (!input_dir || !output_dir) GTEST_SKIP() << "the RFC 8785 vectors are not in the vectors folder";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*input_dir)) {
        const auto name = entry.path().filename();
        const Json value = Json::parse(vop_test::read_file(entry.path()));
        // Output files pair with inputs by name and are compared byte for byte, so a trailing
        // newline would count as a difference.
        EXPECT_EQ(vop::canonical_json(value), vop_test::read_file(*output_dir / name)) << name;
        ++files;
    }
    // An empty input folder would otherwise pass without checking anything.
    EXPECT_GT(files, 0);
}

TEST(ReceiptJsonV1, InsertionOrderAndExactIntegers) {
    // The older text differs from the canonical one in ways a receipt depends on: doubles keep
    // ".0" and the sign of zero, integers keep all their digits, and members stay in insertion
    // order. The change to exponents differs too: 1e-6 is "1e-6" here and "0.000001" in canonical
    // form.
    const struct {
        Json value;
        const char* text;
    } cases[] = {
        {Json(1.0), "1.0"},
        {Json(std::uint64_t(3)), "3"},
        {Json(-0.0), "-0.0"},
        {Json(0.0), "0.0"},
        {Json(1e16), "1e+16"},
        {Json(1e15), "1000000000000000.0"},
        {Json(1e-5), "0.00001"},
        {Json(1e-6), "1e-6"},
        {Json(-12.5), "-12.5"},
        {Json(0.1), "0.1"},
        {Json(std::nan("")), "null"},
        {Json((std::uint64_t(1) << 53) + 1), "9007199254740993"},
        {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Json::parse(R"({"b":1,"a":[2.0,"\u001f"],"c":{"z":null,"y":true}})"),
         "{\"b\":1,\"a\":[2.0,\"\\u001f\"],\"c\":{\"z\":null,\"y\":true}}"},
    };
    for (const auto& c : cases) {
        std::string out;
        vop::receipt_json_v1(c.value, out);
        EXPECT_EQ(out, c.text);
    }
}

// Both writers hold their own stack: a nesting far beyond any reader's bound is written whole.
TEST(CanonicalJson, DeepDocumentsAreWrittenWhole) {
    constexpr std::size_t depth = 200000;
    // The innermost object has its members out of order, so the two writers must differ at the
    // very bottom: canonical text sorts them, the older text does not.
    const Json deep = vop_test::deep_json(depth, Json::object({{"b", 2}, {"a", 1.5}}));
    const std::string expected = std::string(depth, '[') + R"({"a":1.5,"b":2})" + std::string(depth, ']');
    EXPECT_EQ(vop::canonical_json(deep), expected);
    std::string v1;
    vop::receipt_json_v1(deep, v1);
    EXPECT_EQ(v1, std::string(depth, '[') + R"({"b":2,"a":1.5})" + std::string(depth, ']'));
    // Objects inside objects each take their own key order.
    const Json nested = Json::parse(R"({"z":{"y":1,"x":[{"b":1,"a":2},{}]},"a":{"d":{"c":0}}})");
    EXPECT_EQ(vop::canonical_json(nested), R"({"a":{"d":{"c":0}},"z":{"x":[{"a":2,"b":1},{}],"y":1}})");
}

}  // namespace
