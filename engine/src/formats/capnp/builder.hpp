// The writing side of the engine's own Cap'n Proto layer: a message is built in memory as a
// tree of struct values, then laid out depth-first in one segment with the standard word and
// pointer encoding and framed by its segment table. The same tree always gives the same bytes.
// Callers keep every section within the encoding's widths (sections below 65,536 words, lists
// below 2^29 elements, offsets below 2^29 words): the builder does not check them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vop::capnp {

struct StructValue;

// One pointer field's content; the variants in this order.
struct PointerValue {
    struct Null {};
    // Every element has exactly `data_words` data words and `pointer_count` pointers.
    struct CompositeList {
        std::vector<StructValue> elements;
        std::uint16_t data_words = 0;
        std::uint16_t pointer_count = 0;
    };
    struct Bytes { std::vector<std::uint8_t> values; };
    struct U16List { std::vector<std::uint16_t> values; };
    struct U32List { std::vector<std::uint32_t> values; };
    struct U64List { std::vector<std::uint64_t> values; };
    struct BitList { std::vector<bool> values; };
    struct Text { std::string text; };  // UTF-8, without its terminator
    struct TextList { std::vector<std::string> texts; };

    std::variant<Null, std::unique_ptr<StructValue>, CompositeList, Bytes, U16List, U32List, U64List,
                 BitList, Text, TextList>
        content;
};

// A struct under construction: fields are written as bits into `data` at the schema's offsets
// (nothing is XORed with a default) and as pointer values into `pointers`.
struct StructValue {
    std::vector<std::uint64_t> data;
    std::vector<PointerValue> pointers;

    // Writes the low `width` bits of `value` at bit `offset` of the data section (within it).
    void set_bits(std::uint32_t offset, std::uint32_t width, std::uint64_t value);
    void set_u16(std::uint32_t byte, std::uint16_t value) { set_bits(byte * 8, 16, value); }
    void set_u32(std::uint32_t byte, std::uint32_t value) { set_bits(byte * 8, 32, value); }
    void set_u64(std::uint32_t byte, std::uint64_t value) { set_bits(byte * 8, 64, value); }
    void set_f64(std::uint32_t byte, double value);
};

StructValue new_struct_value(std::uint16_t data_words, std::uint16_t pointer_count);

PointerValue pointer_to(StructValue value);

// Appends `value` at the segment's end and points the word at `slot` at it, then its pointers.
void capnp_write_struct(std::vector<std::uint64_t>& segment, std::size_t slot, const StructValue& value);
// Writes one pointer field into the word at `slot`, appending what it points to.
void capnp_write_pointer(std::vector<std::uint64_t>& segment, std::size_t slot, const PointerValue& value);

// The bytes of a one-segment message whose root is `root`: the 8-byte table, then the words.
std::vector<std::uint8_t> capnp_build_message(const StructValue& root);

}  // namespace vop::capnp
