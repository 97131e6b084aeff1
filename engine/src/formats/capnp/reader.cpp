/*
 * Decodes a message in place: pointer words become small struct and list views, and only the value
 * readers copy data out. capnp_read_struct and capnp_read_list resolve a pointer, check the whole
 * extent of its target, charge the message's shared budget and then return a view. Field and
 * element accessors start from a view and go back through those two functions with the depth
 * raised by one. Later reads rely on the check made when the view was created, so views should
 * come from these functions. A view keeps a raw pointer to its message, which must stay alive and
 * in place while the view is used.
 */
#include "formats/capnp/reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/utf8.hpp"

namespace vop::capnp {

namespace {

// The caller must have checked that 8 bytes are there. Building the word from the highest byte
// down reads little-endian on every host and needs no alignment.
std::uint64_t load_word(std::span<const std::uint8_t> segment, std::uint64_t position) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | segment[position + static_cast<std::uint64_t>(i)];
    return word;
}

// Bits 2..31 of a struct or list pointer as a signed word count.
std::int64_t signed_offset(std::uint64_t word) {
    const auto raw = static_cast<std::uint32_t>(word) >> 2;  // 30 bits
    // Bit 29 is the sign of the 30-bit field, so subtracting 2^30 extends it: 0x3FFFFFFF becomes
    // -1.
    return raw & 0x20000000u ? static_cast<std::int64_t>(raw) - (std::int64_t{1} << 30) : raw;
}

// Takes a byte position but reports words: byte 24 of segment 0 reads "3 of segment 0".
std::string position_text(std::uint64_t position, std::uint32_t segment) {
    return std::to_string(position / 8) + " of segment " + std::to_string(segment);
}

// Steps 1 to 4 of resolving: a near pointer, a null word or a capability, at `position`.
Result<ResolvedPointer> resolve_near(std::span<const std::uint8_t> bytes, std::uint32_t segment,
                                     std::uint64_t position, std::uint64_t word) {
    // A default ResolvedPointer has null set, so an all-zero word is an absent value and not an
    // error.
    if (word == 0) return ResolvedPointer{};
    const auto kind = word & 3;
    if (kind == 3) return fail("a capability pointer: a message on disk holds none");
    // The offset is relative to the word after the pointer and may be negative. A pointer at byte
    // 8 with offset -2 leads to 8 + 8 - 16 = 0.
    const std::int64_t target = static_cast<std::int64_t>(position) + 8 + 8 * signed_offset(word);
    // A target exactly at the end is allowed, since an empty struct or list may sit there. Whether
    // the content fits is checked by the caller, which knows its size.
    if (target < 0 || static_cast<std::uint64_t>(target) > bytes.size()) {
        return fail("a pointer at word " + position_text(position, segment) + " points outside it");
    }
    return ResolvedPointer{false, segment, static_cast<std::uint64_t>(target), word};
}

std::string far_segment_message(std::uint64_t named) {
    return "a far pointer names segment " + std::to_string(named) + ", which the message does not have";
}

std::string nesting_message() { return "pointers nested deeper than " + std::to_string(capnp_nesting_limit); }

// The table ends at code 6, so code 7, the composite list, must be dealt with before calling this.
unsigned bits_per_element(std::uint8_t code) {
    static constexpr unsigned bits[7] = {0, 1, 8, 16, 32, 64, 64};
    return bits[code];
}

const char* element_text(std::uint8_t code) {
    switch (code) {
        case 1: return "bits";
        case 2: return "bytes";
        case 3: return "16-bit values";
        case 4: return "32-bit values";
        case 5: return "64-bit values";
        default: return "pointers";
    }
}

// The code must match exactly: there is no conversion between element sizes, and a composite list
// is refused where plain values are asked for.
Status expect_size(const CapnpList& list, std::uint8_t code) {
    if (list.element_size != code) {
        return fail("a list of element size " + std::to_string(list.element_size) + " where a list of " +
                    element_text(code) + " is expected");
    }
    return {};
}

std::span<const std::uint8_t> segment_of(const CapnpList& list) { return list.message->segments[list.segment]; }

// Reads without a bounds check, because capnp_read_list has checked the full extent for this
// element size. It also charged at least one word per element, which bounds the size of the vector
// allocated here.
template <class T>
Result<std::vector<T>> read_values(const CapnpList& list, std::uint8_t code) {
    if (auto checked = expect_size(list, code); !checked) return fail(checked.error());
    const auto bytes = segment_of(list);
    std::vector<T> values(list.count);
    for (std::uint32_t j = 0; j < list.count; ++j) {
        T value = 0;
        const std::uint64_t at = list.start + std::uint64_t{j} * sizeof(T);
        // Goes from the last byte to the first, so the bytes 34 12 (hex) give 0x1234. The cast is
        // there because the shift of a narrow type is done in int.
        for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[at + i]);
        values[j] = value;
    }
    return values;
}

}  // namespace

// The segment index must be valid on entry; only indexes found inside far pointers are checked
// here. At most one far hop is followed, so resolving ends even when pointers form a cycle.
Result<ResolvedPointer> capnp_resolve_pointer(const CapnpMessage& message, std::uint32_t segment,
                                              std::uint64_t position) {
    const auto bytes = message.segments[segment];
    if (position + 8 > bytes.size()) {
        return fail("a pointer at word " + position_text(position, segment) + " is past its end");
    }
    const std::uint64_t word = load_word(bytes, position);
    // Kind 2 is a far pointer; the other kinds are settled within this segment.
    if ((word & 3) != 2) return resolve_near(bytes, segment, position, word);

    const std::uint64_t named = word >> 32;
    if (named >= message.segments.size()) return fail(far_segment_message(named));
    const auto target_segment = static_cast<std::uint32_t>(named);
    const auto landing = message.segments[target_segment];
    // Bits 3 to 31 give the landing pad's word position in the named segment, and bit 2 tells a
    // double-far pointer from a single one. A low half of 0x12 is a single far pointer to word 2,
    // byte 16.
    const std::uint64_t pad = ((word >> 3) & 0x1FFFFFFFu) * 8;
    if ((word & 4) == 0) {
        if (pad + 8 > landing.size()) return fail("a far pointer's landing pad is past its segment's end");
        const std::uint64_t landed = load_word(landing, pad);
        if ((landed & 3) == 2) return fail("a far pointer lands on another far pointer");
        // The landing word's offset is relative to the pad, so the pad's own segment and position
        // are passed on, not those of the original pointer.
        return resolve_near(landing, target_segment, pad, landed);
    }
    if (pad + 16 > landing.size()) return fail("a far pointer's landing pad is past its segment's end");
    const std::uint64_t first = load_word(landing, pad);
    const std::uint64_t tag = load_word(landing, pad + 8);
    // The first pad word must be a single far pointer, with kind 2 and bit 2 clear. It locates the
    // content directly, while the second word only describes it.
    if ((first & 7) != 2) return fail("a double-far landing pad does not start with a far pointer");
    const std::uint64_t content_segment = first >> 32;
    if (content_segment >= message.segments.size()) return fail(far_segment_message(content_segment));
    const std::uint64_t content = ((first >> 3) & 0x1FFFFFFFu) * 8;
    const auto tag_low = static_cast<std::uint32_t>(tag);
    // The tag's low half may hold only a kind, 0 for a struct or 1 for a list, with a zero offset,
    // because the first pad word already gave the position.
    if ((tag_low != 0 && tag_low != 1) || content > message.segments[content_segment].size()) {
        return fail("a double-far pointer's tag or content does not read");
    }
    // The result is not null even for a zero tag, which here describes a struct without any words.
    return ResolvedPointer{false, static_cast<std::uint32_t>(content_segment), content, tag};
}

Status capnp_charge(CapnpMessage& message, std::uint64_t words) {
    // Compared before subtracting, since the unsigned budget would wrap round to a huge value.
    if (message.budget < words) {
        return fail("the message points at more than the " + std::to_string(capnp_read_budget) +
                    " words a reader visits here");
    }
    message.budget -= words;
    return {};
}

Result<std::optional<CapnpStruct>> capnp_read_struct(CapnpMessage& message, std::uint32_t segment,
                                                     std::uint64_t position, std::uint32_t depth) {
    // Depth 64 is still read and 65 is refused.
    if (depth > capnp_nesting_limit) return fail(nesting_message());
    auto resolved = capnp_resolve_pointer(message, segment, position);
    if (!resolved) return fail(resolved.error());
    const ResolvedPointer& p = *resolved;
    if (p.null) return std::optional<CapnpStruct>{};
    // Resolving has already refused or followed the other kinds, so a word that is not a list here
    // is a struct.
    if ((p.word & 3) == 1) return fail("a list where a struct is expected");
    const auto data_words = static_cast<std::uint16_t>(p.word >> 32);
    const auto pointer_count = static_cast<std::uint16_t>(p.word >> 48);
    const std::uint64_t size = std::uint64_t{data_words} + pointer_count;
    if (p.position + 8 * size > message.segments[p.segment].size()) {
        return fail("a struct runs past the end of its segment");
    }
    // An empty struct still costs one word, so following pointers to it is not free. Every call
    // charges again, which also limits many pointers that share one target.
    if (auto charged = capnp_charge(message, std::max<std::uint64_t>(size, 1)); !charged) {
        return fail(charged.error());
    }
    return std::optional<CapnpStruct>{CapnpStruct{&message, p.segment, p.position, p.position + 8 * data_words,
                                                  depth, data_words, pointer_count}};
}

Result<std::optional<CapnpList>> capnp_read_list(CapnpMessage& message, std::uint32_t segment,
                                                 std::uint64_t position, std::uint32_t depth) {
    if (depth > capnp_nesting_limit) return fail(nesting_message());
    auto resolved = capnp_resolve_pointer(message, segment, position);
    if (!resolved) return fail(resolved.error());
    const ResolvedPointer& p = *resolved;
    if (p.null) return std::optional<CapnpList>{};
    if ((p.word & 3) == 0) return fail("a struct where a list is expected");
    const auto code = static_cast<std::uint8_t>((p.word >> 32) & 7);
    // What this counts depends on the code: elements for codes 0 to 6, words after the tag for
    // code 7.
    const std::uint64_t n = p.word >> 35;
    const std::uint64_t length = message.segments[p.segment].size();
    if (code != 7) {
        const std::uint64_t bits = n * bits_per_element(code);
        // Only the bytes in use must fit: ten bits need two bytes.
        if (p.position + (bits + 7) / 8 > length) return fail("a list runs past the end of its segment");
        // Charges at least one word per element, not just the space taken. A list of 64 bits costs
        // 64 and a list of zero-width elements costs its count, so a tiny message cannot claim a
        // huge list cheaply.
        const std::uint64_t words = std::max<std::uint64_t>({(bits + 63) / 64, n, 1});
        if (auto charged = capnp_charge(message, words); !charged) return fail(charged.error());
        return std::optional<CapnpList>{
            CapnpList{&message, p.segment, p.position, static_cast<std::uint32_t>(n), depth, 0, 0, code}};
    }
    if (p.position + 8 > length) return fail("a list's tag is past the end of its segment");
    const std::uint64_t tag = load_word(message.segments[p.segment], p.position);
    if ((tag & 3) != 0) return fail("a composite list's tag is not a struct's");
    // In the tag, the place of a struct pointer's offset holds the element count.
    const std::uint64_t k = (tag >> 2) & 0x3FFFFFFFu;
    const auto dw = static_cast<std::uint16_t>(tag >> 32);
    const auto pw = static_cast<std::uint16_t>(tag >> 48);
    // The elements may use fewer words than the list gives, but not more. The product stays below
    // 2^47, so it cannot overflow.
    if (k * (std::uint64_t{dw} + pw) > n) return fail("a composite list's elements do not fit the words it gives");
    if (p.position + 8 + 8 * n > length) return fail("a list runs past the end of its segment");
    // Elements without any words let k be large while n is 0, so the larger of the two is charged.
    // This also bounds the vector that capnp_read_struct_list reserves.
    if (auto charged = capnp_charge(message, std::max(n, k)); !charged) return fail(charged.error());
    // The view starts after the tag, so element 0 is at its start.
    return std::optional<CapnpList>{
        CapnpList{&message, p.segment, p.position + 8, static_cast<std::uint32_t>(k), depth, dw, pw, 7}};
}

bool capnp_bool_field(const CapnpStruct& s, std::uint32_t bit) {
    if (bit + 1 > 64u * s.data_words) return false;
    // Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1.
    return (s.message->segments[s.segment][s.data_start + bit / 8] >> (bit % 8)) & 1;
}

namespace {
std::uint64_t little_field(const CapnpStruct& s, std::uint32_t byte, std::uint32_t width) {
    // A field partly past the data section reads 0 as a whole: four bytes at byte 6 of a one-word
    // section need 10 of 8 bytes. The sum is taken in 64 bits so that a large offset cannot wrap.
    if (std::uint64_t{byte} + width > 8u * s.data_words) return 0;
    const auto bytes = s.message->segments[s.segment];
    std::uint64_t value = 0;
    for (std::uint32_t i = width; i-- > 0;) value = (value << 8) | bytes[s.data_start + byte + i];
    return value;
}
}  // namespace

std::uint8_t capnp_u8_field(const CapnpStruct& s, std::uint32_t byte) {
    return static_cast<std::uint8_t>(little_field(s, byte, 1));
}
std::uint16_t capnp_u16_field(const CapnpStruct& s, std::uint32_t byte) {
    return static_cast<std::uint16_t>(little_field(s, byte, 2));
}
std::uint32_t capnp_u32_field(const CapnpStruct& s, std::uint32_t byte) {
    return static_cast<std::uint32_t>(little_field(s, byte, 4));
}
std::uint64_t capnp_u64_field(const CapnpStruct& s, std::uint32_t byte) { return little_field(s, byte, 8); }
// Reinterprets the bits without converting the number, so a field beyond the data reads as 0.0.
float capnp_f32_field(const CapnpStruct& s, std::uint32_t byte) {
    return std::bit_cast<float>(capnp_u32_field(s, byte));
}
double capnp_f64_field(const CapnpStruct& s, std::uint32_t byte) {
    return std::bit_cast<double>(capnp_u64_field(s, byte));
}

Result<std::optional<CapnpStruct>> capnp_struct_field(const CapnpStruct& s, std::uint16_t i) {
    if (i >= s.pointer_count) return std::optional<CapnpStruct>{};
    // Each call resolves and charges again; keep the returned view if the field is needed more
    // than once.
    return capnp_read_struct(*s.message, s.segment, s.pointers_start + 8u * i, s.depth + 1);
}

Result<std::optional<CapnpList>> capnp_list_field(const CapnpStruct& s, std::uint16_t i) {
    if (i >= s.pointer_count) return std::optional<CapnpList>{};
    return capnp_read_list(*s.message, s.segment, s.pointers_start + 8u * i, s.depth + 1);
}

// Charges nothing, as the list's words were paid for when it was read. The element keeps the
// list's depth, so its own pointers count as one level below the list.
Result<CapnpStruct> capnp_struct_list_element(const CapnpList& list, std::uint32_t j) {
    if (j >= list.count) {
        return fail("element " + std::to_string(j) + " of a list of " + std::to_string(list.count));
    }
    if (list.element_size != 7) return fail("a list of values where a list of structs is expected");
    // With two data words and one pointer the stride is 24 bytes, so element 2 begins 48 bytes
    // after the start and its pointers 64 bytes after it.
    const std::uint64_t stride = 8 * (std::uint64_t{list.struct_data_words} + list.struct_pointer_count);
    const std::uint64_t data = list.start + stride * j;
    return CapnpStruct{list.message,          list.segment, data, data + 8u * list.struct_data_words, list.depth,
                       list.struct_data_words, list.struct_pointer_count};
}

// Returns views, not copies of the data; fields inside the elements are resolved and charged only
// when they are read.
Result<std::vector<CapnpStruct>> capnp_read_struct_list(const CapnpStruct& s, std::uint16_t i) {
    auto list = capnp_list_field(s, i);
    if (!list) return fail(list.error());
    std::vector<CapnpStruct> elements;
    if (!*list) return elements;
    elements.reserve((*list)->count);
    for (std::uint32_t j = 0; j < (*list)->count; ++j) {
        auto element = capnp_struct_list_element(**list, j);
        if (!element) return fail(element.error());
        elements.push_back(*element);
    }
    return elements;
}

Result<std::vector<bool>> capnp_read_bits(const CapnpList& list) {
    if (auto checked = expect_size(list, 1); !checked) return fail(checked.error());
    const auto bytes = segment_of(list);
    std::vector<bool> values(list.count);
    for (std::uint32_t j = 0; j < list.count; ++j) values[j] = (bytes[list.start + j / 8] >> (j % 8)) & 1;
    return values;
}

Result<std::vector<std::uint8_t>> capnp_read_bytes(const CapnpList& list) {
    return read_values<std::uint8_t>(list, 2);
}
Result<std::vector<std::uint16_t>> capnp_read_u16_list(const CapnpList& list) {
    return read_values<std::uint16_t>(list, 3);
}
Result<std::vector<std::uint32_t>> capnp_read_u32_list(const CapnpList& list) {
    return read_values<std::uint32_t>(list, 4);
}
Result<std::vector<std::uint64_t>> capnp_read_u64_list(const CapnpList& list) {
    return read_values<std::uint64_t>(list, 5);
}

Status capnp_check_pointer_list(const CapnpList& list) { return expect_size(list, 6); }

Result<std::string> capnp_read_text(const CapnpList& list) {
    if (auto checked = expect_size(list, 2); !checked) return fail(checked.error());
    // Returning here also keeps the count minus one below from wrapping.
    if (list.count == 0) return std::string{};
    const auto bytes = segment_of(list);
    if (bytes[list.start + list.count - 1] != 0) return fail("text that does not end in a NUL");
    // The explicit length leaves out the final NUL and does not stop at an earlier one.
    std::string text(reinterpret_cast<const char*>(bytes.data() + list.start), list.count - 1);
    if (!utf8_valid(text)) return fail("text that is not UTF-8");
    return text;
}

// A caller cannot tell an absent text from an empty one, as both give an empty string.
Result<std::string> capnp_text_field(const CapnpStruct& s, std::uint16_t i) {
    auto list = capnp_list_field(s, i);
    if (!list) return fail(list.error());
    if (!*list) return std::string{};
    return capnp_read_text(**list);
}

Result<std::string> capnp_text_list_next(const CapnpList& list, std::uint32_t& index) {
    if (auto checked = capnp_check_pointer_list(list); !checked) return fail(checked.error());
    if (index >= list.count) {
        return fail("element " + std::to_string(index) + " of a list of " + std::to_string(list.count));
    }
    // The count of a pointer list comes from a 29-bit field, so this 32-bit product does not
    // overflow.
    const std::uint64_t at = list.start + 8u * index;
    // Advanced before the element is read, so a text that fails is skipped by the next call. An
    // index past the end or a wrong element size leaves it unchanged.
    ++index;
    auto element = capnp_read_list(*list.message, list.segment, at, list.depth + 1);
    if (!element) return fail(element.error());
    if (!*element) return std::string{};
    return capnp_read_text(**element);
}

}  // namespace vop::capnp
