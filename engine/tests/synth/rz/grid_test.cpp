/*
 * Checks the search for all a + b√2 that lie in one interval while their conjugate a − b√2 lies in
 * another, with bounds given as integers scaled by 2^320. The solver's lists are turned into sets
 * and compared with an exhaustive search over a window of coefficients. Other tests cover the
 * candidate limit, bounding boxes and images of ellipses, and the choice of the best finished
 * word.
 */
#include "synth/rz/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "core/splitmix.hpp"

namespace vop::synth {
namespace {

const BigInt grid_one = fixed_from_u64(1);
// Scales a whole number to fixed point; the shift of 320 must match the scale of fixed_from_u64.
BigInt fx(std::int64_t v) { return shl(BigInt::from_i64(v), 320); }
ZRoot2 grid_r2(std::int64_t a, std::int64_t b) { return {BigInt::from_i64(a), BigInt::from_i64(b)}; }

// A refusal is recorded as a failure and becomes an empty list, so callers can go on comparing.
// Tests that expect a refusal call grid_problem_1d directly.
std::vector<ZRoot2> solve(const BigInt& x0, const BigInt& x1, const BigInt& y0, const BigInt& y1, std::uint64_t limit) {
    auto r = grid_problem_1d(x0, x1, y0, y1, limit);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::vector<ZRoot2>{};
}

// Decimal strings serve as ordered keys and match those built by the exhaustive search. Duplicates
// collapse, so a test for repeats must also compare sizes.
std::set<std::pair<std::string, std::string>> as_set(const std::vector<ZRoot2>& list) {
    std::set<std::pair<std::string, std::string>> out;
    for (const ZRoot2& z : list) out.insert({to_decimal(z.a), to_decimal(z.b)});
    return out;
}

// Every a + b√2 with both coordinates inside the box, by brute force over a window.
std::set<std::pair<std::string, std::string>> brute(const BigInt& x0, const BigInt& x1, const BigInt& y0,
                                                    const BigInt& y1, std::int64_t reach) {
    std::set<std::pair<std::string, std::string>> out;
    // The bounds are widened by 1e-6, so rounding in the doubles cannot drop a point on the edge
    // before the exact test sees it.
    const double fx0 = to_f64(x0) * 0x1p-320 - 1e-6, fx1 = to_f64(x1) * 0x1p-320 + 1e-6;
    const double fy0 = to_f64(y0) * 0x1p-320 - 1e-6, fy1 = to_f64(y1) * 0x1p-320 + 1e-6;
    // The window must hold every solution. With x and y in the two intervals, a = (x + y)/2 and b
    // = (x − y)/(2√2); for intervals of ±100 that keeps |a| within 100 and |b| within 71.
    for (std::int64_t b = -reach; b <= reach; ++b) {
        for (std::int64_t a = -reach; a <= reach; ++a) {
            // Doubles pass over the points far outside; the exact test decides the rest.
            const double da = static_cast<double>(a), db = static_cast<double>(b) * std::sqrt(2.0);
            if (da + db < fx0 || da + db > fx1 || da - db < fy0 || da - db > fy1) continue;
            const BigInt alpha = zroot2_to_fixed(grid_r2(a, b));
            const BigInt bullet = zroot2_to_fixed(grid_r2(a, -b));
            // Both ends of both intervals count as inside.
            if (cmp(alpha, x0) >= 0 && cmp(alpha, x1) <= 0 && cmp(bullet, y0) >= 0 && cmp(bullet, y1) <= 0) {
                out.insert({std::to_string(a), std::to_string(b)});
            }
        }
    }
    return out;
}

TEST(GridProblem, SmallExamples) {
    // Intervals of a single point are valid and find 0 here and 1 in the next line.
    EXPECT_EQ(solve(BigInt{}, BigInt{}, BigInt{}, BigInt{}, 10), std::vector<ZRoot2>{grid_r2(0, 0)});
    EXPECT_EQ(solve(grid_one, grid_one, grid_one, grid_one, 10), std::vector<ZRoot2>{grid_r2(1, 0)});
    // The ends are reversed in the first interval, then in the second. Such a problem is empty,
    // not an error, even with a limit of 0.
    EXPECT_TRUE(solve(grid_one, BigInt{}, BigInt{}, grid_one, 0).empty());
    EXPECT_TRUE(solve(BigInt{}, grid_one, grid_one, BigInt{}, 0).empty());
    // The limit is inclusive: three candidates pass with 3 and are refused with 2. The list is
    // expected in the order −1, 0, 1.
    EXPECT_EQ(solve(fx(-1), grid_one, fx(-1), grid_one, 3), (std::vector<ZRoot2>{grid_r2(-1, 0), grid_r2(0, 0), grid_r2(1, 0)}));
    auto refused = grid_problem_1d(fx(-1), grid_one, fx(-1), grid_one, 2);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a one-dimensional grid problem with 3 candidates, more than 2");
}

TEST(GridProblem, AWideProblemEveryElementOnce) {
    // The limit counts candidates examined, not solutions: 33801 candidates yield 14145 elements.
    // That count fits the area 200·200 divided by the lattice cell 2√2, about 14142.
    const auto list = solve(fx(-100), fx(100), fx(-100), fx(100), 33801);
    EXPECT_EQ(list.size(), 14145u);
    const auto set = as_set(list);
    // A set as large as the list proves that no element was returned twice.
    EXPECT_EQ(set.size(), 14145u);
    EXPECT_EQ(set, brute(fx(-100), fx(100), fx(-100), fx(100), 100));
    auto refused = grid_problem_1d(fx(-100), fx(100), fx(-100), fx(100), 33800);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a one-dimensional grid problem with 33801 candidates, more than 33800");
}

TEST(GridProblem, AgreesWithBruteForceOnSmallBoxes) {
    std::uint64_t state = 3;
    auto coordinate = [&](double span) {
        // Shifting by 11 keeps 53 bits, so u lies in [0, 1) and the result in [−span/2, span/2).
        const double u = static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53;
        return (u - 0.5) * span;
    };
    for (int round = 0; round < 300; ++round) {
        const double cx = coordinate(30), cy = coordinate(30);
        // The widths lie between 0 and 8. With centres within 15 of zero, the intervals stay
        // within ±19 and a reach of 30 covers every solution.
        const double wx = coordinate(8) + 4, wy = coordinate(8) + 4;
        const BigInt x0 = fixed_from_f64(cx - wx / 2), x1 = fixed_from_f64(cx + wx / 2);
        const BigInt y0 = fixed_from_f64(cy - wy / 2), y1 = fixed_from_f64(cy + wy / 2);
        EXPECT_EQ(as_set(solve(x0, x1, y0, y1, 1000)), brute(x0, x1, y0, y1, 30)) << round;
    }
    // Narrow and very narrow windows, where the scale search does its work.
    for (int round = 0; round < 100; ++round) {
        const double cx = coordinate(30), cy = coordinate(30);
        // Widths run from 1 down to 2^-19. Against a conjugate interval 400 wide that means about
        // 141 solutions at the top and mostly none at the bottom.
        const double wx = std::ldexp(1.0, -static_cast<int>(splitmix64_next(state) % 20));
        const BigInt x0 = fixed_from_f64(cx), x1 = fixed_from_f64(cx + wx);
        const BigInt y0 = fixed_from_f64(cy - 200), y1 = fixed_from_f64(cy + 200);
        // The conjugate reaches about ±215 and the element itself about ±16, so |a| stays below
        // 116, inside the reach of 160.
        EXPECT_EQ(as_set(solve(x0, x1, y0, y1, 100000)), brute(x0, x1, y0, y1, 160)) << round;
    }
}

TEST(Ellipses, BoundsAndImages) {
    const FixedEllipse disk{BigInt{}, BigInt{}, grid_one, BigInt{}, grid_one};
    const auto box = ellipse_bounds(disk);
    // The box is padded outward by 2^64 units, which is 2^-256 in real terms. Its entries are low
    // x, high x, low y and high y.
    const BigInt edge = add(grid_one, shl(BigInt(1), 64));
    EXPECT_EQ(box[0], neg(edge));
    EXPECT_EQ(box[1], edge);
    EXPECT_EQ(box[2], neg(edge));
    EXPECT_EQ(box[3], edge);
    const FixedEllipse e{fixed_from_f64(0.25), fixed_from_f64(-3.5), fixed_from_f64(4.0), fixed_from_f64(1.0),
                         fixed_from_f64(2.0)};
    const std::array<BigInt, 4> id{grid_one, BigInt{}, BigInt{}, grid_one};
    // With the identity for both matrices, the centre and the shape must come back bit for bit.
    const FixedEllipse same = ellipse_image(e, id, id);
    EXPECT_EQ(same.cx, e.cx);
    EXPECT_EQ(same.cy, e.cy);
    EXPECT_EQ(same.a, e.a);
    EXPECT_EQ(same.b, e.b);
    EXPECT_EQ(same.d, e.d);
    // D = [[4, 1], [1, 2]]: D⁻¹ = [[2, −1], [−1, 4]] / 7, half-widths √(2/7) and √(4/7).
    const auto tilted = ellipse_bounds(e);
    // The half-width is the root of the matching diagonal entry of D⁻¹. The padding of the box is
    // far below this tolerance.
    EXPECT_NEAR(to_f64(sub(tilted[1], e.cx)) * 0x1p-320, std::sqrt(2.0 / 7.0), 1e-15);
    EXPECT_NEAR(to_f64(sub(tilted[3], e.cy)) * 0x1p-320, std::sqrt(4.0 / 7.0), 1e-15);
}

TEST(BestWord, FewestTThenSmallestDistanceThenEarliest) {
    using G = qasm::GateKind;
    // The first word has the smallest distance but loses on its stated count of 3. Of the rest,
    // 0.5 loses to 0.4, and H beats Z only by coming first. The count is read from the field, as
    // {T} holds a single T.
    std::vector<CompletedWord> list{{{G::T}, 3, 0.2}, {{G::S}, 2, 0.5}, {{G::H}, 2, 0.4}, {{G::Z}, 2, 0.4}};
    auto best = best_word(list);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->word, GateWord{G::H});
    EXPECT_FALSE(best_word({}));
}

}  // namespace
}  // namespace vop::synth
