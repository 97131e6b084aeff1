/*
 * Feeds hand-made pointer words to the Cap'n Proto reader and checks what it accepts, the exact
 * message for what it refuses, and what a read costs. A read ends in one of three ways: an error,
 * an empty result for a null pointer, or a struct or list whose fields can be read in turn. The
 * budget lives in the message and shrinks as pointers are read, so tests of an exact remainder
 * start from a fresh message. Positions passed to the reader are in bytes, while its messages name
 * words.
 */
#include "formats/capnp/reader.hpp"

#include <gtest/gtest.h>

#include "formats/capnp/message_words.hpp"

namespace vop::capnp {
namespace {

using test::far_word;
using test::list_word;
using test::struct_word;
using test::Words;
using test::words;

// Gives the error, or "read" for anything else, a null pointer included. The position is in bytes,
// so 8 is word 1.
std::string struct_error(Words& w, std::uint32_t segment = 0, std::uint64_t position = 0, std::uint32_t depth = 0) {
    auto read = capnp_read_struct(w.message, segment, position, depth);
    return read ? std::string("read") : read.error();
}
std::string list_error(Words& w, std::uint64_t position = 0) {
    auto read = capnp_read_list(w.message, 0, position, 0);
    return read ? std::string("read") : read.error();
}

TEST(CapnpReader, CanonicalEmptyStructPointsAtItsOwnWordAndCostsOne) {
    // Offsets count from the word after the pointer, so -1 is the pointer's own word. That keeps
    // the pointer of an empty struct from being all zero, which would mean null.
    auto w = words({{struct_word(-1, 0, 0)}});
    auto read = capnp_read_struct(w.message, 0, 0, 0);
    ASSERT_TRUE(read);
    ASSERT_TRUE(*read);
    EXPECT_EQ((*read)->data_words, 0);
    EXPECT_EQ((*read)->pointer_count, 0);
    // A struct of no words still costs one, so pointers to empty structs are not free to follow.
    EXPECT_EQ(w.message.budget, capnp_read_budget - 1);
}

TEST(CapnpReader, BoundsOfPointersAndStructs) {
    // Offset 1 from word 1 leads to word 2, exactly the segment's end. An empty struct may stand
    // there; one data word, as in the next case, may not.
    auto at_end = words({{struct_word(1, 0, 0), 0}});
    EXPECT_EQ(struct_error(at_end), "read");
    auto past_end = words({{struct_word(1, 1, 0), 0}});
    EXPECT_EQ(struct_error(past_end), "a struct runs past the end of its segment");
    auto last = words({{0, struct_word(-1, 0, 0)}});
    EXPECT_EQ(struct_error(last, 0, 8), "read");
    EXPECT_EQ(struct_error(last, 0, 16), "a pointer at word 2 of segment 0 is past its end");
    auto outside = words({{struct_word(5, 0, 0)}});
    EXPECT_EQ(struct_error(outside), "a pointer at word 0 of segment 0 points outside it");
    // Offset -2 from word 1 would be word -1, before the segment.
    auto before = words({{struct_word(-2, 0, 0)}});
    EXPECT_EQ(struct_error(before), "a pointer at word 0 of segment 0 points outside it");
    // The low two bits of a pointer give its kind, and 3 is the kind that capabilities use.
    auto capability = words({{3}});
    EXPECT_EQ(struct_error(capability), "a capability pointer: a message on disk holds none");
    auto list_as_struct = words({{list_word(0, 2, 0)}});
    EXPECT_EQ(struct_error(list_as_struct), "a list where a struct is expected");
    auto struct_as_list = words({{struct_word(-1, 0, 0)}});
    EXPECT_EQ(list_error(struct_as_list), "a struct where a list is expected");
}

TEST(CapnpReader, ListsAreChargedByElementCount) {
    // Void elements take no room, so a single word can claim a million of them. Charging by count
    // bounds the work a reader does on such a list.
    auto voids = words({{list_word(0, 0, 1000000)}});
    auto read = capnp_read_list(voids.message, 0, 0, 0);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(voids.message.budget, capnp_read_budget - 1000000);
    // One pointer and 13 words of content, room for 104 bytes: 100 fit and 105 do not.
    std::vector<std::uint64_t> ws(14, 0);
    ws[0] = list_word(0, 2, 100);
    auto bytes = words({ws});
    ASSERT_TRUE(capnp_read_list(bytes.message, 0, 0, 0));
    // The charge is the 100 elements, not the 13 words they fill.
    EXPECT_EQ(bytes.message.budget, capnp_read_budget - 100);
    ws[0] = list_word(0, 2, 105);
    auto too_long = words({ws});
    EXPECT_EQ(list_error(too_long), "a list runs past the end of its segment");
}

TEST(CapnpReader, NestingLimitCountsEvenNullPointers) {
    auto w = words({{struct_word(-1, 0, 0), 0}});
    EXPECT_EQ(struct_error(w, 0, 0, 64), "read");
    // Word 1 is null, yet depth 65 is refused, so the depth is checked before a null pointer is
    // reported as absent.
    EXPECT_EQ(struct_error(w, 0, 8, 65), "pointers nested deeper than 64");
    auto list = capnp_read_list(w.message, 0, 8, 65);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), "pointers nested deeper than 64");
}

TEST(CapnpReader, SelfReferenceEndsAtTheNestingLimit) {
    // The root struct's one pointer points back at the root struct itself.
    auto w = words({{struct_word(0, 0, 1), struct_word(-1, 0, 1)}});
    // Word 1 is both the root's content and its only pointer. Offset -1 from word 2 leads back to
    // word 1, so each step finds the same struct one level deeper.
    auto root = capnp_read_struct(w.message, 0, 0, 0);
    ASSERT_TRUE(root && *root);
    CapnpStruct s = **root;
    std::string error;
    // The bound only keeps the test finite should the reader never refuse; the refusal is expected
    // well before 100.
    for (int level = 0; level < 100; ++level) {
        auto next = capnp_struct_field(s, 0);
        if (!next) {
            error = next.error();
            break;
        }
        ASSERT_TRUE(*next);
        s = **next;
    }
    EXPECT_EQ(error, "pointers nested deeper than 64");
    // The root is at depth 0 and each step adds one, so the last struct read is at 64 and the step
    // to 65 fails.
    EXPECT_EQ(s.depth, 64u);
}

TEST(CapnpReader, FarAndDoubleFarPointers) {
    // Segment 0: a far pointer to word 1 of segment 1; there a struct pointer to word 2.
    auto single = words({{far_word(false, 1, 1)}, {0, struct_word(0, 1, 0), 42}});
    auto read = capnp_read_struct(single.message, 0, 0, 0);
    ASSERT_TRUE(read && *read);
    // The struct belongs to the segment that holds its content, not the one where the far pointer
    // stands.
    EXPECT_EQ((*read)->segment, 1u);
    EXPECT_EQ(capnp_u64_field(**read, 0), 42u);

    auto null_pad = words({{far_word(false, 0, 1)}, {0}});
    auto absent = capnp_read_struct(null_pad.message, 0, 0, 0);
    ASSERT_TRUE(absent);
    // A landing pad that holds a null pointer reads as an absent value, not as an error.
    EXPECT_FALSE(*absent);
    auto cap_pad = words({{far_word(false, 0, 1)}, {3}});
    EXPECT_EQ(struct_error(cap_pad), "a capability pointer: a message on disk holds none");
    // One hop is all a plain far pointer gets. Refusing a second also ends this pair, which point
    // at each other, without a loop.
    auto far_far = words({{far_word(false, 0, 1)}, {far_word(false, 0, 0)}});
    EXPECT_EQ(struct_error(far_far), "a far pointer lands on another far pointer");
    auto no_segment = words({{far_word(false, 0, 7)}});
    EXPECT_EQ(struct_error(no_segment), "a far pointer names segment 7, which the message does not have");
    auto pad_past = words({{far_word(false, 1, 1)}, {0}});
    EXPECT_EQ(struct_error(pad_past), "a far pointer's landing pad is past its segment's end");

    // Double far: the pad in segment 1 names word 0 of segment 2, the tag gives the sizes.
    auto dbl = words({{far_word(true, 0, 1)}, {far_word(false, 0, 2), struct_word(0, 1, 0)}, {99}});
    auto d = capnp_read_struct(dbl.message, 0, 0, 0);
    ASSERT_TRUE(d && *d);
    EXPECT_EQ((*d)->segment, 2u);
    EXPECT_EQ(capnp_u64_field(**d, 0), 99u);
    // The place of the content comes from the pad's far pointer, so a tag with an offset of its
    // own, here 1, is refused.
    auto bad_tag = words({{far_word(true, 0, 1)}, {far_word(false, 0, 2), struct_word(1, 1, 0)}, {99}});
    EXPECT_EQ(struct_error(bad_tag), "a double-far pointer's tag or content does not read");
    auto not_far = words({{far_word(true, 0, 1)}, {far_word(true, 0, 2), struct_word(0, 1, 0)}, {99}});
    EXPECT_EQ(struct_error(not_far), "a double-far landing pad does not start with a far pointer");
    // A double-far pad takes two words, and this segment has only the first.
    auto short_pad = words({{far_word(true, 0, 1)}, {far_word(false, 0, 2)}, {99}});
    EXPECT_EQ(struct_error(short_pad), "a far pointer's landing pad is past its segment's end");
}

TEST(CapnpReader, CompositeListChecks) {
    // A composite list's tag is laid out as a struct pointer with the element count k in the
    // offset field.
    const auto tag = [](std::uint32_t k, std::uint16_t d, std::uint16_t p) { return struct_word(static_cast<std::int32_t>(k), d, p); };
    std::vector<std::uint64_t> ws(9, 0);
    // Three elements of 2 words need 6, and the pointer gives only 5. With 7, further down, one
    // word is spare and the list reads.
    ws[0] = list_word(0, 7, 5);
    ws[1] = tag(3, 2, 0);
    auto too_few = words({ws});
    EXPECT_EQ(list_error(too_few), "a composite list's elements do not fit the words it gives");
    ws[0] = list_word(0, 7, 7);
    auto spare = words({ws});
    auto read = capnp_read_list(spare.message, 0, 0, 0);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->count, 3u);
    // The cost is the 7 words the pointer gives, not the 6 that the elements use.
    EXPECT_EQ(spare.message.budget, capnp_read_budget - 7);
    ws[1] = list_word(0, 2, 0);
    auto not_struct = words({ws});
    EXPECT_EQ(list_error(not_struct), "a composite list's tag is not a struct's");
    auto no_tag = words({{list_word(0, 7, 0)}});
    EXPECT_EQ(list_error(no_tag), "a list's tag is past the end of its segment");
    // The word count leaves out the tag, so 8 words would need a segment of 10 with the pointer
    // and the tag; this one has 9.
    ws[0] = list_word(0, 7, 8);
    ws[1] = tag(0, 0, 0);
    auto past = words({ws});
    EXPECT_EQ(list_error(past), "a list runs past the end of its segment");
}

TEST(CapnpReader, TextsAndTypedLists) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string expected;  // the text, or the error
        bool ok;
    };
    // Only a list of no bytes may lack the NUL, and it reads as empty text. Just the last NUL is
    // dropped, so one in the middle stays, which is why that expected string is built with a
    // length.
    const std::vector<Case> cases{
        {{0x41, 0x00}, "A", true},
        {{0x41}, "text that does not end in a NUL", false},
        {{}, "", true},
        {{0xFF, 0x00}, "text that is not UTF-8", false},
        {{0x41, 0x00, 0x42, 0x00}, std::string("A\0B", 3), true},
    };
    for (const Case& c : cases) {
        std::uint64_t content = 0;
        // The first byte goes lowest. All content sits in one word, so a case can have at most
        // eight bytes.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) content |= std::uint64_t{c.bytes[i]} << (8 * i);
        auto w = words({{list_word(0, 2, static_cast<std::uint32_t>(c.bytes.size())), content}});
        auto list = capnp_read_list(w.message, 0, 0, 0);
        ASSERT_TRUE(list && *list);
        auto text = capnp_read_text(**list);
        EXPECT_EQ(text.ok(), c.ok);
        EXPECT_EQ(text ? *text : text.error(), c.expected);
    }
    auto empty32 = words({{list_word(0, 4, 0)}});
    auto list = capnp_read_list(empty32.message, 0, 0, 0);
    ASSERT_TRUE(list && *list);
    auto u16 = capnp_read_u16_list(**list);
    // The element size must match even when the list is empty and there is nothing to misread.
    ASSERT_FALSE(u16);
    EXPECT_EQ(u16.error(), "a list of element size 4 where a list of 16-bit values is expected");
    auto structs = capnp_struct_list_element(**list, 0);
    ASSERT_FALSE(structs);
    EXPECT_EQ(structs.error(), "element 0 of a list of 0");
}

TEST(CapnpReader, BudgetRefusalLeavesTheBudget) {
    // The pointer and 11 data words: one word more than the budget of 10 set below.
    std::vector<std::uint64_t> ws(12, 0);
    ws[0] = struct_word(0, 11, 0);
    auto w = words({ws});
    w.message.budget = 10;
    // The message names the fixed limit, not the smaller budget this test sets.
    EXPECT_EQ(struct_error(w), "the message points at more than the 4194304 words a reader visits here");
    // The cost is compared with what is left before anything is taken, so a refused read leaves
    // all 10.
    EXPECT_EQ(w.message.budget, 10u);
}

}  // namespace
}  // namespace vop::capnp
