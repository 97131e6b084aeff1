// Gate angles reduced exactly modulo 4π. Every standard gate's matrix, and the phase it takes
// under controls, is a function of e^{iθ/2}, so an angle and its reduction give the same gate;
// the reduction brings an angle of any size into the range of portable_sincos. It is computed
// from the double's exact binary value with integer arithmetic only, against 1/(4π) and 4π held
// to 2816 and 512 bits, so the result has the same bits on every computer. A whole multiple of
// an angle (a gate raised to a whole power) is reduced the same way from the exact product, so
// no rounding of the product reaches the gate however large the multiple.
#pragma once

#include <cstdint>
#include <utility>

namespace vop {

// Angles below this in magnitude are returned as they are.
inline constexpr double angle_reduction_floor = 1048576.0;  // 2^20

// x itself when |x| < 2^20; NaN when x is NaN or infinite; otherwise the double nearest to
// x - 4πk, k the whole number nearest x/(4π), so the result lies in [-2π, 2π]. The rounding is
// made from the reduced value's bits with an error below 2^-390 of it, hundreds of bits past the
// closest any double comes to a multiple of π; reduce_gate_angle(-x) is -reduce_gate_angle(x).
double reduce_gate_angle(double x);

// (sin x, cos x) of a gate's angle of any size: portable_sincos of its reduction, so the same
// bits as portable_sincos below 2^20 and (NaN, NaN) only for NaN and the infinities.
std::pair<double, double> gate_angle_sincos(double x);

// A whole number as ±magnitude · 2^shift: every integer of up to 128 bits and every whole double.
struct WholeNumber {
    bool negative = false;  // never for zero
    unsigned __int128 magnitude = 0;
    int shift = 0;  // 0 to 971
};

// A finite whole double; an integer of up to 128 bits.
WholeNumber whole_number_of(double whole);
WholeNumber whole_number_of(__int128 whole);

// k·θ reduced as reduce_gate_angle reduces an angle, from the exact product: the double
// nearest k·θ - 4πn, n the whole number nearest k·θ/(4π), in [-2π, 2π], at any size and below
// 2^20 too; NaN when θ is NaN or infinite.
double reduce_gate_angle_multiple(const WholeNumber& k, double theta);

}  // namespace vop
