// The answer reader's memory: what its tree holds, counted by the heap itself, against the
// answer's size, for the shapes an answer can take; and its values against the strict reader's.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "lib/answer_json.hpp"
#include "transport/child_process.hpp"

namespace {

// The heap bytes this thread holds while it counts, and the most it held.
thread_local bool answer_json_test_counting = false;
thread_local long long answer_json_test_live = 0;
thread_local long long answer_json_test_peak = 0;

void* answer_json_test_take(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    if (answer_json_test_counting) {
        answer_json_test_live += static_cast<long long>(malloc_usable_size(p)) + 8;
        answer_json_test_peak = std::max(answer_json_test_peak, answer_json_test_live);
    }
    return p;
}

void answer_json_test_give(void* p) {
    if (!p) return;
    if (answer_json_test_counting) answer_json_test_live -= static_cast<long long>(malloc_usable_size(p)) + 8;
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return answer_json_test_take(n); }
void* operator new[](std::size_t n) { return answer_json_test_take(n); }
void operator delete(void* p) noexcept { answer_json_test_give(p); }
void operator delete[](void* p) noexcept { answer_json_test_give(p); }
void operator delete(void* p, std::size_t) noexcept { answer_json_test_give(p); }
void operator delete[](void* p, std::size_t) noexcept { answer_json_test_give(p); }

namespace vop::qpu {
namespace {

struct HeapRead {
    Result<Json> value = Error{""};
    std::size_t counted = 0;  // what the reader counted
    long long heap = 0;       // what the heap held at most, the tree still held when it returns
};

HeapRead read_counting_heap(const std::string& text) {
    HeapRead out;
    answer_json_test_live = 0;
    answer_json_test_peak = 0;
    answer_json_test_counting = true;
    {
        auto value = parse_answer_json(text, &out.counted);
        out.heap = answer_json_test_peak;
        answer_json_test_counting = false;
        out.value = std::move(value);
    }
    return out;
}

std::string bits_of(std::uint64_t v, int width) {
    std::string s(static_cast<std::size_t>(width), '0');
    for (int b = 0; b < width; ++b)
        if (v >> b & 1) s[static_cast<std::size_t>(width - 1 - b)] = '1';
    return s;
}

// Answers of about `size` bytes in the shapes an answer takes: counts of distinct outcomes
// (as wide and as narrow as a million shots allow), lists of samples and of measured bits,
// and the shapes that cost a tree most for its text.
std::string answer_of_shape(const std::string& shape, std::size_t size) {
    std::string t;
    auto fill = [&](const std::string& open, auto item, const std::string& close) {
        t = open;
        for (std::uint64_t i = 0;; ++i) {
            const std::string next = (i ? "," : "") + item(i);
            if (t.size() + next.size() + close.size() > size) break;
            t += next;
        }
        t += close;
    };
    if (shape == "counts over 20 bits")
        fill(R"({"ok":true,"counts":{)", [](std::uint64_t i) { return "\"" + bits_of(i, 20) + "\":1"; }, "}}");
    else if (shape == "counts over 64 bits")
        fill(R"({"ok":true,"counts":{)", [](std::uint64_t i) { return "\"" + bits_of(i * 0x9E3779B97F4A7C15ull, 64) + "\":3"; }, "}}");
    else if (shape == "samples")
        fill(R"([{"data":{"c":{"samples":[)", [](std::uint64_t i) { return "\"0x" + std::to_string(i % 997) + "\""; }, "]}}}]");
    else if (shape == "measured bits")
        fill(R"({"measurements":[)", [](std::uint64_t) { return std::string("[0,1,1,0,1,0,0,1]"); }, "]}");
    else if (shape == "small numbers")
        fill("[", [](std::uint64_t) { return std::string("0"); }, "]");
    else if (shape == "empty lists")
        fill("[", [](std::uint64_t) { return std::string("[]"); }, "]");
    else if (shape == "one long string")
        t = "{\"notes\":\"" + std::string(size - 12, 'x') + "\"}";
    return t;
}

class AnswerTrees : public ::testing::Test {
protected:
    void TearDown() override { set_answer_trees_bound(before_); }
    std::size_t before_ = answer_trees_bound();
};

// With the trees' bound four times the largest answer, an answer of any shape at that size is
// read within it or refused while it is read: the heap (counted by the heap itself, the lexer's
// buffers included) never holds more than five times the answer with its text. Counts as large
// as a million shots give (a quarter of the largest answer here, as 70 MB of 64-bit outcomes are
// of 256 MiB) are read.
TEST_F(AnswerTrees, AnAnswerAtTheCapIsReadWithinFiveTimesItsSizeOrRefused) {
    constexpr std::size_t kCap = std::size_t{1} << 20;
    set_answer_trees_bound(kAnswerTreeFactor * kCap);
    const std::string refused = answer_tree_too_large(kAnswerTreeFactor * kCap);
    struct Case {
        std::string shape;
        std::size_t size;
        bool read;
    };
    const Case cases[] = {
        {"counts over 20 bits", kCap / 4, true}, {"counts over 64 bits", kCap / 4, true},
        {"counts over 20 bits", kCap, false},    {"counts over 64 bits", kCap, false},
        {"samples", kCap, false},                {"measured bits", kCap, false},
        {"small numbers", kCap, false},          {"empty lists", kCap, false},
        {"one long string", kCap, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape + " of " + std::to_string(c.size));
        const std::string text = answer_of_shape(c.shape, c.size);
        ASSERT_LE(text.size(), c.size);
        ASSERT_GT(text.size(), c.size - 200);
        const HeapRead r = read_counting_heap(text);
        EXPECT_LE(static_cast<std::size_t>(r.heap) + text.size(), (kAnswerTreeFactor + 1) * kCap + kCap / 32);
        EXPECT_LE(r.heap, static_cast<long long>(r.counted + kCap / 32));
        EXPECT_EQ(r.value.ok(), c.read);
        if (r.value.ok()) EXPECT_EQ(r.value.value(), Json::parse(text));  // the strict reader's value
        else EXPECT_EQ(r.value.error(), refused);
    }
}

TEST_F(AnswerTrees, ShapesThatCostMoreAreReadUnderAWiderBound) {
    constexpr std::size_t kSize = std::size_t{1} << 18;
    set_answer_trees_bound(64 * kSize);
    for (const char* shape : {"samples", "measured bits", "small numbers", "empty lists"}) {
        SCOPED_TRACE(shape);
        const std::string text = answer_of_shape(shape, kSize);
        const HeapRead r = read_counting_heap(text);
        ASSERT_TRUE(r.value.ok()) << r.value.error();
        EXPECT_EQ(r.value.value(), Json::parse(text));
        EXPECT_LE(r.heap, static_cast<long long>(r.counted + kSize / 64));
    }
}

// The bound follows the answers' own, which the desktop sets from its memory budget.
TEST_F(AnswerTrees, TheBoundIsFourTimesTheAnswersBound) {
    const std::size_t before = answers_read_at_once();
    EXPECT_EQ(answer_trees_bound(), kAnswerTreeFactor * before);
    set_answers_read_at_once(answer_bytes_within(std::uint64_t{2} << 30));
    EXPECT_EQ(answer_trees_bound(), std::size_t{512} << 20);
    set_answers_read_at_once(before);
    EXPECT_EQ(answer_trees_bound(), std::size_t{1} << 30);
}

// The bound is for all the trees being read at once: it is given back when a reading ends.
TEST_F(AnswerTrees, TheBoundIsGivenBackWhenAReadingEnds) {
    const std::string text = answer_of_shape("counts over 20 bits", std::size_t{1} << 16);
    set_answer_trees_bound(std::size_t{1} << 20);
    for (int round = 0; round < 40; ++round) ASSERT_TRUE(parse_answer_json(text).ok()) << round;
    // A repeated key is still refused before any bound.
    auto repeated = parse_answer_json(R"({"counts":{"00":50,"11":50,"00":0,"11":100}})");
    ASSERT_FALSE(repeated.ok());
    EXPECT_EQ(repeated.error(), "the key \"00\" stands twice in one object; an answer gives each key once");
    set_answer_trees_bound(64);
    auto small = parse_answer_json(text);
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(),
              "the provider's answer would take more than 0 MiB to read, and was not read: its values are read into at "
              "most 4 times the largest answer this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits, for all the "
              "answers read at once");
    // Read as a provider's answer, the refusal is one a larger budget may not give.
    auto read = read_json_answer(HttpResponse{text, 200, nullptr});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().held_open, ProviderError::HeldOpen::MemoryBudget);
    EXPECT_EQ(read_json_answer(HttpResponse{"{\"a\"", 200, nullptr}).error().held_open, ProviderError::HeldOpen::No);
}

}  // namespace
}  // namespace vop::qpu
