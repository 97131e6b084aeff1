// The signed integer of unbounded size under all exact arithmetic of gate synthesis: sign and
// magnitude in 32-bit limbs, least significant first, always normalised (no leading zero limb,
// zero never negative), so equal values have equal fields. Every operation is a pure function
// that returns a new value; only the conversion to a double rounds.
//
// Division by zero and the square root of a negative number are broken preconditions: they throw
// std::logic_error ("division by zero", "the square root of a negative number").
#pragma once

#include <compare>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vop::synth {

// The limbs of a magnitude: up to `inline_limbs` in the value itself (a fixed-point product of
// two 320-bit numbers fits), longer ones on the heap.
class LimbVec {
public:
    static constexpr std::uint32_t inline_limbs = 24;

    LimbVec() = default;
    LimbVec(const LimbVec& other) { assign(other); }
    LimbVec(LimbVec&& other) noexcept { take(other); }
    LimbVec& operator=(const LimbVec& other) {
        if (this != &other) assign(other);
        return *this;
    }
    LimbVec& operator=(LimbVec&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~LimbVec() { release(); }

    std::uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint32_t* data() { return heap_ ? heap_ : inline_; }
    const std::uint32_t* data() const { return heap_ ? heap_ : inline_; }
    std::uint32_t& operator[](std::uint32_t i) { return data()[i]; }
    std::uint32_t operator[](std::uint32_t i) const { return data()[i]; }
    std::uint32_t back() const { return data()[size_ - 1]; }

    // New limbs are zero.
    void resize(std::uint32_t n) {
        if (n > capacity()) grow(n);
        if (n > size_) std::memset(data() + size_, 0, sizeof(std::uint32_t) * (n - size_));
        size_ = n;
    }
    void push_back(std::uint32_t limb) {
        if (size_ == capacity()) grow(size_ + 1);
        data()[size_++] = limb;
    }
    void clear() { size_ = 0; }
    // Drops zero limbs from the top.
    void trim() {
        const std::uint32_t* d = data();
        while (size_ > 0 && d[size_ - 1] == 0) --size_;
    }
    void truncate(std::uint32_t n) {
        if (n < size_) size_ = n;
    }

private:
    std::uint32_t capacity() const { return heap_ ? heap_capacity_ : inline_limbs; }
    void grow(std::uint32_t at_least);
    void assign(const LimbVec& other) {
        if (other.size_ > capacity()) grow(other.size_);
        std::memcpy(data(), other.data(), sizeof(std::uint32_t) * other.size_);
        size_ = other.size_;
    }
    void take(LimbVec& other) noexcept {
        size_ = other.size_;
        if (other.heap_) {
            heap_ = other.heap_;
            heap_capacity_ = other.heap_capacity_;
            other.heap_ = nullptr;
            other.heap_capacity_ = 0;
        } else {
            heap_ = nullptr;
            heap_capacity_ = 0;
            std::memcpy(inline_, other.inline_, sizeof(std::uint32_t) * size_);
        }
        other.size_ = 0;
    }
    void release() noexcept {
        if (heap_) {
            delete[] heap_;
            heap_ = nullptr;
            heap_capacity_ = 0;
        }
    }

    std::uint32_t size_ = 0;
    std::uint32_t heap_capacity_ = 0;
    std::uint32_t* heap_ = nullptr;
    std::uint32_t inline_[inline_limbs];
};

struct BigInt {
    LimbVec magnitude;
    bool negative = false;

    BigInt() = default;
    // Small constants, for readability at call sites.
    BigInt(int v);  // NOLINT: implicit on purpose
    static BigInt from_u64(std::uint64_t v);
    static BigInt from_i64(std::int64_t v);
    // The exact integer x, or nothing for a fraction, an infinity or NaN.
    static std::optional<BigInt> from_f64(double x);
    // Decimal digits with an optional leading '-'; nothing for any other text.
    static std::optional<BigInt> from_decimal(std::string_view text);

    bool is_zero() const { return magnitude.empty(); }
    // -1, 0 or +1.
    int sign() const { return magnitude.empty() ? 0 : (negative ? -1 : 1); }
};

// The top 64 bits rounded once to the nearest double (ties to even), then scaled by the power of
// two of the dropped bits: not always the correctly rounded value. 2^1024 or more is infinity.
double to_f64(const BigInt& x);
std::string to_decimal(const BigInt& x);

BigInt add(const BigInt& a, const BigInt& b);
BigInt sub(const BigInt& a, const BigInt& b);
BigInt mul(const BigInt& a, const BigInt& b);
BigInt neg(const BigInt& x);
BigInt abs(const BigInt& x);

// (q, r) with a = q·b + r, q truncated toward zero, r zero or of a's sign.
std::pair<BigInt, BigInt> div_rem(const BigInt& a, const BigInt& b);
// ⌊a / b⌋.
BigInt div_floor(const BigInt& a, const BigInt& b);
// a − b·⌊a / b⌋: zero or of b's sign.
BigInt mod_floor(const BigInt& a, const BigInt& b);
// The integer nearest a / b, halves toward plus infinity: ⌊(2a + b) / (2b)⌋.
BigInt div_round(const BigInt& a, const BigInt& b);

BigInt shl(const BigInt& x, std::uint64_t k);
// ⌊x / 2^k⌋, rounding toward minus infinity.
BigInt shr(const BigInt& x, std::uint64_t k);
// ⌊√x⌋ for x ≥ 0.
BigInt isqrt(const BigInt& x);
// The greatest common divisor of |a| and |b|, never negative.
BigInt gcd(const BigInt& a, const BigInt& b);
// g^|e| reduced by mod_floor to m.
BigInt pow_mod(const BigInt& g, const BigInt& e, const BigInt& m);

std::uint64_t bit_length(const BigInt& x);
inline bool is_odd(const BigInt& x) { return !x.magnitude.empty() && (x.magnitude[0] & 1u) != 0; }
// -1, 0 or +1 as a is below, equal to or above b.
int cmp(const BigInt& a, const BigInt& b);
// x mod 2^k in [0, 2^k) for 1 ≤ k ≤ 32, from the lowest limb.
std::uint32_t low_residue(const BigInt& x, std::uint32_t k);
// The remainder of |x| by a one-limb divisor d > 0.
std::uint32_t magnitude_mod_u32(const BigInt& x, std::uint32_t d);

bool operator==(const BigInt& a, const BigInt& b);
inline std::strong_ordering operator<=>(const BigInt& a, const BigInt& b) {
    const int c = cmp(a, b);
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}
inline BigInt operator+(const BigInt& a, const BigInt& b) { return add(a, b); }
inline BigInt operator-(const BigInt& a, const BigInt& b) { return sub(a, b); }
inline BigInt operator*(const BigInt& a, const BigInt& b) { return mul(a, b); }
inline BigInt operator-(const BigInt& x) { return neg(x); }

}  // namespace vop::synth
