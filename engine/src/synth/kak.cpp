/*
 * Rewrites a two-qubit gate sequence as single-qubit gates around a block with at most three
 * two-qubit gates, equal up to global phase. The sequence is multiplied out to a 4×4 unitary and
 * moved to a basis where local gates become real rotations. There a simultaneous diagonalisation
 * yields two rotations and four phases. The rotations split into one 2×2 matrix per qubit, and the
 * phases become the coefficients of XX, YY and ZZ that pick the block. The helpers hold no state,
 * matrices are row-major, and step lists run in time order, so the rightmost matrix factor comes
 * first. The result is multiplied out again and returned only if it matches the input.
 */
#include "synth/kak.hpp"

#include <algorithm>
#include <cmath>

#include "core/double_text.hpp"
#include "core/portable_math.hpp"
#include "synth/mat.hpp"
#include "synth/steps.hpp"

namespace vop::synth {

using qasm::Complex;
using qasm::GateKind;
using qasm::Op;

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double two_pi = 6.283185307179586;
constexpr double s = 0.7071067811865476;
// Tried in order as w in R + w·J. One value is not enough: two different eigenvalue pairs of R and
// J can give the same sum, as (1, 0) and (0, 1) would for w = 1, and the eigenvectors of the sum
// then need not diagonalise either part.
constexpr double trial_weights[] = {0.5773502691896258, 1.618033988749895, 0.317, 2.5, 0.123456789, 4.669201609};

Complex times(Complex x, Complex y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
Complex plus(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }
Complex minus(Complex x, Complex y) { return {x.re - y.re, x.im - y.im}; }
Complex conj(Complex x) { return {x.re, -x.im}; }
double norm2(Complex x) { return x.re * x.re + x.im * x.im; }
// Needs a nonzero y; det4 returns before it could pass a zero pivot.
Complex divide(Complex x, Complex y) {
    const double d = norm2(y);
    return {(x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d};
}
// e^(i·angle). The sine comes first from portable_sincos, while the real part is the cosine.
Complex unit(double angle) {
    const auto [sn, cs] = portable_sincos(angle);
    return {cs, sn};
}

// The columns are Bell states with phases chosen so that magic†·(A⊗B)·magic is real for A and B of
// determinant 1. XX, YY and ZZ are diagonal in this basis, with eigenvalues by column (+,+,−,−),
// (−,+,−,+) and (+,−,−,+). The coefficient formulas in kak_decompose depend on this column order.
const Mat4 magic{Complex{s, 0}, {0, 0}, {0, 0},  {0, s},  {0, 0}, {0, s}, {s, 0},  {0, 0},
                 {0, 0},        {0, s}, {-s, 0}, {0, 0},  {s, 0}, {0, 0}, {0, 0},  {0, -s}};
const Mat4 magic_dagger{Complex{s, 0}, {0, 0},  {0, 0},  {s, 0}, {0, 0},  {0, -s}, {0, -s}, {0, 0},
                        {0, 0},        {s, 0},  {-s, 0}, {0, 0}, {0, -s}, {0, 0},  {0, 0},  {0, s}};

Mat4 of_real(const RealMat4& r) {
    Mat4 out;
    for (int i = 0; i < 16; ++i) out[i] = Complex{r[i], 0.0};
    return out;
}

RealMat4 transpose(const RealMat4& r) {
    RealMat4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) out[4 * i + j] = r[4 * j + i];
    }
    return out;
}

Mat2 mul2(const Mat2& a, const Mat2& b) {
    return {plus(times(a[0], b[0]), times(a[1], b[2])), plus(times(a[0], b[1]), times(a[1], b[3])),
            plus(times(a[2], b[0]), times(a[3], b[2])), plus(times(a[2], b[1]), times(a[3], b[3]))};
}

// X^pa·Y^pb·Z^pc.
Mat2 pauli_correction(int pa, int pb, int pc) {
    const Mat2 id{Complex{1, 0}, {0, 0}, {0, 0}, {1, 0}};
    const Mat2 x{Complex{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    const Mat2 y{Complex{0, 0}, {0, -1}, {0, 1}, {0, 0}};
    const Mat2 z{Complex{1, 0}, {0, 0}, {0, 0}, {-1, 0}};
    Mat2 p = id;
    // Paulis commute or anticommute, so another order of the factors would change only the sign, a
    // global phase.
    if (pa) p = mul2(p, x);
    if (pb) p = mul2(p, y);
    if (pc) p = mul2(p, z);
    return p;
}

void append(std::vector<Op>& to, std::vector<Op> more) {
    for (Op& op : more) to.push_back(std::move(op));
}

Op step(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

// Sx on both qubits turns ZZ into YY and leaves XX alone, so wrapping the XX/ZZ block gives
// exp(i(x·XX + y·YY)). The sign that one Z picks up cancels because both qubits get the same gate.
std::vector<Op> xx_yy_block(double x, double y) {
    std::vector<Op> out = gate_on_both(0, 1, GateKind::Sxdg);
    append(out, cnot_pair_block(0, 1, x, y));
    append(out, gate_on_both(0, 1, GateKind::Sx));
    return out;
}

// S on both qubits turns XX into YY and leaves ZZ alone, so the wrapped block is exp(i(x·YY +
// y·ZZ)): here x belongs to YY and y to ZZ.
std::vector<Op> yy_zz_block(double x, double y) {
    std::vector<Op> out = gate_on_both(0, 1, GateKind::Sdg);
    append(out, cnot_pair_block(0, 1, x, y));
    append(out, gate_on_both(0, 1, GateKind::S));
    return out;
}

// exp(i(x·XX + y·YY + z·ZZ)) with three two-qubit gates. Moved past the last Cx, X on qubit 0
// becomes XX and Z on qubit 1 becomes ZZ, hence the angles −2x and −2z. The first Rx must also
// pass the Cz, which makes its X into −YY, so its angle is +2y. With all angles zero the remaining
// gates cancel to the identity.
std::vector<Op> full_block(double x, double y, double z) {
    return {step(GateKind::Sdg, {1}),         step(GateKind::Cx, {0, 1}),         step(GateKind::S, {0}),
            step(GateKind::Rx, {0}, {2 * y}), step(GateKind::S, {1}),             step(GateKind::Cz, {0, 1}),
            step(GateKind::Rx, {0}, {-2 * x}), step(GateKind::Rz, {1}, {-2 * z}), step(GateKind::Cx, {0, 1})};
}

// The reduced coefficient x − (π/2)·n and the parity of n.
std::pair<double, int> reduce_coefficient(double x) {
    // exp(i(π/2)·n·XX) is X^n on both qubits up to phase, and likewise for YY and ZZ, so only the
    // parity of n matters and the rest lies within about ±π/4. For x = 2.0, n = 1, the rest is
    // 0.4292 and the parity 1; for x = −2.0, n = −1, and the mask still gives 1.
    const double n = std::round(x / half_pi);
    const auto whole = static_cast<std::int64_t>(n);
    return {x - half_pi * n, static_cast<int>(whole & 1)};
}

Mat4 as_mat4(const qasm::DenseUnitary& u) {
    Mat4 out;
    for (int i = 0; i < 16; ++i) out[i] = u.entries[static_cast<std::size_t>(i)];
    return out;
}

}  // namespace

Mat4 mul4(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            Complex sum{};
            for (int l = 0; l < 4; ++l) sum = plus(sum, times(a[4 * i + l], b[4 * l + j]));
            out[4 * i + j] = sum;
        }
    }
    return out;
}

// Returns rᵀ·a·r, which is diagonal when the columns of r are eigenvectors of a.
RealMat4 congruence4(const RealMat4& a, const RealMat4& r) {
    RealMat4 ar{}, out{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int l = 0; l < 4; ++l) sum += a[4 * i + l] * r[4 * l + j];
            ar[4 * i + j] = sum;
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int l = 0; l < 4; ++l) sum += r[4 * l + i] * ar[4 * l + j];
            out[4 * i + j] = sum;
        }
    }
    return out;
}

double max_off_diagonal(const RealMat4& m) {
    double largest = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (i != j && std::fabs(m[4 * i + j]) > largest) largest = std::fabs(m[4 * i + j]);
        }
    }
    return largest;
}

// Gaussian elimination with the largest remaining entry of the column as pivot: the determinant is
// the product of the pivots, negated once per row swap. A column with no nonzero pivot gives
// exactly zero.
Complex det4(const Mat4& m) {
    Mat4 a = m;
    Complex det{1, 0};
    for (int i = 0; i < 4; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 4; ++r) {
            if (norm2(a[4 * r + i]) > norm2(a[4 * pivot + i])) pivot = r;
        }
        if (norm2(a[4 * pivot + i]) == 0) return Complex{0, 0};
        if (pivot != i) {
            for (int c = 0; c < 4; ++c) std::swap(a[4 * i + c], a[4 * pivot + c]);
            det = Complex{-det.re, -det.im};
        }
        const Complex p = a[4 * i + i];
        det = times(det, p);
        for (int r = i + 1; r < 4; ++r) {
            const Complex factor = divide(a[4 * r + i], p);
            for (int c = i; c < 4; ++c) a[4 * r + c] = minus(a[4 * r + c], times(factor, a[4 * i + c]));
        }
    }
    return det;
}

// Cyclic Jacobi rotations for a symmetric matrix; the angle is read from the upper triangle alone.
// The columns of the returned v are the eigenvectors, in no sorted order. Reaching the sweep limit
// is not reported, so kak_decompose measures the off-diagonal entries itself.
RealMat4 jacobi_diagonalise(const RealMat4& input) {
    RealMat4 a = input;
    RealMat4 v{};
    for (int i = 0; i < 4; ++i) v[5 * i] = 1.0;
    const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (const auto& pq : pairs) off += a[4 * pq[0] + pq[1]] * a[4 * pq[0] + pq[1]];
        if (off < 1e-36) break;
        for (const auto& pq : pairs) {
            const int p = pq[0], q = pq[1];
            if (a[4 * p + q] == 0) continue;
            const double tau = (a[4 * q + q] - a[4 * p + p]) / (2 * a[4 * p + q]);
            const double sigma = tau < 0 ? -1.0 : 1.0;
            // The smaller root of t² + 2·tau·t − 1 = 0, the tangent of the angle that zeroes
            // a[p][q]; it keeps the rotation within 45°. With both diagonal entries 1 and an
            // off-diagonal 2, tau = 0 and t = 1, and the diagonal becomes −1 and 3.
            const double t = sigma / (std::fabs(tau) + std::sqrt(tau * tau + 1));
            const double co = 1 / std::sqrt(t * t + 1);
            const double si = t * co;
            for (int k = 0; k < 4; ++k) {
                const double kp = a[4 * k + p], kq = a[4 * k + q];
                a[4 * k + p] = co * kp - si * kq;
                a[4 * k + q] = si * kp + co * kq;
            }
            for (int k = 0; k < 4; ++k) {
                const double pk = a[4 * p + k], qk = a[4 * q + k];
                a[4 * p + k] = co * pk - si * qk;
                a[4 * q + k] = si * pk + co * qk;
            }
            for (int k = 0; k < 4; ++k) {
                const double kp = v[4 * k + p], kq = v[4 * k + q];
                v[4 * k + p] = co * kp - si * kq;
                v[4 * k + q] = si * kp + co * kq;
            }
        }
    }
    return v;
}

// Finds a and b with k = a⊗b. Each 2×2 block of such a k is one entry of a times b, so one block
// gives b up to scale. The block of largest norm is used because the entry of a behind the others
// may be zero or mostly rounding error.
Result<std::pair<Mat2, Mat2>> split_local(const Mat4& k) {
    int best_i = 0, best_j = 0;
    double best = -1;
    for (int bi = 0; bi < 2; ++bi) {
        for (int bj = 0; bj < 2; ++bj) {
            double sum = 0;
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) sum += norm2(k[4 * (2 * bi + r) + 2 * bj + c]);
            }
            if (sum > best) {
                best = sum;
                best_i = bi;
                best_j = bj;
            }
        }
    }
    auto block = [&](int r, int c) { return k[4 * (2 * best_i + r) + 2 * best_j + c]; };
    const Complex delta = minus(times(block(0, 0), block(1, 1)), times(block(0, 1), block(1, 0)));
    const double beta = portable_atan2(delta.im, delta.re);
    // Dividing the block by a square root of its determinant gives b determinant 1. Either sign of
    // the root will do, since a is computed from b below and takes up the sign.
    const auto [sn, cs] = portable_sincos(beta * 0.5);
    const double modulus = std::sqrt(std::sqrt(delta.re * delta.re + delta.im * delta.im));
    const Complex root{modulus * cs, modulus * sn};
    const double root2 = norm2(root);
    const Complex inverse{root.re / root2, -root.im / root2};
    Mat2 b{times(block(0, 0), inverse), times(block(0, 1), inverse), times(block(1, 0), inverse),
           times(block(1, 1), inverse)};
    Mat2 a{};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Half the trace of b† times block (i, j). For a unitary b, b†·b has trace 2, so this
            // recovers a[i][j].
            Complex sum{};
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) sum = plus(sum, times(conj(b[2 * r + c]), k[4 * (2 * i + r) + 2 * j + c]));
            }
            a[2 * i + j] = Complex{0.5 * sum.re, 0.5 * sum.im};
        }
    }
    // The steps above produce some a and b for a k that is no tensor product too; only this
    // largest entry error tells the cases apart.
    double off = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    const Complex diff = minus(k[4 * (2 * i + r) + 2 * j + c], times(a[2 * i + j], b[2 * r + c]));
                    off = std::max(off, std::sqrt(norm2(diff)));
                }
            }
        }
    }
    if (off > 1e-9) return fail("the local part is not a tensor product (off by " + double_shortest_exponent_text(off) + ")");
    return std::pair<Mat2, Mat2>{a, b};
}

std::vector<Op> one_qubit_steps(const Mat2& m, std::uint32_t qubit) {
    const EulerAngles e = euler_angles(m);
    // Without a tilt, the two outer angles turn about the same axis and merge into one Rz. A sum
    // that is a multiple of 2π is a global phase and needs no gate; the wrap into [0, 2π) also
    // catches sums just below zero. The emitted angle is the unwrapped sum.
    if (std::fabs(e.theta) <= 1e-15) {
        const double sum = e.alpha + e.gamma;
        double r = std::fmod(sum, two_pi);
        if (r < 0) r += two_pi;
        if (std::min(r, two_pi - r) <= 1e-15) return {};
        return {step(GateKind::Rz, {qubit}, {sum})};
    }
    return {step(GateKind::U, {qubit}, {e.theta, e.alpha, e.gamma})};
}

// exp(i(x·XX + y·ZZ)): between the two Cx gates, X on the control stands for XX and Z on the
// target for ZZ. Rx(−2x) is exp(i·x·X), hence the factor −2.
std::vector<Op> cnot_pair_block(std::uint32_t a, std::uint32_t b, double x, double y) {
    return {step(GateKind::Cx, {a, b}), step(GateKind::Rx, {a}, {x * (-2.0)}), step(GateKind::Rz, {b}, {y * (-2.0)}),
            step(GateKind::Cx, {a, b})};
}

std::vector<Op> gate_on_both(std::uint32_t a, std::uint32_t b, GateKind kind) {
    return {step(kind, {a}), step(kind, {b})};
}

std::optional<KakResult> kak_decompose(const std::vector<Op>& steps, std::uint32_t first, std::uint32_t second) {
    std::vector<Op> local;
    for (const Op& op : steps) {
        Op copy = op;
        // Whatever is not `second` becomes qubit 0, so the steps may act on `first` and `second`
        // alone.
        for (std::uint32_t& q : copy.qubits) q = q == second ? 1u : 0u;
        local.push_back(std::move(copy));
    }
    auto run = circuit_unitary(2, local);
    if (!run) return std::nullopt;
    const Mat4 u = as_mat4(*run);

    const Complex d = det4(u);
    const double alpha = portable_atan2(d.im, d.re);
    // A scalar enters a 4×4 determinant to the fourth power, so a quarter of the angle makes the
    // determinant 1. A lone Cx has determinant −1, so alpha = π and the factor is e^(−iπ/4).
    const Complex phase = unit(alpha * (-0.25));
    Mat4 u1;
    for (int i = 0; i < 16; ++i) u1[i] = times(u[i], phase);

    const Mat4 ub = mul4(mul4(magic_dagger, u1), magic);
    Mat4 ubt;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) ubt[4 * i + j] = ub[4 * j + i];
    }
    // With ub = O1·D·Vᵀ, O1 and V real rotations and D diagonal, O1 cancels here and w = V·D²·Vᵀ.
    // As w is symmetric and unitary, its real and imaginary parts are commuting symmetric matrices
    // and share real eigenvectors.
    const Mat4 w = mul4(ubt, ub);
    RealMat4 re{}, im{};
    for (int i = 0; i < 16; ++i) {
        re[i] = w[i].re;
        im[i] = w[i].im;
    }

    // The first weight whose rotation diagonalises both parts within 1e-10 is taken, unless its
    // off-diagonal entries stay above 1e-13: then S = R + w·J had a nearly double eigenvalue, its
    // eigenvectors carry that error into the result, and the later weights are tried too, the
    // smallest off-diagonal winning.
    std::optional<RealMat4> v;
    RealMat4 d1{}, d2{};
    double best_off = 0;
    for (double weight : trial_weights) {
        RealMat4 sum;
        for (int i = 0; i < 16; ++i) sum[i] = re[i] + weight * im[i];
        const RealMat4 candidate = jacobi_diagonalise(sum);
        const RealMat4 c1 = congruence4(re, candidate);
        const RealMat4 c2 = congruence4(im, candidate);
        const double off1 = max_off_diagonal(c1);
        if (!(off1 < 1e-10)) continue;
        const double off = std::max(off1, max_off_diagonal(c2));
        if (!(off < 1e-10) || (v && off >= best_off)) continue;
        v = candidate;
        d1 = c1;
        d2 = c2;
        best_off = off;
        if (off <= 1e-13) break;
    }
    if (!v) return std::nullopt;  // no real rotation diagonalises the two parts together
    // V must have determinant +1, or its image in the original basis is not a tensor product and
    // split_local fails. Negating a whole column leaves the diagonals d1 and d2 as they are.
    if (det4(of_real(*v)).re < 0) {
        for (int r = 0; r < 4; ++r) (*v)[4 * r] = -(*v)[4 * r];
    }

    double theta[4];
    // The diagonal of w holds e^(2iθ), so each θ is known only up to π. The product of the e^(iθ)
    // must be 1 for O1 to have determinant +1; it comes out as +1 or −1, and adding π to one angle
    // mends the sign.
    for (int k = 0; k < 4; ++k) theta[k] = 0.5 * portable_atan2(d2[5 * k], d1[5 * k]);
    Complex product{1, 0};
    for (double t : theta) product = times(product, unit(t));
    if (product.re < 0) theta[0] = theta[0] + pi;

    const Mat4 vc = of_real(*v);
    Mat4 phi{};
    phi[0] = unit(-theta[0]);
    phi[5] = unit(-theta[1]);
    // This is e^(−iθ₂), written through the other three angles because the four sum to a multiple
    // of 2π. The coefficients below also leave θ₂ out.
    phi[10] = unit((theta[0] + theta[1]) + theta[3]);
    phi[15] = unit(-theta[3]);
    const Mat4 o1 = mul4(mul4(ub, vc), phi);
    RealMat4 o1_real;
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(o1[i].im) > 1e-8) return std::nullopt;  // the left factor is not a real rotation
        o1_real[i] = o1[i].re;
    }

    const Mat4 kl = mul4(mul4(magic, of_real(o1_real)), magic_dagger);
    const Mat4 kr = mul4(mul4(magic, of_real(transpose(*v))), magic_dagger);
    auto left = split_local(kl);
    if (!left) return std::nullopt;
    auto right = split_local(kr);
    if (!right) return std::nullopt;
    const auto& [al, bl] = *left;
    const auto& [ar, br] = *right;

    // Solves θ₀ = a − b + c, θ₁ = a + b − c and θ₃ = −a + b + c, the phases of exp(i(a·XX + b·YY +
    // c·ZZ)) on columns 0, 1 and 3 of magic.
    const double a = (theta[0] + theta[1]) * 0.5;
    const double b = (theta[1] + theta[3]) * 0.5;
    const double c = (theta[0] + theta[3]) * 0.5;
    const auto [ra, pa] = reduce_coefficient(a);
    const auto [rb, pb] = reduce_coefficient(b);
    const auto [rc, pc] = reduce_coefficient(c);
    const Mat2 p = pauli_correction(pa, pb, pc);
    const bool ca = std::fabs(ra) > 1e-12, cb = std::fabs(rb) > 1e-12, cc = std::fabs(rc) > 1e-12;

    std::vector<Op> interaction;
    // Three nonzero coefficients take three two-qubit gates, one or two take two, none takes none.
    // YY alone goes to the XX/YY block. For (0, 0.2, 0.3) the second test fails and the third
    // picks yy_zz_block(0.2, 0.3).
    if (ca && cb && cc) {
        interaction = full_block(ra, rb, rc);
    } else if (cb && (ca || !cc)) {
        interaction = xx_yy_block(ra, rb);
    } else if (cb) {
        interaction = yy_zz_block(rb, rc);
    } else if (ca || cc) {
        interaction = cnot_pair_block(0, 1, ra, rc);
    }

    std::vector<Op> result;
    if (!interaction.empty()) {
        // The right factors act first. The Pauli correction commutes with XX, YY and ZZ, so it can
        // follow the interaction and merge into the left gates, on both qubits alike.
        append(result, one_qubit_steps(ar, 0));
        append(result, one_qubit_steps(br, 1));
        append(result, std::move(interaction));
        append(result, one_qubit_steps(mul2(al, p), 0));
        append(result, one_qubit_steps(mul2(bl, p), 1));
    } else {
        // With no interaction, everything on a qubit multiplies into one matrix and so at most one
        // gate.
        append(result, one_qubit_steps(mul2(mul2(al, p), ar), 0));
        append(result, one_qubit_steps(mul2(mul2(bl, p), br), 1));
    }

    auto rebuilt = circuit_unitary(2, result);
    if (!rebuilt) return std::nullopt;
    const double distance = distance_up_to_phase(*rebuilt, *run);
    // Written as a negation so that a NaN distance is rejected too. The comparison ignores global
    // phase, which was dropped above, and runs while the qubits are still numbered 0 and 1.
    if (!(distance <= 1e-9)) return std::nullopt;
    for (Op& op : result) {
        for (std::uint32_t& q : op.qubits) q = q == 0 ? first : second;
    }
    return KakResult{std::move(result), distance};
}

}  // namespace vop::synth
