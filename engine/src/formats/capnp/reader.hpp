// The bounds-checked reading side of the engine's own Cap'n Proto layer. A message is a list of
// segment views into untrusted bytes; every access resolves its pointer (near, far or
// double-far), checks the target against its segment, and is charged to a word budget, and
// every pointer level below the root counts towards a nesting limit. Failures are plain
// sentences returned as values; nothing here reads outside a segment or recurses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vop::capnp {

// Words one message read may visit, and the deepest pointer level read.
inline constexpr std::uint64_t capnp_read_budget = 4194304;
inline constexpr std::uint32_t capnp_nesting_limit = 64;

// The reader's view of one message: segment 0 holds the root pointer in its first word. Every
// segment's length is a whole number of words. The budget only decreases.
struct CapnpMessage {
    std::vector<std::span<const std::uint8_t>> segments;
    std::uint64_t budget = capnp_read_budget;
};

struct CapnpStruct {
    CapnpMessage* message = nullptr;
    std::uint32_t segment = 0;
    std::uint64_t data_start = 0;      // byte offset of the data section
    std::uint64_t pointers_start = 0;  // data_start + 8 * data_words
    std::uint32_t depth = 0;
    std::uint16_t data_words = 0;
    std::uint16_t pointer_count = 0;
};

struct CapnpList {
    CapnpMessage* message = nullptr;
    std::uint32_t segment = 0;
    std::uint64_t start = 0;  // element 0; for a composite list the word after the tag
    std::uint32_t count = 0;
    std::uint32_t depth = 0;
    std::uint16_t struct_data_words = 0;  // from a composite list's tag, else 0
    std::uint16_t struct_pointer_count = 0;
    std::uint8_t element_size = 0;  // size code 0 to 7
};

// What a pointer word leads to: nothing (null), or content at {segment, position} described by
// `word` (the pointer itself, a single far pointer's landing word, or a double-far tag).
struct ResolvedPointer {
    bool null = true;
    std::uint32_t segment = 0;
    std::uint64_t position = 0;
    std::uint64_t word = 0;
};

Result<ResolvedPointer> capnp_resolve_pointer(const CapnpMessage& message, std::uint32_t segment,
                                              std::uint64_t position);

// The struct or list the pointer at `position` leads to, absent for a null pointer.
Result<std::optional<CapnpStruct>> capnp_read_struct(CapnpMessage& message, std::uint32_t segment,
                                                     std::uint64_t position, std::uint32_t depth);
Result<std::optional<CapnpList>> capnp_read_list(CapnpMessage& message, std::uint32_t segment,
                                                 std::uint64_t position, std::uint32_t depth);

// Takes `words` from the budget, or fails leaving it unchanged.
Status capnp_charge(CapnpMessage& message, std::uint64_t words);

// Data fields at byte (or, for a bool, bit) offsets; a field beyond the data section reads 0.
bool capnp_bool_field(const CapnpStruct& s, std::uint32_t bit);
std::uint8_t capnp_u8_field(const CapnpStruct& s, std::uint32_t byte);
std::uint16_t capnp_u16_field(const CapnpStruct& s, std::uint32_t byte);
std::uint32_t capnp_u32_field(const CapnpStruct& s, std::uint32_t byte);
std::uint64_t capnp_u64_field(const CapnpStruct& s, std::uint32_t byte);
float capnp_f32_field(const CapnpStruct& s, std::uint32_t byte);
double capnp_f64_field(const CapnpStruct& s, std::uint32_t byte);

// Pointer field i, read one level deeper; absent when i is past the pointer section or null.
Result<std::optional<CapnpStruct>> capnp_struct_field(const CapnpStruct& s, std::uint16_t i);
Result<std::optional<CapnpList>> capnp_list_field(const CapnpStruct& s, std::uint16_t i);
// Pointer field i as a list of structs (empty when absent).
Result<std::vector<CapnpStruct>> capnp_read_struct_list(const CapnpStruct& s, std::uint16_t i);
// Pointer field i as a text (empty when absent).
Result<std::string> capnp_text_field(const CapnpStruct& s, std::uint16_t i);

Result<CapnpStruct> capnp_struct_list_element(const CapnpList& list, std::uint32_t j);

// The elements of a typed list, copied; the element size must be the one asked for.
Result<std::vector<bool>> capnp_read_bits(const CapnpList& list);
Result<std::vector<std::uint8_t>> capnp_read_bytes(const CapnpList& list);
Result<std::vector<std::uint16_t>> capnp_read_u16_list(const CapnpList& list);
Result<std::vector<std::uint32_t>> capnp_read_u32_list(const CapnpList& list);
Result<std::vector<std::uint64_t>> capnp_read_u64_list(const CapnpList& list);
// Refuses a list whose elements are not pointers.
Status capnp_check_pointer_list(const CapnpList& list);
// A list of bytes ending in NUL, as UTF-8 text (the empty list is the empty text).
Result<std::string> capnp_read_text(const CapnpList& list);
// Element `index` of a list of texts (a null element is the empty text); advances `index`.
Result<std::string> capnp_text_list_next(const CapnpList& list, std::uint32_t& index);

}  // namespace vop::capnp
