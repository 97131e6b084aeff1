// fdlibm's exp, sin/cos kernels with Cody-Waite reduction, atan, atan2 and log (in the form
// FreeBSD and musl use, constants under fdlibm's names), and a power built on them. Every line is
// one double operation in the order written; the engine is compiled without contraction into
// fused multiply-add, so the order here is the order of evaluation.
#include "core/portable_math.hpp"
#include "core/portable_log_lanes.hpp"

#include <cstdint>
#include <limits>

namespace vop {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The NaN these functions create (arguments that are NaN pass through where stated).
constexpr double kNaN = bits_double(0x7FF8000000000000);

constexpr std::uint32_t high_word(double x) { return static_cast<std::uint32_t>(double_bits(x) >> 32); }
constexpr double abs_of(double x) { return bits_double(double_bits(x) & 0x7FFFFFFFFFFFFFFF); }
constexpr bool portable_math_sign_bit(double x) { return (double_bits(x) >> 63) != 0; }
constexpr bool is_nan(double x) { return (double_bits(x) & 0x7FFFFFFFFFFFFFFF) > 0x7FF0000000000000; }
constexpr int exponent_field(double x) { return static_cast<int>((double_bits(x) >> 52) & 0x7FF); }
// 2^k for a normal power of two, built from its exponent bits.
constexpr double power_of_two(int k) { return bits_double(static_cast<std::uint64_t>(1023 + k) << 52); }

// ---- exp -------------------------------------------------------------------------------------

constexpr double o_threshold = bits_double(0x40862E42FEFA39EF);  // 709.782712893384
constexpr double u_threshold = bits_double(0xC0874910D52D3051);  // -745.1332191019411
constexpr double half_ln2 = bits_double(0x3FD62E42FEFA39EF);
constexpr double three_halves_ln2 = bits_double(0x3FF0A2B23F3BAB73);
constexpr double exp_tiny = bits_double(0x3E30000000000000);  // 2^-28
constexpr double ln2HI = bits_double(0x3FE62E42FEE00000);
constexpr double ln2LO = bits_double(0x3DEA39EF35793C76);
constexpr double invln2 = bits_double(0x3FF71547652B82FE);
constexpr double halF[2] = {0.5, -0.5};
constexpr double P1 = bits_double(0x3FC555555555553E);
constexpr double P2 = bits_double(0xBF66C16C16BEBD93);
constexpr double P3 = bits_double(0x3F11566AAF25DE2C);
constexpr double P4 = bits_double(0xBEBBBD41C5D26BF1);
constexpr double P5 = bits_double(0x3E66376972BEA4D0);
constexpr double two1023 = bits_double(0x7FE0000000000000);
constexpr double twom1000 = bits_double(0x0170000000000000);

// Truncation toward zero, saturating at the ends of the 32-bit range.
std::int32_t truncate_to_i32(double v) {
    if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// ---- sin and cos -----------------------------------------------------------------------------

constexpr double toint = 6755399441055744.0;  // 1.5 * 2^52
constexpr double invpio2 = bits_double(0x3FE45F306DC9C883);
constexpr double pio2_1 = bits_double(0x3FF921FB54400000);
constexpr double pio2_1t = bits_double(0x3DD0B4611A626331);
constexpr double pio2_2 = bits_double(0x3DD0B4611A600000);
constexpr double pio2_2t = bits_double(0x3BA3198A2E037073);
constexpr double pio2_3 = bits_double(0x3BA3198A2E000000);
constexpr double pio2_3t = bits_double(0x397B839A252049C1);
constexpr double pio4 = bits_double(0x3FE921FB54442D18);
constexpr double sincos_bound = 1048576.0;  // 2^20

constexpr double S1 = bits_double(0xBFC5555555555549);
constexpr double S1_abs = bits_double(0x3FC5555555555549);
constexpr double S2 = bits_double(0x3F8111111110F8A6);
constexpr double S3 = bits_double(0xBF2A01A019C161D5);
constexpr double S4 = bits_double(0x3EC71DE357B1FE7D);
constexpr double S5 = bits_double(0xBE5AE5E68A2B9CEB);
constexpr double S6 = bits_double(0x3DE5D93A5ACFD57C);
constexpr double C1 = bits_double(0x3FA555555555554C);
constexpr double C2 = bits_double(0xBF56C16C16C15177);
constexpr double C3 = bits_double(0x3EFA01A019CB1590);
constexpr double C4 = bits_double(0xBE927E4F809C52AD);
constexpr double C5 = bits_double(0x3E21EE9EBDB4B1C4);
constexpr double C6 = bits_double(0xBDA8FAE9BE8838D4);

double sin_poly(double z, double w) { return (S6 * z + S5) * (z * w) + ((S4 * z + S3) * z + S2); }

// sin x for |x| <= pi/4 without a tail.
double kernel_sin(double x) {
    const double z = x * x;
    const double w = z * z;
    const double r = sin_poly(z, w);
    const double v = x * z;
    return ((r * z + S1) * v) + x;
}

// sin(x + y) for |x| <= pi/4 with the tail y of the reduced argument.
double kernel_sin(double x, double y) {
    const double z = x * x;
    const double w = z * z;
    const double r = sin_poly(z, w);
    const double v = x * z;
    return x - ((v * S1_abs) + (z * (0.5 * y - v * r) - y));
}

double kernel_cos(double x, double y) {
    const double z = x * x;
    const double w = z * z;
    const double r = ((C6 * z + C5) * z + C4) * (w * w) + ((C3 * z + C2) * z + C1) * z;
    const double hz = 0.5 * z;
    const double w1 = 1.0 - hz;
    return ((z * r - x * y) + ((1.0 - w1) - hz)) + w1;
}

// ---- atan and atan2 --------------------------------------------------------------------------

constexpr double atanhi[4] = {
    bits_double(0x3FDDAC670561BB4F),  // atan(0.5)
    bits_double(0x3FE921FB54442D18),  // atan(1.0)
    bits_double(0x3FEF730BD281F69B),  // atan(1.5)
    bits_double(0x3FF921FB54442D18),  // atan(inf)
};
constexpr double atanlo[4] = {
    bits_double(0x3C7A2B7F222F65E2),
    bits_double(0x3C81A62633145C07),
    bits_double(0x3C7007887AF0CBBD),
    bits_double(0x3C91A62633145C07),
};
constexpr double aT[11] = {
    bits_double(0x3FD555555555550D), bits_double(0xBFC999999998EBC4), bits_double(0x3FC24924920083FF),
    bits_double(0xBFBC71C6FE231671), bits_double(0x3FB745CDC54C206E), bits_double(0xBFB3B0F2AF749A6D),
    bits_double(0x3FB10D66A0D03D51), bits_double(0xBFADDE2D52DEFD9A), bits_double(0x3FA97B4B24760DEB),
    bits_double(0xBFA2B4442C6A6C2F), bits_double(0x3F90AD3AE322DA11),
};
constexpr double pi = bits_double(0x400921FB54442D18);
constexpr double pi_lo = bits_double(0x3CA1A62633145C07);
constexpr double pi_o_2 = bits_double(0x3FF921FB54442D18);
constexpr double pi_o_4 = bits_double(0x3FE921FB54442D18);

// ---- log -------------------------------------------------------------------------------------

constexpr double two54 = bits_double(0x4350000000000000);

// log x for a positive finite x other than 1.0 (subnormals included): the one reduction and
// polynomial that the lanes share.
double log_positive(double x) {
    double k0 = -1023.0;
    if (double_bits(x) < 0x0010000000000000) {
        x = x * two54;
        k0 = -1077.0;
    }
    double out;
    log_lanes::log_of_normal<double, std::uint64_t>(x, k0, out);
    return out;
}

}  // namespace

double portable_exp(double x) {
    if (is_nan(x)) return x;
    if (x > o_threshold) return kInf;
    if (x < u_threshold) return 0.0;

    const double a = abs_of(x);
    double hi = 0.0;
    double lo = 0.0;
    double r;
    std::int32_t k;
    if (a > half_ln2) {
        // Whole-double comparisons (fdlibm compares high words only).
        if (a < three_halves_ln2) {
            k = x >= 0.0 ? 1 : -1;
        } else {
            k = truncate_to_i32(invln2 * x + halF[x < 0.0 ? 1 : 0]);
        }
        const double kd = static_cast<double>(k);
        hi = x + kd * (-ln2HI);
        lo = kd * ln2LO;
        r = hi - lo;
    } else {
        if (a < exp_tiny) return x + 1.0;
        k = 0;
        r = x;
    }

    const double t = r * r;
    const double p = ((((P5 * t + P4) * t + P3) * t + P2) * t + P1) * t;
    const double c = r - p;
    if (k == 0) return (r - (c * r) / (c - 2.0)) + 1.0;

    const double y = (hi + ((r * c) / (2.0 - c) - lo)) + 1.0;
    if (k > 1023) return (y * two1023) * power_of_two(k - 1023);
    if (k < -1021) return (y * power_of_two(k + 1000)) * twom1000;
    return y * power_of_two(k);
}

std::pair<double, double> portable_sincos(double x) {
    // Beyond 2^20 the three-part reduction is no longer exact enough; no Payne-Hanek here.
    if (!(abs_of(x) <= sincos_bound)) return {kNaN, kNaN};

    const std::uint32_t ix = high_word(x) & 0x7FFFFFFF;
    if (ix < 0x3FE921FC) {
        if (ix < 0x3E400000) return {x, 1.0};
        return {kernel_sin(x), kernel_cos(x, 0.0)};
    }

    double fn = (x * invpio2 + toint) + (-toint);
    double r = x + (-pio2_1) * fn;
    double w = pio2_1t * fn;
    if (r - w < -pio4) {
        fn = fn - 1.0;
        r = x + (-pio2_1) * fn;
        w = pio2_1t * fn;
    } else if (r - w > pio4) {
        fn = fn + 1.0;
        r = x + (-pio2_1) * fn;
        w = pio2_1t * fn;
    }
    double y0 = r - w;

    // Further passes when cancellation has eaten the bits the first one kept.
    const int ex = static_cast<int>(ix >> 20);
    if (ex - exponent_field(y0) > 16) {
        double t = r;
        w = pio2_2 * fn;
        r = t - w;
        w = pio2_2t * fn - ((t - r) - w);
        y0 = r - w;
        if (ex - exponent_field(y0) > 49) {
            t = r;
            w = pio2_3 * fn;
            r = t - w;
            w = pio2_3t * fn - ((t - r) - w);
            y0 = r - w;
        }
    }
    const double y1 = (r - y0) - w;
    const std::int64_t n = static_cast<std::int64_t>(fn);

    const double s = kernel_sin(y0, y1);
    const double c = kernel_cos(y0, y1);
    switch (n & 3) {
        case 0: return {s, c};
        case 1: return {c, -s};
        case 2: return {-s, -c};
        default: return {-c, s};
    }
}

double portable_atan(double x) {
    const std::uint32_t hx = high_word(x);
    const std::uint32_t ix = hx & 0x7FFFFFFF;
    const bool negative = (hx >> 31) != 0;
    if (ix >= 0x44100000) {  // |x| >= 2^66, infinities and NaN
        if (is_nan(x)) return x;
        return negative ? -pi_o_2 : pi_o_2;
    }

    int id;
    if (ix < 0x3FDC0000) {  // |x| < 0.4375
        if (ix < 0x3E400000) return x;  // |x| < 2^-27
        id = -1;
    } else {
        x = abs_of(x);
        if (ix < 0x3FF30000) {  // |x| < 1.1875
            if (ix < 0x3FE60000) {  // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {  // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000) {  // |x| < 2.4375
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {  // 2.4375 <= |x| < 2^66
            id = 3;
            x = -1.0 / x;
        }
    }

    const double z = x * x;
    const double w = z * z;
    // The odd and even halves of the polynomial in z.
    const double s1 = (((((aT[10] * w + aT[8]) * w + aT[6]) * w + aT[4]) * w + aT[2]) * w + aT[0]) * z;
    const double s2 = ((((aT[9] * w + aT[7]) * w + aT[5]) * w + aT[3]) * w + aT[1]) * w;
    if (id < 0) return x - x * (s1 + s2);
    const double r = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
    return negative ? -r : r;
}

double portable_atan2(double y, double x) {
    if (is_nan(x) || is_nan(y)) return y + x;
    if (x == 1.0) return portable_atan(y);

    const int m = (portable_math_sign_bit(y) ? 1 : 0) + (portable_math_sign_bit(x) ? 2 : 0);
    const std::uint32_t ix = high_word(x) & 0x7FFFFFFF;
    const std::uint32_t iy = high_word(y) & 0x7FFFFFFF;

    if (y == 0.0) {
        switch (m) {
            case 0:
            case 1: return y;
            case 2: return pi;
            default: return -pi;
        }
    }
    if (x == 0.0) return portable_math_sign_bit(y) ? -pi_o_2 : pi_o_2;

    const bool y_infinite = abs_of(y) == kInf;
    if (abs_of(x) == kInf) {
        if (y_infinite) {
            switch (m) {
                case 0: return pi_o_4;
                case 1: return -pi_o_4;
                case 2: return 3.0 * pi_o_4;
                default: return -3.0 * pi_o_4;
            }
        }
        switch (m) {
            case 0: return 0.0;
            case 1: return -0.0;
            case 2: return pi;
            default: return -pi;
        }
    }

    // |y/x| > 2^64.
    if (y_infinite || ix + (64u << 20) < iy) return portable_math_sign_bit(y) ? -pi_o_2 : pi_o_2;

    double z;
    if ((m & 2) != 0 && iy + (64u << 20) < ix) {
        z = 0.0;  // |y/x| < 2^-64 with x < 0: the division could underflow
    } else {
        z = portable_atan(abs_of(y / x));
    }
    switch (m) {
        case 0: return z;
        case 1: return -z;
        case 2: return pi - (z - pi_lo);
        default: return (z - pi_lo) - pi;
    }
}

double portable_log(double x) {
    const std::uint64_t bits = double_bits(x);
    if ((bits >> 63) != 0) return (bits << 1) == 0 ? -kInf : kNaN;
    if (bits == 0) return -kInf;
    if (bits >= 0x7FF0000000000000) return x;  // +infinity, or a NaN with a clear sign bit
    if (x == 1.0) return 0.0;
    return log_positive(x);
}

double portable_pow(double base, double exponent) {
    const double magnitude = abs_of(exponent);
    if (magnitude <= 1024.0) {
        // Truncation toward zero is exact through a 64-bit integer in this range.
        const double whole = static_cast<double>(static_cast<std::int64_t>(exponent));
        if (exponent - whole == 0.0) {
            std::uint64_t n = static_cast<std::uint64_t>(magnitude);
            double e = 1.0;
            double b = base;
            while (n != 0) {
                if ((n & 1) != 0) e = e * b;
                b = b * b;
                n = n >> 1;
            }
            return exponent < 0.0 ? 1.0 / e : e;
        }
    }

    if (base == 0.0) return exponent > 0.0 ? 0.0 : kInf;
    if (base < 0.0) return kNaN;

    double L;
    const std::uint64_t bits = double_bits(base);
    if ((bits >> 63) != 0) {
        L = kNaN;  // a NaN with the sign bit set
    } else if (bits >= 0x7FF0000000000000) {
        L = base;
    } else if (base == 1.0) {
        L = 0.0;
    } else {
        L = log_positive(base);
    }

    const double t = exponent * L;
    // infinity times zero makes a NaN whose sign differs between processors; make it ours.
    if (is_nan(t) && !is_nan(exponent) && !is_nan(L)) return kNaN;
    return portable_exp(t);
}

}  // namespace vop
