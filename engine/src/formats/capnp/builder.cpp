/*
 * Lays out a tree of struct values as one growing vector of 64-bit words and turns it into
 * little-endian bytes behind an 8-byte table. Each writer appends its target at the vector's
 * current end, then fills the pointer word at a slot that its caller has already reserved, so
 * pointers lead forward. capnp_write_struct and capnp_write_pointer recurse through each other by
 * way of PointerWriter, one level per nested value. They share the segment by reference and name
 * places in it by index, because an append may move the storage.
 */
#include "formats/capnp/builder.hpp"

#include <bit>
#include <cstring>

namespace vop::capnp {

namespace {

using Segment = std::vector<std::uint64_t>;

// Words from the end of the slot to the target, stored in 30 bits (always >= 0 here).
std::uint64_t offset_bits(std::size_t slot, std::size_t target) {
    // Offsets count from the word after the pointer: slot 0 with target 1 gives 0, slot 3 with
    // target 10 gives 6. The target is a position at or past the old end of the segment, so it
    // exceeds the slot and the subtraction does not wrap.
    const auto offset = static_cast<std::uint32_t>(target - slot - 1);
    // The shift leaves bits 0 and 1 for the pointer kind, which is 0 for a struct and 1 for a
    // list.
    return static_cast<std::uint64_t>(offset & 0x3FFFFFFFu) << 2;
}

void write_list_pointer(Segment& segment, std::size_t slot, std::size_t start, std::uint64_t size_code,
                        std::uint64_t count) {
    // The size code takes bits 32 to 34 and the count bits 35 to 63. The text "ab" at slot 0 and
    // start 1 has code 2 and count 3, which gives 0x0000001A00000001.
    segment[slot] = 1u | offset_bits(slot, start) | (size_code << 32) | ((count & 0x1FFFFFFFu) << 35);
}

// The width in bits must divide 64 and hold a whole T, and T must be unsigned, or sign bits would
// spill into the neighbouring values.
template <class T>
void append_packed(Segment& segment, const std::vector<T>& values, unsigned bits) {
    const std::size_t per_word = 64 / bits;
    const std::size_t first = segment.size();
    // Rounds up to whole words: three 16-bit values take one word, five take two. The zero fill
    // matters because the loop only ORs values in, and it also leaves the padding zero.
    segment.resize(first + (values.size() + per_word - 1) / per_word, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        segment[first + i / per_word] |= static_cast<std::uint64_t>(values[i]) << (bits * (i % per_word));
    }
}

// The count includes the terminator, which is never stored explicitly: it is a zero left by the
// resize. Seven characters fill one word exactly, eight need a second one.
void write_text(Segment& segment, std::size_t slot, const std::string& text) {
    const std::size_t start = segment.size();
    const std::size_t count = text.size() + 1;
    segment.resize(start + (count + 7) / 8, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast through uint8_t keeps a char with its top bit set from sign-extending over the
        // bytes above it.
        segment[start + i / 8] |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(text[i])) << (8 * (i % 8));
    }
    write_list_pointer(segment, slot, start, 2, count);
}

// One overload per alternative of PointerValue's variant, so adding an alternative needs an
// overload here before std::visit compiles.
struct PointerWriter {
    Segment& segment;
    std::size_t slot;

    // Writes nothing, because the slot was zero-filled when it was reserved and a zero word is the
    // null pointer.
    void operator()(const PointerValue::Null&) const {}
    void operator()(const std::unique_ptr<StructValue>& value) const {
        // An empty unique_ptr is written like Null.
        if (value) capnp_write_struct(segment, slot, *value);
    }
    void operator()(const PointerValue::CompositeList& list) const {
        const std::size_t start = segment.size();
        const std::uint64_t d = list.data_words;
        const std::uint64_t p = list.pointer_count;
        const std::uint64_t n = list.elements.size();
        // The tag has the shape of a struct pointer, with the element count in the place of the
        // offset and the section sizes of one element above it.
        segment.push_back(((n & 0x3FFFFFFFu) << 2) | (d << 32) | (p << 48));
        // All elements go in before anything they point to, since the reader finds element k by a
        // fixed stride. An element with another number of data words would shift every later one.
        for (const auto& element : list.elements) {
            segment.insert(segment.end(), element.data.begin(), element.data.end());
            segment.resize(segment.size() + p, 0);
        }
        // For size code 7 the count field holds words, not elements, and leaves out the tag: two
        // elements of one data word and one pointer give 4.
        write_list_pointer(segment, slot, start, 7, static_cast<std::uint32_t>(n * (d + p)));
        for (std::size_t k = 0; k < list.elements.size(); ++k) {
            for (std::size_t j = 0; j < list.elements[k].pointers.size(); ++j) {
                // Skips the tag, k whole elements and this element's data. With d = 1 and p = 1,
                // pointer 0 of element 1 is at start + 4.
                capnp_write_pointer(segment, start + 1 + k * (d + p) + d + j, list.elements[k].pointers[j]);
            }
        }
    }
    void operator()(const PointerValue::Bytes& list) const {
        const std::size_t start = segment.size();
        append_packed(segment, list.values, 8);
        write_list_pointer(segment, slot, start, 2, list.values.size());
    }
    void operator()(const PointerValue::U16List& list) const {
        const std::size_t start = segment.size();
        append_packed(segment, list.values, 16);
        write_list_pointer(segment, slot, start, 3, list.values.size());
    }
    void operator()(const PointerValue::U32List& list) const {
        const std::size_t start = segment.size();
        append_packed(segment, list.values, 32);
        write_list_pointer(segment, slot, start, 4, list.values.size());
    }
    void operator()(const PointerValue::U64List& list) const {
        const std::size_t start = segment.size();
        segment.insert(segment.end(), list.values.begin(), list.values.end());
        write_list_pointer(segment, slot, start, 5, list.values.size());
    }
    void operator()(const PointerValue::BitList& list) const {
        const std::size_t start = segment.size();
        segment.resize(start + (list.values.size() + 63) / 64, 0);
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            // Bits fill each word from the lowest up: value 70 becomes bit 6 of the second word.
            if (list.values[i]) segment[start + i / 64] |= std::uint64_t{1} << (i % 64);
        }
        write_list_pointer(segment, slot, start, 1, list.values.size());
    }
    void operator()(const PointerValue::Text& text) const { write_text(segment, slot, text.text); }
    void operator()(const PointerValue::TextList& list) const {
        const std::size_t start = segment.size();
        // All pointer words are reserved together so that they stay contiguous; the texts then
        // follow them in order.
        segment.resize(start + list.texts.size(), 0);
        write_list_pointer(segment, slot, start, 6, list.texts.size());
        for (std::size_t k = 0; k < list.texts.size(); ++k) write_text(segment, start + k, list.texts[k]);
    }
};

}  // namespace

// The field must lie within a single word, as only one is changed. The old bits are cleared first,
// so a field can be set again. A 16-bit field at byte 6 has offset 48 and replaces bits 48 to 63
// of word 0.
void StructValue::set_bits(std::uint32_t offset, std::uint32_t width, std::uint64_t value) {
    auto& word = data.at(offset / 64);
    const std::uint32_t shift = offset % 64;
    // Width 64 is handled apart because shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = width >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1);
    word = (word & ~(mask << shift)) | ((value & mask) << shift);
}

void StructValue::set_f64(std::uint32_t byte, double value) { set_u64(byte, std::bit_cast<std::uint64_t>(value)); }

// Fields that are never set stay zero, and each pointer starts as Null, the variant's first
// alternative.
StructValue new_struct_value(std::uint16_t data_words, std::uint16_t pointer_count) {
    StructValue value;
    value.data.assign(data_words, 0);
    value.pointers.resize(pointer_count);
    return value;
}

// The unique_ptr member makes these trees move-only, so a caller hands over a named struct with
// std::move.
PointerValue pointer_to(StructValue value) {
    PointerValue pointer;
    pointer.content = std::make_unique<StructValue>(std::move(value));
    return pointer;
}

void capnp_write_struct(Segment& segment, std::size_t slot, const StructValue& value) {
    const std::size_t start = segment.size();
    const std::uint64_t d = value.data.size();
    const std::uint64_t p = value.pointers.size();
    segment.insert(segment.end(), value.data.begin(), value.data.end());
    // The pointer words are reserved before any child is appended. With two data words and one
    // pointer at start 1, the data is in words 1 and 2, the pointer in word 3, and the first child
    // begins at word 4.
    segment.resize(segment.size() + p, 0);
    segment[slot] = offset_bits(slot, start) | ((d & 0xFFFFu) << 32) | ((p & 0xFFFFu) << 48);
    for (std::size_t j = 0; j < value.pointers.size(); ++j) {
        capnp_write_pointer(segment, start + d + j, value.pointers[j]);
    }
}

void capnp_write_pointer(Segment& segment, std::size_t slot, const PointerValue& value) {
    std::visit(PointerWriter{segment, slot}, value.content);
}

std::vector<std::uint8_t> capnp_build_message(const StructValue& root) {
    // Word 0 is reserved for the root pointer, so the root struct itself starts at word 1.
    Segment segment(1, 0);
    capnp_write_struct(segment, 0, root);
    std::vector<std::uint8_t> bytes(8 + 8 * segment.size());
    const auto words = static_cast<std::uint32_t>(segment.size());
    // Bytes 0 to 3 stay zero: the table stores the number of segments minus one. Bytes 4 to 7 hold
    // the segment's length in words.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(words >> (8 * i));
    std::uint8_t* out = bytes.data() + 8;
    for (const std::uint64_t word : segment) {
        // Shifting the bytes out gives little-endian output whatever the host's byte order.
        for (int i = 0; i < 8; ++i) *out++ = static_cast<std::uint8_t>(word >> (8 * i));
    }
    return bytes;
}

}  // namespace vop::capnp
