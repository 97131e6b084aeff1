/*
 * Forward scans over source text that find where plain ASCII ends, where a line ends, and about
 * how many tokens to expect. Where SSE2 is available they take whole blocks first and leave the
 * tail to shorter steps, so both builds return the same result. They keep no state between calls
 * and read no byte past the text's end.
 */
#include "qasm/lex_bytes.hpp"

namespace vop::qasm::lex_detail {

// `from` must not exceed the text's size: `n - i` is unsigned and would wrap to a huge count,
// sending the block loops out of bounds.
std::size_t first_high(std::string_view text, std::size_t from) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    for (; n - i >= 64; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(load16(p + i), load16(p + i + 16)),
                                         _mm_or_si128(load16(p + i + 32), load16(p + i + 48)));
        // The block is only known to hold a high byte somewhere; `i` stays at its start and the
        // narrower loops below find the exact byte.
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    for (; n - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

std::size_t first_line_break(std::string_view text, std::size_t from) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i back = _mm_set1_epi8('\r');
    for (; n - i >= 16; i += 16) {
        const __m128i v = load16(p + i);
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, feed), _mm_cmpeq_epi8(v, back))));
        // Bit k stands for byte k, so the lowest set bit is the earliest break: "ab\r\n" at the
        // start of a block gives binary 1100 and returns i + 2.
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
    return i;
}

std::size_t token_estimate(std::string_view text) {
    // Per byte: 1 for a word or digit byte, 2 for a byte that is not white space.
    static constexpr std::array<std::uint8_t, 256> kFlags = [] {
        std::array<std::uint8_t, 256> flags{};
        for (std::size_t c = 0; c < 256; ++c) {
            const std::uint8_t k = kByteClass[c];
            flags[c] = static_cast<std::uint8_t>((k == kWord || k == kDigit || k == kHigh ? 1 : 0) |
                                                 (k != kSpace && k != kFeed && k != kReturn ? 2 : 0));
        }
        return flags;
    }();
    std::size_t count = 0;
    unsigned after_word = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // The same count 16 bytes at a time: a byte counts unless it is white space or a word
    // byte after one. Counts gather in byte lanes, summed before a lane can overflow.
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_cmpeq_epi8(zero, zero);
    __m128i lanes = zero;
    __m128i previous = zero;  // the word bytes of the block before
    unsigned blocks = 0;
    const auto sum_lanes = [&count, &lanes, zero] {
        std::uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), _mm_sad_epu8(lanes, zero));
        count += halves[0] + halves[1];
        lanes = zero;
    };
    for (; text.size() - i >= 16; i += 16) {
        const __m128i v = load16(text.data() + i);
        const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), bytes_in(v, '\t', '\r'));
        const __m128i letter = bytes_in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i mark = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('$')));
        const __m128i high = _mm_cmplt_epi8(v, zero);
        const __m128i word = _mm_or_si128(_mm_or_si128(letter, mark), _mm_or_si128(high, bytes_in(v, '0', '9')));
        // Marks bytes whose predecessor is a word byte; byte 0 takes its answer from byte 15 of
        // the block before, so a word across two blocks counts once.
        const __m128i after = _mm_or_si128(_mm_slli_si128(word, 1), _mm_srli_si128(previous, 15));
        // A counted byte holds 0xFF, which is -1, so subtracting it adds one to its lane.
        lanes = _mm_sub_epi8(lanes, _mm_andnot_si128(_mm_or_si128(space, _mm_and_si128(word, after)), ones));
        previous = word;
        // A lane grows by at most one per block, so 255 blocks just fit in a byte.
        if (++blocks == 255) {
            sum_lanes();
            blocks = 0;
        }
    }
    sum_lanes();
    after_word = static_cast<unsigned>(_mm_movemask_epi8(previous)) >> 15;
#endif
    for (; i < text.size(); ++i) {
        const unsigned f = kFlags[static_cast<unsigned char>(text[i])];
        // For "ab +" the bytes add 1, 0, 0 and 1.
        count += (f >> 1) & ~(f & after_word);
        after_word = f & 1;
    }
    return count + 16;
}

}  // namespace vop::qasm::lex_detail
