// The pass in both precisions: one template over the entry type, entries widened to double for
// every operation and rounded to the entry type when stored.
#include "sim/cutrank/pass.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "core/splitmix.hpp"
#include "sim/cutrank/chunk_sum.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

Complex pass_mul(Complex a, Complex b) { return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex pass_add(Complex a, Complex b) { return Complex{a.re + b.re, a.im + b.im}; }
Complex conj(Complex a) { return Complex{a.re, -a.im}; }
Complex neg_if(Complex a, bool negative) { return negative ? Complex{-a.re, -a.im} : a; }
double norm(Complex a) { return a.re * a.re + a.im * a.im; }

// Index i with a zero bit inserted at `bit`.
Word insert_zero(Word i, unsigned bit) {
    const Word low = (Word{1} << bit) - 1;
    return ((i & ~low) << 1) | (i & low);
}

// v must be nonzero.
unsigned top_bit(Word v) { return 63 - static_cast<unsigned>(std::countl_zero(v)); }

// Entries are left uninitialized except entry 0, the amplitude 1 of an empty left part. A step
// must write an entry before another reads it, and the capacity has to cover the widest cut.
template <class T>
class CutTable {
public:
    explicit CutTable(std::uint64_t capacity)
        : re_(std::make_unique_for_overwrite<T[]>(capacity)), im_(std::make_unique_for_overwrite<T[]>(capacity)) {
        re_[0] = 1;
        im_[0] = 0;
    }

    void fill(std::uint64_t entries, Complex v) {
        for (std::uint64_t i = 0; i < entries; ++i) set(i, v);
    }

    Complex get(Word i) const { return Complex{static_cast<double>(re_[i]), static_cast<double>(im_[i])}; }
    void set(Word i, Complex v) {
        re_[i] = static_cast<T>(v.re);
        im_[i] = static_cast<T>(v.im);
    }

    // Live entries, 2 to the number of basis members. Index bit k says whether member k is in the
    // XOR of the left rows whose qubits have graph-state bit 1.
    std::uint64_t len = 1;

private:
    std::unique_ptr<T[]> re_;
    std::unique_ptr<T[]> im_;
};

// s(i) = (-1)^popcount(t & i), as "negative".
bool odd(Word t, Word i) { return (std::popcount(t & i) & 1) != 0; }

template <class T>
class Stepper {
public:
    Stepper(CutTable<T>& table, std::uint64_t& random) : t_(table), random_(random) {}

    // Brings one qubit across the cut and answers its output bit, the given one or a drawn one.
    // Its graph-state bit 0 keeps an index and uses m[x * 2]; bit 1 uses m[x * 2 + 1], takes the
    // sign from column_bits and adds the qubit's row to the index. The four cases differ in
    // whether a member disappears and whether that row needs a new one.
    Result<std::uint8_t> step(const CutStep& r, const Matrix2& m, std::optional<std::uint8_t> given) {
        // The swap comes first because the record's masks are numbered in the order after it.
        if (r.swapped) {
            if (auto ran = exchange(r.swap_index, r.last_index); !ran) return std::move(ran).take_error();
        }
        const Word t = r.column_bits;
        const Word w = r.row_combination;
        const std::uint64_t len = t_.len;
        const std::uint64_t h = len / 2;
        std::uint8_t x = given.value_or(0);
        if (r.dropped && r.row_dependent) {
            // The bit-0 branch ends in the lower half and the bit-1 branch in the upper half. Both
            // stay unscaled here, since the draw needs their plain norms and overlap.
            auto sums = fold(r.dropped_combination, t, Complex{1, 0}, Complex{1, 0});
            if (!sums) return std::move(sums).take_error();
            if (!given) {
                auto cross = run(h, [&](Word a, ChunkSums& s) {
                    // The bit-1 branch moves by w when its row is added, so its entry at a ^ w
                    // meets the bit-0 entry at a.
                    const Complex p = pass_mul(t_.get(a), conj(t_.get((a ^ w) | h)));
                    s[0] += p.re;
                    s[1] += p.im;
                });
                if (!cross) return std::move(cross).take_error();
                const Complex xs{(*cross)[0], (*cross)[1]};
                x = draw(m, (*sums)[0], (*sums)[1], xs);
            }
            const Complex u0 = m[x * 2 + 0];
            const Complex u1 = m[x * 2 + 1];
            // Writes go to the lower half at a alone, and that entry is read by no other item, so
            // the update works in place.
            auto ran = run(h, [&](Word a, ChunkSums&) { t_.set(a, pass_add(pass_mul(u0, t_.get(a)), pass_mul(u1, t_.get((a ^ w) | h)))); });
            if (!ran) return std::move(ran).take_error();
            // One member left and none came, so the upper half is no longer live.
            t_.len = h;
        } else if (r.dropped) {
            // The new member takes the index bit the dropped one freed: fold's upper half already
            // is the bit-1 branch with the new row, and the length stays.
            if (given) {
                auto sums = fold(r.dropped_combination, t, m[x * 2 + 0], m[x * 2 + 1]);
                if (!sums) return std::move(sums).take_error();
            } else {
                auto sums = fold(r.dropped_combination, t, Complex{1, 0}, Complex{1, 0});
                if (!sums) return std::move(sums).take_error();
                // The overlap is zero because the two branches differ in the new index bit.
                x = draw(m, (*sums)[0], (*sums)[1], Complex{0, 0});
                const Complex u0 = m[x * 2 + 0];
                const Complex u1 = m[x * 2 + 1];
                auto ran = run(h, [&](Word a, ChunkSums&) {
                    t_.set(a, pass_mul(u0, t_.get(a)));
                    t_.set(a | h, pass_mul(u1, t_.get(a | h)));
                });
                if (!ran) return std::move(ran).take_error();
            }
        } else if (r.row_dependent) {
            if (!given) {
                auto sums = run(len, [&](Word a, ChunkSums& s) {
                    const Complex v = t_.get(a);
                    s[0] += norm(v);
                    // The sign belongs to the source index a ^ w, where the bit-1 branch was
                    // before its row was added.
                    const Complex p = neg_if(pass_mul(v, conj(t_.get(a ^ w))), odd(t, a ^ w));
                    s[1] += p.re;
                    s[2] += p.im;
                });
                if (!sums) return std::move(sums).take_error();
                // Shifting and changing signs keep the norm, so one sum serves both branches.
                x = draw(m, (*sums)[0], (*sums)[0], Complex{(*sums)[1], (*sums)[2]});
            }
            const Complex u0 = m[x * 2 + 0];
            const Complex u1 = m[x * 2 + 1];
            if (w != 0) {
                // Fixing the top bit of w to 0 in c lists each pair {c, c ^ w} once. For len = 4
                // and w = 3 the pairs are {0, 3} and {1, 2}. Both values are read before either is
                // overwritten.
                const unsigned hb = top_bit(w);
                auto ran = run(len / 2, [&](Word i, ChunkSums&) {
                    const Word c = insert_zero(i, hb);
                    const Word cw = c ^ w;
                    const Complex a = t_.get(c);
                    const Complex b = t_.get(cw);
                    t_.set(c, pass_add(pass_mul(u0, a), neg_if(pass_mul(u1, b), odd(t, cw))));
                    t_.set(cw, pass_add(pass_mul(u0, b), neg_if(pass_mul(u1, a), odd(t, c))));
                });
                if (!ran) return std::move(ran).take_error();
            } else {
                // The row adds nothing to the index, so both branches land on the same entry and
                // only the sign of u1 varies.
                const Complex plus = pass_add(u0, u1);
                const Complex minus{u0.re - u1.re, u0.im - u1.im};
                auto ran = run(len, [&](Word a, ChunkSums&) { t_.set(a, pass_mul(odd(t, a) ? minus : plus, t_.get(a))); });
                if (!ran) return std::move(ran).take_error();
            }
        } else {
            if (!given) {
                auto sums = run(len, [&](Word a, ChunkSums& s) { s[0] += norm(t_.get(a)); });
                if (!sums) return std::move(sums).take_error();
                x = draw(m, (*sums)[0], (*sums)[0], Complex{0, 0});
            }
            const Complex u0 = m[x * 2 + 0];
            const Complex u1 = m[x * 2 + 1];
            // The new member becomes the top index bit: the bit-1 branch fills the upper half,
            // which held no live entries until now.
            auto ran = run(len, [&](Word a, ChunkSums&) {
                const Complex v = t_.get(a);
                t_.set(a | len, neg_if(pass_mul(u1, v), odd(t, a)));
                t_.set(a, pass_mul(u0, v));
            });
            if (!ran) return std::move(ran).take_error();
            t_.len = 2 * len;
        }
        return x;
    }

private:
    template <class F>
    Result<ChunkSums> run(std::uint64_t items, const F& body) {
        // Bodies run over index ranges and add to sums of their own range. Items that write must
        // therefore touch separate entries.
        return cut_chunk_sum(items, [&](std::uint64_t start, std::uint64_t end) {
            ChunkSums s{0.0, 0.0, 0.0, 0.0};
            for (std::uint64_t i = start; i < end; ++i) body(i, s);
            return s;
        });
    }

    // Swaps index bits a and b by exchanging the entries where they differ. For len = 8 and bits 1
    // and 2 these are 2 with 4 and 3 with 5. Zeros go in at the lower bit first, so the higher
    // position is right when its turn comes.
    Status exchange(std::uint64_t a, std::uint64_t b) {
        const unsigned lo = static_cast<unsigned>(std::min(a, b));
        const unsigned hi = static_cast<unsigned>(std::max(a, b));
        auto ran = run(t_.len / 4, [&](Word i, ChunkSums&) {
            const Word base = insert_zero(insert_zero(i, lo), hi);
            const Word p = base | (Word{1} << lo);
            const Word q = base | (Word{1} << hi);
            const Complex v = t_.get(p);
            t_.set(p, t_.get(q));
            t_.set(q, v);
        });
        if (!ran) return std::move(ran).take_error();
        return {};
    }

    // Removes the top index bit, splitting each index by the crossing qubit's graph-state bit.
    Result<ChunkSums> fold(Word g, Word t, Complex c0, Complex c1) {
        // Bit `last` stands for the dropped member, which equals the XOR of the members in g, so
        // index z | h means the same as z ^ g. Entries meeting there are added, once plainly for
        // graph-state bit 0 and once with the signs of their old indices for bit 1. The sums
        // returned are the two branches' norms before c0 and c1 apply.
        const std::uint64_t h = t_.len / 2;
        // The dropped member became zero, so z and z | h stand for the same row combination.
        if (g == 0) {
            return run(h, [&](Word z, ChunkSums& s) {
                const Complex a = t_.get(z);
                const Complex b = t_.get(z | h);
                const Complex s0 = pass_add(a, b);
                const Complex s1 = pass_add(neg_if(a, odd(t, z)), neg_if(b, odd(t, z | h)));
                s[0] += norm(s0);
                s[1] += norm(s1);
                t_.set(z, pass_mul(c0, s0));
                t_.set(z | h, pass_mul(c1, s1));
            });
        }
        // g holds only bits below h, so a nonzero g implies h of at least 2. Results at z and z ^
        // g need each other's upper entries, hence four entries per item, all read before writing.
        // For h = 4 and g = 3 the items are 0, 3, 4, 7 and 1, 2, 5, 6.
        const unsigned gb = top_bit(g);
        return run(h / 2, [&](Word i, ChunkSums& s) {
            const Word z = insert_zero(i, gb);
            const Word zg = z ^ g;
            const Complex a = t_.get(z);
            const Complex ah = t_.get(z | h);
            const Complex b = t_.get(zg);
            const Complex bh = t_.get(zg | h);
            const Complex s0z = pass_add(a, bh);
            const Complex s1z = pass_add(neg_if(a, odd(t, z)), neg_if(bh, odd(t, zg | h)));
            const Complex s0g = pass_add(b, ah);
            const Complex s1g = pass_add(neg_if(b, odd(t, zg)), neg_if(ah, odd(t, z | h)));
            s[0] += norm(s0z);
            s[0] += norm(s0g);
            s[1] += norm(s1z);
            s[1] += norm(s1g);
            t_.set(z, pass_mul(c0, s0z));
            t_.set(z | h, pass_mul(c1, s1z));
            t_.set(zg, pass_mul(c0, s0g));
            t_.set(zg | h, pass_mul(c1, s1g));
        });
    }

    // P_b = |u_b0|^2 e + |u_b1|^2 d + 2 Re(u_b0 conj(u_b1) x); 1 when P0 <= (P0 + P1) u.
    std::uint8_t draw(const Matrix2& m, double e, double d, Complex x) {
        double p[2];
        for (int b = 0; b < 2; ++b) {
            const Complex u0 = m[b * 2 + 0];
            const Complex u1 = m[b * 2 + 1];
            p[b] = norm(u0) * e + norm(u1) * d + 2.0 * pass_mul(pass_mul(u0, conj(u1)), x).re;
        }
        // Cancellation in the cross term can leave a tiny negative value where the true one is
        // zero.
        const double p0 = std::max(p[0], 0.0);
        const double p1 = std::max(p[1], 0.0);
        const double u = (static_cast<double>(splitmix64_next(random_) >> 11) + 0.5) * 0x1p-53;
        // Scaling u by the total means the table need not be normalized. With p0 = 0.3 and p1 =
        // 0.1, u = 0.5 gives 0 and u = 0.9 gives 1.
        return p0 <= (p0 + p1) * u ? 1 : 0;
    }

    CutTable<T>& t_;
    std::uint64_t& random_;
};

template <class T>
Result<CutPass> pass(const CutOrder& cut, std::optional<std::span<const std::uint8_t>> bits, std::uint64_t& random,
                     std::uint64_t most) {
    const std::uint64_t b = widest_cut(cut);
    // Tested before the records, because an order wider than 64 has none and should be reported as
    // too wide. It also bounds the shifts by b below.
    if (b > most) return fail(fmt_cutrank_error(cutrank_cut_too_wide(b, most)));
    if (cut.bases.size() != cut.qubits || cut.factors.size() < cut.qubits) {
        return fail("internal: the cut order lacks its step records or factors");
    }
    CutPass out;
    out.bits.assign(cut.qubits, 0);
    // Two values per entry: for double and b = 20 that is 16 << 20 = 16777216 bytes.
    const std::string table_text = "a cut-rank table of 2^" + std::to_string(b) + " entries (" +
                                   std::to_string(2 * sizeof(T) << b) + " bytes)";
    // Built in its own try block so that a failed table allocation gets a different message from
    // one inside the steps.
    std::optional<CutTable<T>> made;
    try {
        made.emplace(std::uint64_t{1} << b);
    } catch (const std::bad_alloc&) {
        return fail(table_text + " does not fit in this machine's memory");
    }
    CutTable<T>& table = *made;
    try {
        Stepper<T> stepper(table, random);
        for (const CutStep& r : cut.bases) {
            // Bits and factors are indexed by qubit, while the records follow the cut order.
            const std::size_t q = r.qubit;
            std::optional<std::uint8_t> given;
            if (bits) given = static_cast<std::uint8_t>((*bits)[q] & 1);
            auto x = stepper.step(r, cut.factors[q], given);
            if (!x) return std::move(x).take_error();
            out.bits[q] = *x;
        }
        // With every qubit crossed the right part is empty and no basis member is left, so entry 0
        // holds the whole sum. For zero qubits it is the initial 1.
        out.amplitude = table.get(0);
    } catch (const std::bad_alloc&) {
        // The table was had: what is missing is the little the steps work in beside it.
        return fail("the cut-rank pass found no memory to work in beside its " + table_text.substr(2) +
                    "; free some of this machine's memory");
    }
    return out;
}

}  // namespace

struct CutTableProbe::Impl {
    virtual ~Impl() = default;
    virtual void fill(unsigned bits, Complex value) = 0;
    virtual void set_length(unsigned bits) = 0;
    virtual Result<std::uint8_t> step(const CutStep& r, const Matrix2& m, std::optional<std::uint8_t> given,
                                      std::uint64_t& random) = 0;
};

namespace {

// Holds one table across calls, so a sequence of steps can be run by hand. Bit counts passed in
// must not exceed the capacity given at construction.
template <class T>
struct ProbeOf final : CutTableProbe::Impl {
    explicit ProbeOf(unsigned bits) : table(std::uint64_t{1} << bits) {}
    void fill(unsigned bits, Complex value) override {
        table.len = std::uint64_t{1} << bits;
        table.fill(table.len, value);
    }
    // Entries keep their contents, so those brought into use must have been written earlier.
    void set_length(unsigned bits) override { table.len = std::uint64_t{1} << bits; }
    Result<std::uint8_t> step(const CutStep& r, const Matrix2& m, std::optional<std::uint8_t> given,
                              std::uint64_t& random) override {
        // A stepper holds only references; building one per call loses no state.
        Stepper<T> stepper(table, random);
        return stepper.step(r, m, given);
    }
    CutTable<T> table;
};

}  // namespace

CutTableProbe::CutTableProbe(unsigned capacity_bits, bool single)
    : impl_(single ? std::unique_ptr<Impl>(std::make_unique<ProbeOf<float>>(capacity_bits))
                   : std::unique_ptr<Impl>(std::make_unique<ProbeOf<double>>(capacity_bits))) {}
// Defined here, where Impl is a complete type.
CutTableProbe::~CutTableProbe() = default;
void CutTableProbe::fill(unsigned bits, Complex value) { impl_->fill(bits, value); }
void CutTableProbe::set_length(unsigned bits) { impl_->set_length(bits); }
Result<std::uint8_t> CutTableProbe::step(const CutStep& record, const Matrix2& m, std::optional<std::uint8_t> given,
                                         std::uint64_t& random) {
    return impl_->step(record, m, given, random);
}

// Without `bits` each qubit's bit is drawn, advancing `random` once per qubit; with them `random`
// stays untouched.
Result<CutPass> cutrank_pass_f64(const CutOrder& cut, std::optional<std::span<const std::uint8_t>> bits,
                                 std::uint64_t& random) {
    return pass<double>(cut, bits, random, cutrank_f64_widest);
}

// Only storage is single precision, which halves the table; the arithmetic and the sums stay in
// double.
Result<CutPass> cutrank_pass_f32(const CutOrder& cut, std::optional<std::span<const std::uint8_t>> bits,
                                 std::uint64_t& random) {
    return pass<float>(cut, bits, random, cutrank_f32_widest);
}

Result<Complex> cutrank_amplitude(const CutOrder& cut, std::span<const std::uint8_t> bits, std::uint64_t limit,
                                  bool single) {
    // The pass reads one bit for each qubit without checking the length itself.
    if (bits.size() != cut.qubits) return fail(fmt_cutrank_error(cutrank_bit_string_length()));
    const std::uint64_t widest = widest_cut(cut);
    // The pass applies its own precision's limit as well, so the smaller of the two decides.
    if (widest > limit) return fail(fmt_cutrank_error(cutrank_cut_too_wide(widest, limit)));
    // Every bit is given, so nothing is drawn and the seed has no effect.
    std::uint64_t unused = 0;
    auto done = single ? cutrank_pass_f32(cut, bits, unused) : cutrank_pass_f64(cut, bits, unused);
    if (!done) return std::move(done).take_error();
    return done->amplitude;
}

}  // namespace vop
