/*
 * Builds small messages and compares them with the Cap'n Proto layout, word by word. Values go
 * into a root struct, capnp_build_message turns it into bytes, and a helper drops the segment
 * header and joins the rest into words. With a root of one pointer and no data, word 0 is the root
 * pointer, word 1 the field's pointer, and the content starts at word 2.
 */
#include "formats/capnp/builder.hpp"

#include <gtest/gtest.h>

namespace vop::capnp {
namespace {

// Expects a message of one segment, whose header takes 8 bytes; anything shorter would wrap the
// unsigned subtraction. Bytes are joined from the last to the first, so the first ends up lowest:
// 1, 2, ... 8 becomes 0x0807060504030201.
std::vector<std::uint64_t> words_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint64_t> words((bytes.size() - 8) / 8);
    for (std::size_t k = 0; k < words.size(); ++k) {
        for (int i = 7; i >= 0; --i) words[k] = (words[k] << 8) | bytes[8 + 8 * k + static_cast<std::size_t>(i)];
    }
    return words;
}

// A root of no data and one pointer holding `value`: the words after the root pointer.
std::vector<std::uint64_t> one_field(PointerValue value) {
    StructValue root = new_struct_value(0, 1);
    root.pointers[0] = std::move(value);
    return words_of(capnp_build_message(root));
}

TEST(CapnpBuilder, RootOfTwoDataWordsAndFiveNullPointersIs72Bytes) {
    const auto bytes = capnp_build_message(new_struct_value(2, 5));
    // 8 bytes of header, 8 of root pointer and 7 empty words of 8 make 72.
    ASSERT_EQ(bytes.size(), 72u);
    // The header gives the segment count less one, 0, and the size of 8 words. The root pointer
    // then has offset 0, 2 data words and 5 pointers.
    const std::vector<std::uint8_t> head{0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 2, 0, 5, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16), head);
    for (std::size_t i = 16; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(CapnpBuilder, NullStaysZeroAndEveryEmptyListGetsAPointer) {
    EXPECT_EQ(one_field(PointerValue{}), (std::vector<std::uint64_t>{0x0001000000000000u, 0}));
    const auto empty = [](int i) {
        PointerValue v;
        switch (i) {
            case 0: v.content = PointerValue::Bytes{}; break;
            case 1: v.content = PointerValue::U16List{}; break;
            case 2: v.content = PointerValue::U32List{}; break;
            case 3: v.content = PointerValue::U64List{}; break;
            case 4: v.content = PointerValue::BitList{}; break;
            case 5: v.content = PointerValue::TextList{}; break;
            case 6: v.content = PointerValue::CompositeList{{}, 2, 1}; break;
            default: v.content = PointerValue::Text{}; break;
        }
        return v;
    };
    // Element size codes in the order of the cases above: 1 is bits, 2 bytes, 3 to 5 are 16, 32
    // and 64 bits, 6 pointers and 7 composite. Text is a list of bytes.
    const std::uint64_t codes[] = {2, 3, 4, 5, 1, 6, 7, 2};
    for (int i = 0; i < 8; ++i) {
        StructValue root = new_struct_value(0, 1);
        root.pointers[0] = empty(i);
        const auto words = words_of(capnp_build_message(root));
        // An all-zero word means null, so an empty list needs a nonzero pointer to be told apart
        // from an absent one. The low two bits, 1, mark a list.
        EXPECT_NE(words[1], 0u) << i;
        EXPECT_EQ(words[1] & 3, 1u) << i;
        EXPECT_EQ((words[1] >> 32) & 7, codes[i]) << i;
        // The text holds its terminator: a count of 1 in one word.
        EXPECT_EQ(words[1] >> 35, i == 7 ? 1u : 0u) << i;
    }
}

TEST(CapnpBuilder, ListsPackTheirElementsWordByWord) {
    PointerValue bytes;
    bytes.content = PointerValue::Bytes{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const auto b = one_field(std::move(bytes));
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[1], 1u | (2ull << 32) | (9ull << 35));
    EXPECT_EQ(b[2], 0x0807060504030201u);
    // The ninth byte opens a second word, and the rest of that word is zero padding.
    EXPECT_EQ(b[3], 9u);

    PointerValue u32;
    u32.content = PointerValue::U32List{{7, 8, 9}};
    const auto w = one_field(std::move(u32));
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[2], (8ull << 32) | 7u);
    EXPECT_EQ(w[3], 9u);

    PointerValue bits;
    bits.content = PointerValue::BitList{std::vector<bool>(65, false)};
    std::get<PointerValue::BitList>(bits.content).values[64] = true;
    std::get<PointerValue::BitList>(bits.content).values[1] = true;
    const auto bw = one_field(std::move(bits));
    ASSERT_EQ(bw.size(), 4u);
    EXPECT_EQ(bw[2], 2u);
    // Bit 64 is the lowest bit of the second word; bit 1 gave the 2 in the first.
    EXPECT_EQ(bw[3], 1u);
}

TEST(CapnpBuilder, CompositeAndTextListsLayOutDepthFirst) {
    PointerValue empty;
    empty.content = PointerValue::CompositeList{{}, 2, 1};
    const auto e = one_field(std::move(empty));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1], 1u | (7ull << 32));
    // Even with no elements the tag word is written. It keeps the element's shape, 2 data words
    // and 1 pointer, with a count of 0.
    EXPECT_EQ(e[2], (2ull << 32) | (1ull << 48));

    PointerValue texts;
    texts.content = PointerValue::TextList{{"hi"}};
    const auto t = one_field(std::move(texts));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], 1u | (6ull << 32) | (1ull << 35));
    EXPECT_EQ(t[2], 1u | (2ull << 32) | (3ull << 35));  // offset 0: the text follows directly
    // The h, 0x68, comes first and so sits in the low byte. The count of 3 above includes the NUL.
    EXPECT_EQ(t[3], 0x6968u);

    StructValue element = new_struct_value(1, 1);
    element.set_u16(0, 0xBEEF);
    PointerValue child;
    child.content = PointerValue::Text{"a"};
    element.pointers[0] = std::move(child);
    PointerValue list;
    std::vector<StructValue> elements;
    elements.push_back(std::move(element));
    list.content = PointerValue::CompositeList{std::move(elements), 1, 1};
    const auto c = one_field(std::move(list));
    ASSERT_EQ(c.size(), 6u);
    // A composite list's pointer counts words without the tag: one element of one data word and
    // one pointer is 2.
    EXPECT_EQ(c[1], 1u | (7ull << 32) | (2ull << 35));
    // The tag looks like a struct pointer, but its offset field holds the number of elements, here
    // 1.
    EXPECT_EQ(c[2], (1ull << 2) | (1ull << 32) | (1ull << 48));
    EXPECT_EQ(c[3], 0xBEEFu);
    EXPECT_EQ(c[4], 1u | (2ull << 32) | (2ull << 35));
    EXPECT_EQ(c[5], 0x61u);
}

}  // namespace
}  // namespace vop::capnp
