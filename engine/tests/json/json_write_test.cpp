#include "json/json_write.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"

namespace vop {
namespace {

using Json = nlohmann::ordered_json;

std::string reference(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(CompactJsonText, WritesWhatTheReferenceWriterWrites) {
    const Json cases[] = {
        nullptr, true, false, 0, -7, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(), 1.5, -0.0, 1e300, 5e-324, 0.1,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        "", "00 11", "say \"hi\"", "back\\slash", "tab\tline\nend\x01", "del\x7f", "π and ⟨Z⟩",
        std::string("cut \xe2\x9f"), std::string("bad \xff byte"),
        Json::object(), Json::array(),
        Json{{"b", 1}, {"a", Json::array({1, "x\"", Json::object()})}, {"é\n", nullptr}},
        Json::array({Json::array({Json::array()}), -1.25, "q[0]"}),
    };
    for (const auto& value : cases) EXPECT_EQ(compact_json_text(value), reference(value)) << reference(value);
}

TEST(CompactJsonText, KeepsTheMembersInTheirOrder) {
    Json counts = Json::object();
    for (int i = 300; i-- > 0;) counts[std::to_string(i) + "01"] = i * 3;
    const Json answer = {{"result", {{"counts", counts}, {"omitted_shots", 0}}}, {"plan", "z"}};
    EXPECT_EQ(compact_json_text(answer), reference(answer));
}

TEST(CompactJsonText, FindsAnEscapeAnywhereInALongString) {
    // The plain test runs in blocks of 64 bytes: a byte to escape in the first, at a block's
    // edges and in the tail.
    for (const std::size_t at : {0, 1, 63, 64, 65, 127, 128, 190, 199}) {
        for (const char odd : {'"', '\\', '\n', '\x7f', '\xff'}) {
            std::string text(200, '0');
            text[at] = odd;
            EXPECT_EQ(compact_json_text(Json(text)), reference(Json(text))) << at << " " << int(odd);
        }
    }
}

TEST(CompactJsonText, KnowsItsLengthBeforeWritingAndAppends) {
    const Json cases[] = {
        nullptr, true, false, 0, -7, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
        "", std::string(1000, '1'), Json::object(), Json::array(),
        Json{{"counts", {{"00", 500}, {"11", 500}}}, {"distinct_outcomes", 2}, {"list", Json::array({1, "x", nullptr})}},
    };
    for (const auto& value : cases) {
        EXPECT_EQ(compact_json_length(value), reference(value).size()) << reference(value);
        std::string out = "kept:";
        append_compact_json(out, value);
        EXPECT_EQ(out, "kept:" + reference(value));
    }
}

TEST(CompactJsonText, StreamsThroughASmallBufferInPieces) {
    Json counts = Json::object();
    for (int i = 0; i < 200; ++i) counts[std::string(100, i % 2 ? '1' : '0') + std::to_string(i)] = i;
    const Json answer = {{"counts", counts}, {"list", Json::array({Json::array({1, 2}), "é\n"})}, {"distinct", 200}};
    std::string buffer = "head:";
    std::string drained;
    int pieces = 0;
    stream_compact_json(buffer, answer, 1000, [&](std::string& full) {
        EXPECT_GE(full.size(), 1000u);
        drained += full;
        full.clear();
        ++pieces;
    });
    EXPECT_GT(pieces, 10);
    EXPECT_LT(buffer.size(), 1000u);
    EXPECT_EQ(drained + buffer, "head:" + reference(answer));
}

TEST(JsonTextWriter, WritesTheDocumentTheReferenceDumps) {
    const Json expected = {{"qubits", 3u},
                           {"empty", Json::object()},
                           {"mechanisms", Json::array({Json{{"detectors", Json::array({0u, 2u})}, {"p", 0.125}, {"tag", nullptr}},
                                                       Json{{"detectors", Json::array()}, {"p", -0.0}, {"tag", "say \"hi\""}}})},
                           {"flags", Json::array({true, false, -4})},
                           {"none", Json::array()}};
    std::string out = "kept:";
    JsonTextWriter w(out);
    w.begin_object();
    w.key("qubits");
    w.value(std::uint32_t{3});
    w.key("empty");
    w.begin_object();
    w.end_object();
    w.key("mechanisms");
    w.begin_array();
    w.begin_object();
    w.key("detectors");
    w.begin_array();
    w.value(std::uint64_t{0});
    w.value(std::uint64_t{2});
    w.end_array();
    w.key("p");
    w.value(0.125);
    w.key("tag");
    w.null();
    w.end_object();
    w.begin_object();
    w.key("detectors");
    w.begin_array();
    w.end_array();
    w.key("p");
    w.value(-0.0);
    w.key("tag");
    w.value("say \"hi\"");
    w.end_object();
    w.end_array();
    w.key("flags");
    w.begin_array();
    w.value(true);
    w.value(false);
    w.value(std::int64_t{-4});
    w.end_array();
    w.key("none");
    w.begin_array();
    w.end_array();
    w.end_object();
    EXPECT_EQ(out, "kept:" + reference(expected));
}

struct Searched {
    std::string digits;  // without trailing zeros
    int exponent = 0;    // of the first digit
};

// Whether the decimal c × 10^e reads back to the magnitude of x.
bool reads_back(double x, std::uint64_t c, int e) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(c), e);
    return std::strtod(text, nullptr) == std::fabs(x);
}

// The p-digit text of a finite nonzero x that reads back to it, by search. The texts that can
// are the p-digit decimals just below and just above x: printf's %.*e gives the nearest, m,
// and its neighbour m ± 1 on x's other side may read back when m does not (below a power of
// two the doubles are closer together). When both do, the nearest is the shortest form.
std::optional<Searched> searched_at(double x, int p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", p - 1, std::fabs(x));
    std::uint64_t m = 0;
    const char* at = text;
    for (; *at != 'e'; ++at) {
        if (*at != '.') m = m * 10 + static_cast<std::uint64_t>(*at - '0');
    }
    const int last = std::atoi(at + 1) - (p - 1);  // the exponent of the last digit
    for (const std::uint64_t c : {m, m + 1, m - 1}) {
        if (c == 0) continue;
        if (!reads_back(x, c, last)) continue;
        Searched out{std::to_string(c), 0};
        out.exponent = last + static_cast<int>(out.digits.size()) - 1;
        while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
        return out;
    }
    return std::nullopt;
}

// The texts that read back to x fill an interval around it, so a text with fewer digits than
// the writer's that reads back would make one of the two nearest the writer's digits read back
// too: the writer's digits cut by one, and one more than that. A text that reads back still
// does with a zero appended, so with neither, no shorter precision has one either.
bool shortest_at(double x, const Searched& written, Searched& found) {
    const int p = static_cast<int>(written.digits.size());
    auto at = searched_at(x, p);
    if (!at) return false;
    if (p > 1) {
        const std::uint64_t cut = std::stoull(written.digits.substr(0, static_cast<std::size_t>(p - 1)));
        const int e = written.exponent - (p - 2);
        if (reads_back(x, cut, e) || reads_back(x, cut + 1, e)) return false;
    }
    found = std::move(*at);
    return true;
}

// The digits and exponent a written number shows, read as text.
Searched written_digits(const std::string& text) {
    Searched out;
    std::size_t e = text.find('e');
    const std::string mantissa = text.substr(text[0] == '-' ? 1 : 0, e == std::string::npos ? std::string::npos : e - (text[0] == '-' ? 1 : 0));
    const std::size_t dot = mantissa.find('.');
    std::string all;
    for (char c : mantissa) {
        if (c != '.') all.push_back(c);
    }
    const std::size_t first = all.find_first_not_of('0');
    const int whole = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot);
    out.digits = all.substr(first);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    out.exponent = whole - 1 - static_cast<int>(first) + (e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1));
    return out;
}

// The reference writer's form: positional while the point is within 15 places, "0.000ddd" at
// most, else "d.ddde±xx"; a whole positional value ends in ".0".
bool in_reference_form(const std::string& text, int exponent) {
    const bool exponent_form = text.find('e') != std::string::npos;
    if (exponent_form != (exponent >= 15 || exponent < -4)) return false;
    if (!exponent_form) return text.find('.') != std::string::npos;
    const std::size_t e = text.find('e');
    return (text[e + 1] == '+' || text[e + 1] == '-') && text.size() - e - 2 >= 2;
}

TEST(CompactJsonText, WritesEveryDoubleInItsShortestDigits) {
    std::vector<double> list;
    std::uint64_t state = 17;
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = splitmix64_next(state);
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x)) list.push_back(x);
    }
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = splitmix64_next(state);
        // Short decimals, whole numbers and the edges of the positional form as well.
        list.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 40)) / 1000.0);
        list.push_back(std::ldexp(1.0, static_cast<int>(bits % 2000) - 1000));
    }
    // Known hard cases: the reference conversion writes 6297.5999999999995 for the first.
    for (const double x : {6297.599999999999, 1e23, 9007199254740993.0, 5e-324, 1e-323, 2.2250738585072011e-308,
                           2.2250738585072014e-308, std::numeric_limits<double>::max(), 1.7976931348623155e308,
                           0.1, 0.3, 2.0 / 3.0, 1e15, 1e16, 1e17, 1e-4, 1e-5, 123456789012345678.0, 0.000123,
                           -1e21, 4.35e-05, 9.5e-05, 999999999999999.9, 1e21, 5e-310, 8.41e21, 1.448997445238699})
        list.push_back(x);
    std::size_t as_reference = 0, compared = 0;
    for (const double x : list) {
        std::string out;
        append_json_double(out, x);
        ASSERT_EQ(std::strtod(out.c_str(), nullptr), x) << out;
        ASSERT_EQ(std::signbit(x), out[0] == '-') << out;
        if (x == 0) {
            ASSERT_EQ(out, std::signbit(x) ? "-0.0" : "0.0");
            continue;
        }
        const Searched got = written_digits(out);
        Searched want;
        ASSERT_TRUE(shortest_at(x, got, want)) << out;
        ASSERT_EQ(got.digits, want.digits) << out;
        ASSERT_EQ(got.exponent, want.exponent) << out;
        ASSERT_TRUE(in_reference_form(out, want.exponent)) << out;
        // Where the reference found the shortest digits too, the texts are the same.
        if (++compared > 100000) continue;
        const std::string ref = reference(Json(x));
        if (written_digits(ref).digits == want.digits) {
            ASSERT_EQ(out, ref);
            ++as_reference;
        }
    }
    EXPECT_GT(as_reference, 90000u);
    Json one = Json::array({6297.599999999999, 0.1});
    EXPECT_EQ(compact_json_text(one), "[6297.599999999999,0.1]");
    EXPECT_EQ(reference(one), "[6297.5999999999995,0.1]");
}

// nlohmann's own writer recurses once a level: a document this deep overflows its stack.
TEST(CompactJsonText, WritesAnyDepthWithoutRecursion) {
    constexpr int levels = 200000;
    Json root = Json::array();
    Json* inner = &root;
    std::string expected = "[";
    std::string closing = "]";  // in the order of opening; written the other way round
    for (int i = 0; i < levels; ++i) {
        if (inner->is_array()) {
            if (i % 3 == 0) {
                inner->push_back(i);
                expected += std::to_string(i) + ",";
            }
            inner = &inner->emplace_back(Json::object());
            expected += "{";
            closing += "}";
        } else {
            inner = &((*inner)["then"] = Json::array());
            expected += "\"then\":[";
            closing += "]";
        }
    }
    inner->push_back(0.5);
    expected += "0.5";
    expected.append(closing.rbegin(), closing.rend());
    EXPECT_EQ(compact_json_length(root), expected.size() - 3 + 24);  // a double counted at 24
    EXPECT_EQ(compact_json_text(root), expected);
    std::string streamed;
    std::string buffer;
    stream_compact_json(buffer, root, 4096, [&](std::string& full) {
        streamed += full;
        full.clear();
    });
    EXPECT_EQ(streamed + buffer, expected);
}

}  // namespace
}  // namespace vop
