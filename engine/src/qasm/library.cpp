/*
 * Maps gate names to kinds, gives the matrices of the kinds, and multiplies gate bodies out into
 * dense unitaries that can be compared. body_unitary starts from the identity and lets each step
 * rewrite, in program order, the rows whose index bits satisfy its controls, which multiplies the
 * step on from the left. Entries are stored row by row, at row * dim + column, and qubit position
 * 0 is the most significant bit of the row index. The name table and the gate dispatch both rely
 * on the numeric order of the gate kinds, so a new kind has to be fitted into both.
 */
#include "qasm/library.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/bits.hpp"
#include "core/angle_reduction.hpp"

namespace vop::qasm {

namespace {

// `params` counts the parameters of the kind itself; an alias accepted by gate_kind_from_name may
// take fewer.
struct KindNames {
    std::string_view printed;
    std::string_view qasm;
    std::uint32_t params;
};

// Indexed by gate_kind_code, so the rows must stand in code order. The first sixteen, Id to U, are
// the one-qubit gates, which apply_gate_to_unitary recognises by a code below 16.
constexpr std::array<KindNames, gate_kind_count> kind_names{{
    {"Id", "id", 0},     {"X", "x", 0},        {"Y", "y", 0},       {"Z", "z", 0},
    {"H", "h", 0},       {"S", "s", 0},        {"Sdg", "sdg", 0},   {"T", "t", 0},
    {"Tdg", "tdg", 0},   {"Sx", "sx", 0},      {"Sxdg", "sxdg", 0}, {"Rx", "rx", 1},
    {"Ry", "ry", 1},     {"Rz", "rz", 1},      {"P", "p", 1},       {"U", "u", 3},
    {"Cx", "cx", 0},     {"Cy", "cy", 0},      {"Cz", "cz", 0},     {"Ch", "ch", 0},
    {"Cp", "cp", 1},     {"Crx", "crx", 1},    {"Cry", "cry", 1},   {"Crz", "crz", 1},
    {"Cu", "cu", 4},     {"Swap", "swap", 0},  {"Iswap", "iswap", 0}, {"Rxx", "rxx", 1},
    {"Ryy", "ryy", 1},   {"Rzz", "rzz", 1},    {"Ccx", "ccx", 0},   {"Ccz", "ccz", 0},
    {"Cswap", "cswap", 0},
}};

// 1/sqrt(2) as the double the matrices use.
constexpr double h = 0.7071067811865476;

Complex mul(Complex a, Complex b) { return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex add(Complex a, Complex b) { return Complex{a.re + b.re, a.im + b.im}; }

[[noreturn]] void unreachable(const char* what) {
    // Callers rule these out; reaching one is a fault of the engine, not of the program.
    (void)what;
    std::abort();
}

// With three qubits, position 0 gives mask 4 and position 2 gives mask 1. `position` must be below
// the qubit count, or the subtraction wraps and the shift is out of range.
std::uint64_t mask_of(const DenseUnitary& u, std::uint64_t position) {
    return std::uint64_t{1} << (u.qubit_count - 1 - position);
}

// A control with polarity false asks for a 0 bit. With no controls every row qualifies, which is
// how an uncontrolled gate reaches the whole matrix.
bool row_satisfies(const DenseUnitary& u, std::uint64_t row, std::span<const UnitaryControl> controls) {
    for (const auto& control : controls) {
        const bool bit = (row & mask_of(u, control.position)) != 0;
        if (bit != control.polarity) return false;
    }
    return true;
}

// Every entry (row, column) of the rows that satisfy the controls becomes `entry(old, row, column)`,
// computed from a copy of the unitary as it was; the other rows keep their entries.
template <class Entry>
void rewrite_controlled_rows(DenseUnitary& u, std::span<const UnitaryControl> controls, Entry entry) {
    const std::uint64_t dim = std::uint64_t{1} << u.qubit_count;
    // The copy is needed because an entry may depend on a row already rewritten: X exchanges two
    // rows, and in place the second would read back the first one's new value.
    const std::vector<Complex> old = u.entries;
    for (std::uint64_t column = 0; column < dim; ++column) {
        for (std::uint64_t row = 0; row < dim; ++row) {
            if (row_satisfies(u, row, controls)) u.entries[row * dim + column] = entry(old, dim, row, column);
        }
    }
}

// A 2x2 matrix on one target: m_b0 * old(r0) + m_b1 * old(r1), b the target bit of the row.
void apply_single(DenseUnitary& u, const Matrix2& m, std::uint64_t target,
                  std::span<const UnitaryControl> controls) {
    // The target must not also be a control: only one row of each pair would then be rewritten,
    // and the result would not be the controlled gate.
    const std::uint64_t bit = mask_of(u, target);
    rewrite_controlled_rows(u, controls, [&](const std::vector<Complex>& old, std::uint64_t dim, std::uint64_t row,
                                             std::uint64_t column) {
        const std::uint64_t b = (row & bit) != 0 ? 1 : 0;
        // The two rows differ only in the target bit. For X and a row with that bit set, b is 1,
        // m[2] is 1 and m[3] is 0, so the row takes the old row with the bit clear.
        return add(mul(m[b * 2], old[(row & ~bit) * dim + column]), mul(m[b * 2 + 1], old[(row | bit) * dim + column]));
    });
}

// Exchanges rows without arithmetic, so the entries keep their exact values.
void apply_swap(DenseUnitary& u, std::uint64_t first, std::uint64_t second,
                std::span<const UnitaryControl> controls) {
    const std::uint64_t a = mask_of(u, first);
    const std::uint64_t b = mask_of(u, second);
    rewrite_controlled_rows(u, controls, [&](const std::vector<Complex>& old, std::uint64_t dim, std::uint64_t row,
                                             std::uint64_t column) {
        const bool differ = ((row & a) != 0) != ((row & b) != 0);
        // Flipping both bits exchanges them when they differ: on two qubits row 01 reads old row
        // 10 and the reverse, while 00 and 11 stay.
        return old[(differ ? row ^ a ^ b : row) * dim + column];
    });
}

using Matrix4 = std::array<std::array<Complex, 4>, 4>;

// A 4x4 matrix on two positions, rows and columns indexed 2 * bit(first) + bit(second); the four
// products are summed in column order from +0.
void apply_two(DenseUnitary& u, const Matrix4& v, std::uint64_t first, std::uint64_t second,
               std::span<const UnitaryControl> controls) {
    const std::uint64_t a = mask_of(u, first);
    const std::uint64_t b = mask_of(u, second);
    rewrite_controlled_rows(u, controls, [&](const std::vector<Complex>& old, std::uint64_t dim, std::uint64_t row,
                                             std::uint64_t column) {
        const std::uint64_t j = ((row & a) != 0 ? 2 : 0) + ((row & b) != 0 ? 1 : 0);
        const std::uint64_t base = row & ~a & ~b;
        // The order must match the index `j`, where `first` weighs 2 and `second` weighs 1: slot 1
        // has only `b` set and slot 2 only `a`.
        const std::array<std::uint64_t, 4> rows{base, base | b, base | a, base | a | b};
        Complex sum{+0.0, +0.0};
        for (std::size_t k = 0; k < 4; ++k) sum = add(sum, mul(v[j][k], old[rows[k] * dim + column]));
        return sum;
    });
}

// Rows and columns use the index of apply_two, 2 * bit(first) + bit(second). `theta` is ignored
// for Iswap, and entries not assigned stay zero.
Matrix4 two_qubit_matrix(GateKind kind, double theta) {
    Matrix4 v{};
    if (kind == GateKind::Iswap) {
        v[0][0] = {1, 0};
        v[1][2] = {0, 1};
        v[2][1] = {0, 1};
        v[3][3] = {1, 0};
        return v;
    }
    // The rotations are cos(theta/2) times the identity minus i sin(theta/2) times XX, YY or ZZ.
    // The sine comes first in the returned pair.
    const auto [s, c] = gate_angle_sincos(theta * 0.5);
    switch (kind) {
        case GateKind::Rxx:
            for (std::size_t i = 0; i < 4; ++i) v[i][i] = {c, 0};
            v[0][3] = v[1][2] = v[2][1] = v[3][0] = {0, -s};
            break;
        case GateKind::Ryy:
            for (std::size_t i = 0; i < 4; ++i) v[i][i] = {c, 0};
            // YY maps 00 to -11 and 11 to -00, so the corner entries have the opposite sign to
            // those of Rxx; the middle two agree with it.
            v[0][3] = {0, s};
            v[1][2] = {0, -s};
            v[2][1] = {0, -s};
            v[3][0] = {0, s};
            break;
        case GateKind::Rzz:
            // ZZ is +1 where the two bits agree and -1 where they differ, hence the phase -theta/2
            // on 00 and 11 and +theta/2 on 01 and 10.
            v[0][0] = {c, -s};
            v[1][1] = {c, s};
            v[2][2] = {c, s};
            v[3][3] = {c, -s};
            break;
        default:
            unreachable("not a two-qubit rotation");
    }
    return v;
}

}  // namespace

// The count belongs to the kind, not to the spelling in the program: U gives 3 here although "u2"
// is written with 2.
std::uint32_t gate_param_count(GateKind kind) { return kind_names[gate_kind_code(kind)].params; }

std::string_view gate_kind_name(GateKind kind) { return kind_names[gate_kind_code(kind)].printed; }

std::string_view gate_kind_qasm_name(GateKind kind) { return kind_names[gate_kind_code(kind)].qasm; }

namespace {

// A name of up to 8 bytes as one word of its bytes.
constexpr std::uint64_t name_word(std::string_view text) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) out |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return out;
}

}  // namespace

// Matching is case-sensitive; "U" and "CX" are the only upper-case spellings. The number beside
// each kind is the argument count of that spelling, which can be below gate_param_count: "u2" has
// 2 against 3 for U, and "cu3" has 3 against 4 for Cu. Such arguments must be completed before
// they reach the matrix code, which reads the full set of the kind.
std::optional<GateName> gate_kind_from_name(std::string_view name) {
    using K = GateKind;
    struct Row {
        // The tables are constexpr, so the keys are packed at compile time and a lookup packs only
        // the name asked for.
        constexpr Row(std::string_view name, GateName gate) : key(name_word(name)), gate(gate) {}
        std::uint64_t key;
        GateName gate;
    };
    // Grouped by length, so a lookup compares only names of the length asked.
    static constexpr Row one[] = {{"i", {K::Id, 0}}, {"x", {K::X, 0}}, {"y", {K::Y, 0}}, {"z", {K::Z, 0}},
                                  {"h", {K::H, 0}},  {"s", {K::S, 0}}, {"t", {K::T, 0}}, {"p", {K::P, 1}},
                                  {"u", {K::U, 3}},  {"U", {K::U, 3}}};
    static constexpr Row two[] = {{"id", {K::Id, 0}}, {"sx", {K::Sx, 0}}, {"rx", {K::Rx, 1}},
                                  {"ry", {K::Ry, 1}}, {"rz", {K::Rz, 1}}, {"u1", {K::P, 1}},
                                  {"u3", {K::U, 3}},  {"u2", {K::U, 2}},  {"cx", {K::Cx, 0}},
                                  {"CX", {K::Cx, 0}}, {"cy", {K::Cy, 0}}, {"cz", {K::Cz, 0}},
                                  {"ch", {K::Ch, 0}}, {"cp", {K::Cp, 1}}, {"cu", {K::Cu, 4}}};
    static constexpr Row three[] = {{"sdg", {K::Sdg, 0}}, {"tdg", {K::Tdg, 0}}, {"cu1", {K::Cp, 1}},
                                    {"crx", {K::Crx, 1}}, {"cry", {K::Cry, 1}}, {"crz", {K::Crz, 1}},
                                    {"cu3", {K::Cu, 3}},  {"rxx", {K::Rxx, 1}}, {"ryy", {K::Ryy, 1}},
                                    {"rzz", {K::Rzz, 1}}, {"ccx", {K::Ccx, 0}}, {"ccz", {K::Ccz, 0}}};
    static constexpr Row four[] = {{"sxdg", {K::Sxdg, 0}}, {"cnot", {K::Cx, 0}}, {"swap", {K::Swap, 0}}};
    static constexpr Row five[] = {{"phase", {K::P, 1}}, {"iswap", {K::Iswap, 0}}, {"cswap", {K::Cswap, 0}}};
    static constexpr Row six[] = {{"cphase", {K::Cp, 1}}};
    static constexpr Row seven[] = {{"toffoli", {K::Ccx, 0}}, {"fredkin", {K::Cswap, 0}}};

    std::span<const Row> rows;
    switch (name.size()) {
        case 1: rows = one; break;
        case 2: rows = two; break;
        case 3: rows = three; break;
        case 4: rows = four; break;
        case 5: rows = five; break;
        case 6: rows = six; break;
        case 7: rows = seven; break;
        // Also takes the empty name and names over seven bytes, which keeps name_word within its
        // eight.
        default: return std::nullopt;
    }
    // Names of one length are compared as one word of their bytes: every gate call asks.
    const std::uint64_t asked = name_word(name);
    for (const auto& row : rows) {
        if (row.key == asked) return row.gate;
    }
    return std::nullopt;
}

// The four entries are in row order: m00, m01, m10, m11. `params` must hold as many values as the
// kind reads, since nothing here checks its size.
Matrix2 library_gate_matrix(GateKind kind, std::span<const double> params) {
    switch (kind) {
        case GateKind::Id: return {{{1, 0}, {0, 0}, {0, 0}, {1, 0}}};
        case GateKind::X: return {{{0, 0}, {1, 0}, {1, 0}, {0, 0}}};
        case GateKind::Y: return {{{0, 0}, {0, -1}, {0, 1}, {0, 0}}};
        case GateKind::Z: return {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}}};
        case GateKind::H: return {{{h, 0}, {h, 0}, {h, 0}, {-h, 0}}};
        case GateKind::S: return {{{1, 0}, {0, 0}, {0, 0}, {0, 1}}};
        case GateKind::Sdg: return {{{1, 0}, {0, 0}, {0, 0}, {0, -1}}};
        // The phase of pi/4 has equal real and imaginary parts, 1/sqrt(2) each, so the constant
        // serves for both.
        case GateKind::T: return {{{1, 0}, {0, 0}, {0, 0}, {h, h}}};
        case GateKind::Tdg: return {{{1, 0}, {0, 0}, {0, 0}, {h, -h}}};
        // Squares to X: on the diagonal (0.5+0.5i)^2 + (0.5-0.5i)^2 is 0, and off it 2 *
        // (0.5+0.5i) * (0.5-0.5i) is 1.
        case GateKind::Sx: return {{{0.5, 0.5}, {0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}}};
        case GateKind::Sxdg: return {{{0.5, -0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}}};
        case GateKind::Rx: {
            // The rotation gates turn by half their parameter: at pi the cosine is 0 and the sine
            // 1, which leaves X times -i.
            const auto [s, c] = gate_angle_sincos(params[0] * 0.5);
            return {{{c, 0}, {0, -s}, {0, -s}, {c, 0}}};
        }
        case GateKind::Ry: {
            const auto [s, c] = gate_angle_sincos(params[0] * 0.5);
            return {{{c, 0}, {-s, 0}, {s, 0}, {c, 0}}};
        }
        // Differs from P by the factor e^(-i theta/2). Alone that is a global phase, but under a
        // control it is not, so Crz and Cp must keep separate inner gates.
        case GateKind::Rz: {
            const auto [sn, cn] = gate_angle_sincos(-0.5 * params[0]);
            const auto [s, c] = gate_angle_sincos(params[0] * 0.5);
            return {{{cn, sn}, {0, 0}, {0, 0}, {c, s}}};
        }
        case GateKind::P: {
            const auto [s, c] = gate_angle_sincos(params[0]);
            return {{{1, 0}, {0, 0}, {0, 0}, {c, s}}};
        }
        // The top left entry is real, which fixes the global phase. U(pi/2, 0, pi) gives H: cosine
        // and sine are both 1/sqrt(2), and cos(pi) turns the sign of the right column.
        case GateKind::U: {
            const double theta = params[0];
            const double phi = params[1];
            const double lambda = params[2];
            const auto [s, c] = gate_angle_sincos(theta * 0.5);
            const auto [sl, cl] = gate_angle_sincos(lambda);
            const auto [sp, cp] = gate_angle_sincos(phi);
            const auto [ss, cs] = gate_angle_sincos(lambda + phi);
            return {{{c, 0}, {-s * cl, -s * sl}, {s * cp, s * sp}, {c * cs, c * ss}}};
        }
        default:
            unreachable("internal error: entered unreachable code: not a one-qubit gate");
    }
}

// Zero qubits give a 1x1 matrix holding 1, enough for a body of global phases alone. The size is
// 4^n entries, about a million for 10 qubits, and dim * dim wraps to zero at 32.
DenseUnitary identity_unitary(std::uint64_t qubit_count) {
    DenseUnitary u;
    u.qubit_count = qubit_count;
    const std::uint64_t dim = std::uint64_t{1} << qubit_count;
    u.entries.assign(dim * dim, Complex{});
    for (std::uint64_t i = 0; i < dim; ++i) u.entries[i * dim + i] = Complex{1, 0};
    return u;
}

// Positions follow the gate's operand order, its own controls first and targets last. They should
// be distinct and as many as the kind takes, since they are indexed without a check.
void apply_gate_to_unitary(DenseUnitary& unitary, GateKind kind, std::span<const double> params,
                           std::span<const std::uint64_t> positions,
                           std::span<const UnitaryControl> controls) {
    // A copy, because the controls built into the gate are appended to those of the step; from
    // then on both kinds are treated alike.
    std::vector<UnitaryControl> working(controls.begin(), controls.end());
    const auto code = gate_kind_code(kind);
    if (code < 16) {
        apply_single(unitary, library_gate_matrix(kind, params), positions[0], working);
        return;
    }
    switch (kind) {
        case GateKind::Cx:
        case GateKind::Cy:
        case GateKind::Cz:
        case GateKind::Ch:
        case GateKind::Cp:
        case GateKind::Crx:
        case GateKind::Cry:
        case GateKind::Crz: {
            // Indexed by the distance from Cx, so the order must follow the codes from Cx to Crz:
            // Cp lies 4 after Cx and finds P.
            static constexpr GateKind inner[] = {GateKind::X,  GateKind::Y,  GateKind::Z,  GateKind::H,
                                                 GateKind::P,  GateKind::Rx, GateKind::Ry, GateKind::Rz};
            working.push_back(UnitaryControl{positions[0], true});
            apply_single(unitary, library_gate_matrix(inner[code - gate_kind_code(GateKind::Cx)], params),
                         positions[1], working);
            return;
        }
        case GateKind::Cu: {
            // U reads only the first three parameters; the fourth is the extra phase applied
            // below.
            Matrix2 m = library_gate_matrix(GateKind::U, params);
            const auto [sg, cg] = gate_angle_sincos(params[3]);
            // Multiplies the matrix by e^(i params[3]). Under the control this phase falls only on
            // the rows where the control is set, so leaving it out would change the gate and not
            // just a global phase.
            for (auto& e : m) e = Complex{e.re * cg - e.im * sg, e.re * sg + e.im * cg};
            working.push_back(UnitaryControl{positions[0], true});
            apply_single(unitary, m, positions[1], working);
            return;
        }
        case GateKind::Ccx:
        case GateKind::Ccz:
            working.push_back(UnitaryControl{positions[0], true});
            working.push_back(UnitaryControl{positions[1], true});
            // X and Z read no parameters, so an empty `params` is fine here.
            apply_single(unitary, library_gate_matrix(kind == GateKind::Ccx ? GateKind::X : GateKind::Z, params),
                         positions[2], working);
            return;
        case GateKind::Swap:
            apply_swap(unitary, positions[0], positions[1], working);
            return;
        case GateKind::Cswap:
            working.push_back(UnitaryControl{positions[0], true});
            apply_swap(unitary, positions[1], positions[2], working);
            return;
        case GateKind::Iswap:
        case GateKind::Rxx:
        case GateKind::Ryy:
        case GateKind::Rzz:
            // Iswap has no parameters, so params[0] must not be read for it.
            apply_two(unitary, two_qubit_matrix(kind, kind == GateKind::Iswap ? 0.0 : params[0]), positions[0],
                      positions[1], working);
            return;
        default:
            unreachable("not a gate kind");
    }
}

// Without controls the whole matrix is turned by e^(i angle). With controls it becomes a real
// gate: angle pi under one positive control negates the rows where that qubit is 1, which is Z on
// it.
void apply_phase_to_unitary(DenseUnitary& unitary, double angle, std::span<const UnitaryControl> controls) {
    const auto [s, c] = gate_angle_sincos(angle);
    const std::uint64_t dim = std::uint64_t{1} << unitary.qubit_count;
    for (std::uint64_t row = 0; row < dim; ++row) {
        if (!row_satisfies(unitary, row, controls)) continue;
        for (std::uint64_t column = 0; column < dim; ++column) {
            Complex& e = unitary.entries[row * dim + column];
            // Works in place without a copy, as each new entry depends only on its own old value.
            e = Complex{e.re * c - e.im * s, e.re * s + e.im * c};
        }
    }
}

// `qubits` sets the order of the index bits: its first qubit becomes position 0, the highest bit.
// Listing the same qubits in another order gives a permuted matrix, so two bodies must be built
// with matching orders before they are compared. The result is empty when a step names a qubit
// outside the list.
std::optional<DenseUnitary> body_unitary(std::span<const BodyStep> steps, std::span<const std::uint32_t> qubits) {
    auto position_of = [&](std::uint32_t qubit) -> std::optional<std::uint64_t> {
        for (std::size_t i = 0; i < qubits.size(); ++i) {
            if (qubits[i] == qubit) return i;
        }
        return std::nullopt;
    };
    DenseUnitary u = identity_unitary(qubits.size());
    std::vector<UnitaryControl> controls;
    std::vector<std::uint64_t> positions;
    for (const auto& step : steps) {
        // The two vectors are shared by all steps to reuse their storage, so each must be emptied
        // before it is filled again.
        controls.clear();
        for (const auto& control : step.controls) {
            const auto position = position_of(control.qubit);
            if (!position) return std::nullopt;
            controls.push_back(UnitaryControl{*position, control.polarity});
        }
        if (const auto* phase = std::get_if<GlobalPhase>(&step.action)) {
            apply_phase_to_unitary(u, phase->angle, controls);
        } else if (const auto* op = std::get_if<Op>(&step.action)) {
            positions.clear();
            for (const auto qubit : op->qubits) {
                const auto position = position_of(qubit);
                if (!position) return std::nullopt;
                positions.push_back(*position);
            }
            // Applied to the product so far, so the last step ends up as the leftmost factor.
            apply_gate_to_unitary(u, op->kind, op->params, positions, controls);
        }
    }
    return u;
}

// The tolerance is absolute and applies to real and imaginary parts separately. A global phase
// counts as a difference here; unitaries_proportional is the test that lets one pass.
bool unitaries_equal(const DenseUnitary& a, const DenseUnitary& b) {
    if (a.qubit_count != b.qubit_count) return false;
    const std::size_t n = a.entries.size() < b.entries.size() ? a.entries.size() : b.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Written so that a NaN difference fails.
        if (!(std::fabs(a.entries[i].re - b.entries[i].re) <= 1e-12)) return false;
        if (!(std::fabs(a.entries[i].im - b.entries[i].im) <= 1e-12)) return false;
    }
    return true;
}

// Takes the factor r from one entry pair, then requires a = r * b in the entries compared. The
// magnitude of r is not tested, so a matrix and its double count as proportional.
bool unitaries_proportional(const DenseUnitary& a, const DenseUnitary& b) {
    if (a.qubit_count != b.qubit_count) return false;
    if (b.entries.empty()) return true;
    // Magnitudes ordered by the IEEE total order: flipping the bits of negatives and the sign bit
    // of the rest turns it into the unsigned order of the patterns.
    auto total_order_key = [](double x) {
        const std::uint64_t bits = double_bits(x);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    };
    std::size_t k = 0;
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
        const std::uint64_t magnitude = total_order_key(std::hypot(b.entries[i].re, b.entries[i].im));
        // Among equal magnitudes the last one wins: the 2x2 identity picks index 3.
        if (i == 0 || magnitude >= largest) {
            largest = magnitude;
            k = i;
        }
    }
    // The largest entry is the divisor because dividing by a tiny one would magnify its rounding
    // error and spread it over the comparison below.
    const Complex pivot = b.entries[k];
    const double m = pivot.re * pivot.re + pivot.im * pivot.im;
    // The largest entry squares to zero, so there is nothing to divide by and the matrices are
    // compared directly. A NaN pivot does not stop here; it makes the factor NaN, and the
    // comparisons below then fail.
    if (m == 0.0) return unitaries_equal(a, b);
    const Complex top = a.entries.size() > k ? a.entries[k] : Complex{};
    // The factor is top * conj(pivot) / |pivot|^2. With pivot 1 and top i this gives rr = 0 and ri
    // = 1, a quarter turn.
    const double rr = (top.re * pivot.re + top.im * pivot.im) / m;
    const double ri = (top.im * pivot.re - top.re * pivot.im) / m;
    const std::size_t n = a.entries.size() < b.entries.size() ? a.entries.size() : b.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Complex e = b.entries[i];
        // The real part of r * e, with the imaginary part on the next line; the negated form again
        // makes a NaN fail.
        if (!(std::fabs(a.entries[i].re - (rr * e.re - ri * e.im)) <= 1e-12)) return false;
        if (!(std::fabs(a.entries[i].im - (rr * e.im + ri * e.re)) <= 1e-12)) return false;
    }
    return true;
}

}  // namespace vop::qasm
