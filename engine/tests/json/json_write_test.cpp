#include "json/json_write.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

TEST(CompactJsonText, WritesEveryDoubleInTheReferenceDigits) {
    std::uint64_t state = 17;
    Json list = Json::array();
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = splitmix64_next(state);
        double x = 0;
        std::memcpy(&x, &bits, sizeof x);
        list.push_back(x);
        // Short decimals, whole numbers and the edges of the positional form as well.
        list.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 40)) / 1000.0);
        list.push_back(std::ldexp(1.0, static_cast<int>(bits % 2000) - 1000));
    }
    for (const double x : {1e15, 1e16, 1e17, 1e-4, 1e-5, 123456789012345678.0, 0.000123, -1e21}) list.push_back(x);
    EXPECT_EQ(compact_json_text(list), reference(list));
    for (const Json& x : list) {
        std::string out;
        append_json_double(out, x.get<double>());
        ASSERT_EQ(out, reference(x));
    }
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
