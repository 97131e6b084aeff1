// The compiled circuit against the program by a plain floating-point simulation written here:
// the native text the writer gives, read line by line with the basis's own gate definitions,
// then the residual rotations, must carry every input of the logical qubits (on their start
// places) to the program's output (on their end places), all up to one global phase.
#include <cmath>
#include <complex>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "native_support.hpp"
#include "targets/native/check.hpp"
#include "targets/native/compile.hpp"
#include "targets/native/writer.hpp"

namespace vop::targets {
namespace {

using C = std::complex<double>;
using M2 = std::array<C, 4>;
using State = std::vector<C>;
constexpr double pi = 3.14159265358979323846;

// Applies the 2x2 matrix `m`, held row by row, to bit q of the state. The loop visits the indices
// with that bit clear and handles each with its partner: for q = 1 in a state of 8, indices 0, 1,
// 4 and 5 pair with 2, 3, 6 and 7.
void apply1(State& s, unsigned q, const M2& m) {
    const std::size_t bit = std::size_t{1} << q;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i & bit) continue;
        // Both amplitudes are copied before either is written, because the second row still needs
        // the old s[i].
        const C a = s[i], b = s[i | bit];
        s[i] = m[0] * a + m[1] * b;
        s[i | bit] = m[2] * a + m[3] * b;
    }
}

// Matrix product a times b, so b acts on the state first. The nested calls in run_text therefore
// read from right to left in time.
M2 mul(const M2& a, const M2& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}
// The symmetric form, with half the angle on either side of zero. It differs from diag(1, e^it) by
// a phase on the whole state, which the comparison allows for because these rotations are not
// controlled.
M2 oracle_rz(double t) { return {std::polar(1.0, -t / 2), 0, 0, std::polar(1.0, t / 2)}; }
M2 rx(double t) { return {std::cos(t / 2), C(0, -std::sin(t / 2)), C(0, -std::sin(t / 2)), std::cos(t / 2)}; }
const M2 X = {0, 1, 1, 0};
const M2 H = {M_SQRT1_2, M_SQRT1_2, M_SQRT1_2, -M_SQRT1_2};
// The square root of X that has diagonal (1+i)/2: applied twice it gives exactly X. It equals
// rx(pi/2) up to a phase.
const M2 SX = {C(0.5, 0.5), C(0.5, -0.5), C(0.5, -0.5), C(0.5, 0.5)};

// Exchanges amplitudes from the index whose control bit is set and target bit clear, so a pair is
// swapped once. With c = 0 and t = 1, index 1 trades with 3.
void cx(State& s, unsigned c, unsigned t) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((i >> c & 1) && !(i >> t & 1)) std::swap(s[i], s[i | (std::size_t{1} << t)]);
    }
}
void oracle_cz(State& s, unsigned a, unsigned b) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((i >> a & 1) && (i >> b & 1)) s[i] = -s[i];
    }
}
// Three alternating CX gates exchange two bits. Starting from a = 1, b = 0 the pair goes through
// (1, 1) and (0, 1) and stays at (0, 1).
void swap_places(State& s, unsigned a, unsigned b) {
    cx(s, a, b);
    cx(s, b, a);
    cx(s, a, b);
}

// "0", "pi", "-pi/4", "3*pi/4" in radians.
double radians(const std::string& text) {
    // Zero is taken apart from the rest because the pattern below insists on the word pi.
    if (text == "0") return 0;
    // The groups are the sign, the multiplier and the divisor, and a missing number counts as 1:
    // "-3*pi/4" gives pi * 3 / 4, negated.
    static const std::regex form(R"((-)?(?:(\d+)\*)?pi(?:/(\d+))?)");
    std::smatch m;
    // This records a failure without leaving the function. With no group matched, the value
    // returned is then plain pi.
    if (!std::regex_match(text, m, form)) ADD_FAILURE() << "angle " << text;
    double v = pi * (m[2].matched ? std::stod(m[2]) : 1.0) / (m[3].matched ? std::stod(m[3]) : 1.0);
    return m[1].matched ? -v : v;
}

// One line of the native text, read once: its gate, places and angles in radians.
struct TextGate {
    std::string name;
    // For a gate on one place b stays 0 and run_text does not use it.
    unsigned a = 0, b = 0;
    std::vector<double> angles;
};

// Turns the writer's text into gates in order. Gate definitions are skipped along with the header
// and the measurements, so the meaning of a gate name comes from run_text and not from the text
// under test.
std::vector<TextGate> read_text(const std::string& text) {
    std::vector<TextGate> out;
    std::istringstream lines(text);
    std::string line;
    // "prx(pi/2, 0) $5;" splits into the name prx, the angle list "pi/2, 0" and the place 5. The
    // list and the second place are optional.
    static const std::regex gate(R"((\w+)(?:\(([^)]*)\))? \$(\d+)(?:, \$(\d+))?;)");
    while (std::getline(lines, line)) {
        if (line.starts_with("OPENQASM") || line.starts_with("include") || line.starts_with("gate ") ||
            line.starts_with("bit[") || line.starts_with("c[")) {
            continue;
        }
        std::smatch m;
        if (!std::regex_match(line, m, gate)) {
            ADD_FAILURE() << line;
            continue;
        }
        TextGate g;
        g.name = m[1];
        g.a = std::stoul(m[3]);
        g.b = m[4].matched ? std::stoul(m[4]) : 0;
        // A gate without parentheses leaves this stream empty, so the loop below does not run and
        // `angles` stays empty.
        std::stringstream list(m[2].str());
        // These three gates are written in decimal turns and the others in multiples of pi.
        // Converting here lets run_text work in radians throughout: zz(0.25) becomes pi/2.
        const bool in_turns = g.name == "gpi" || g.name == "gpi2" || g.name == "zz";
        for (std::string a; std::getline(list, a, ',');) {
            if (a.front() == ' ') a = a.substr(1);
            g.angles.push_back(in_turns ? 2 * pi * std::stod(a) : radians(a));
        }
        out.push_back(std::move(g));
    }
    return out;
}

// The gates on a state of the map's places, place p at bit p.
void run_text(const std::vector<TextGate>& gates, State& s) {
    for (const TextGate& g : gates) {
        const std::string& name = g.name;
        const unsigned a = g.a, b = g.b;
        if (name == "rz") apply1(s, a, oracle_rz(g.angles[0]));
        else if (name == "sx") apply1(s, a, SX);
        else if (name == "x") apply1(s, a, X);
        else if (name == "prx") apply1(s, a, mul(oracle_rz(g.angles[1]), mul(rx(g.angles[0]), oracle_rz(-g.angles[1]))));
        else if (name == "gpi") apply1(s, a, mul(oracle_rz(g.angles[0]), mul(X, oracle_rz(-g.angles[0]))));
        else if (name == "gpi2") apply1(s, a, mul(oracle_rz(g.angles[0]), mul(rx(pi / 2), oracle_rz(-g.angles[0]))));
        else if (name == "cz") oracle_cz(s, a, b);
        else if (name == "zz") {
            // The first CX leaves the parity of the two bits on b, the rotation gives even and odd
            // parity opposite half angles, and the second CX restores b.
            cx(s, a, b);
            apply1(s, b, oracle_rz(g.angles[0]));
            cx(s, a, b);
        } else if (name == "xx") {
            // Hadamards on both places turn the ZZ interaction between them into XX, and the
            // closing pair undoes that change of basis.
            apply1(s, a, H);
            apply1(s, b, H);
            cx(s, a, b);
            apply1(s, b, oracle_rz(g.angles[0]));
            cx(s, a, b);
            apply1(s, a, H);
            apply1(s, b, H);
        } else if (name == "move") swap_places(s, a, b);
        else ADD_FAILURE() << "gate " << name;
    }
}

// Matrices with their exact phases, unlike the rotations above. run_program may put controls on
// any of them, and a factor that is harmless on a whole state becomes a relative phase once it is
// controlled.
M2 compact_matrix(const CompactOp& op) {
    switch (op.gate) {
        case CompactGate::I: return {1, 0, 0, 1};
        case CompactGate::X: return X;
        case CompactGate::Y: return {0, C(0, -1), C(0, 1), 0};
        case CompactGate::Z: return {1, 0, 0, -1};
        case CompactGate::H: return H;
        case CompactGate::S: return {1, 0, 0, C(0, 1)};
        case CompactGate::Sdg: return {1, 0, 0, C(0, -1)};
        case CompactGate::T: return {1, 0, 0, std::polar(1.0, pi / 4)};
        case CompactGate::Tdg: return {1, 0, 0, std::polar(1.0, -pi / 4)};
        case CompactGate::P: return {1, 0, 0, std::polar(1.0, 2 * pi / std::ldexp(1.0, op.param))};
    }
    // A value outside the ten cases gives the zero matrix, which wipes out the amplitudes it
    // touches instead of passing for an identity.
    return {};
}

// Runs the logical program directly, with any number of controls. The controls are tested on the
// index with the target bit clear, which also settles its partner, since a control differs from
// the target.
void run_program(const CompactCircuit& c, State& s) {
    for (const CompactOp& op : c.ops) {
        const M2 m = compact_matrix(op);
        const std::size_t bit = std::size_t{1} << op.target;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (i & bit) continue;
            bool on = true;
            for (std::uint8_t q : op.controls) on = on && (i >> q & 1);
            if (!on) continue;
            const C a = s[i], b = s[i | bit];
            s[i] = m[0] * a + m[1] * b;
            s[i | bit] = m[2] * a + m[3] * b;
        }
    }
}

// Moves bit q of a logical index to bit layout[q]. With layout {2, 0}, logical 1 becomes 4 and
// logical 2 becomes 1. Places outside the layout keep bit 0, so they start and must end in the
// zero state.
std::size_t embed(std::size_t logical, const std::vector<std::uint16_t>& layout) {
    std::size_t out = 0;
    for (std::size_t q = 0; q < layout.size(); ++q) {
        if (logical >> q & 1) out |= std::size_t{1} << layout[q];
    }
    return out;
}

// Whether the native circuit does the program, up to one phase: on every basis input of up to
// three logical qubits, else on three random superpositions of all inputs (a unitary that
// differs from the program's by more than one phase moves them all differently).
::testing::AssertionResult equal_up_to_phase(const CompactCircuit& program, const NativeCircuit& native,
                                             std::size_t places, std::uint64_t seed = 1) {
    const std::vector<TextGate> gates = read_text(write_native_qasm(native));
    const std::size_t dim = std::size_t{1} << program.n_qubits;
    std::vector<State> inputs;
    if (program.n_qubits <= 3) {
        for (std::size_t i = 0; i < dim; ++i) {
            inputs.emplace_back(dim);
            inputs.back()[i] = 1;
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            State in(dim);
            for (C& a : in) {
                // The top 53 bits of a draw, scaled to [0, 1) and shifted to [-0.5, 0.5). The
                // state is left unnormalised, as both sides are linear in it.
                a = C(static_cast<double>(splitmix64_next(seed) >> 11) * 0x1p-53 - 0.5,
                      static_cast<double>(splitmix64_next(seed) >> 11) * 0x1p-53 - 0.5);
            }
            inputs.push_back(std::move(in));
        }
    }
    // Fixed by the first input and then held for the others. A phase chosen afresh per input would
    // hide an error such as a stray S, which on basis states shows up as nothing but a phase.
    std::optional<C> phase;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        State got(std::size_t{1} << places);
        for (std::size_t i = 0; i < dim; ++i) got[embed(i, native.layout)] = inputs[k][i];
        run_text(gates, got);
        // The residual rotations are not part of the text, so they are applied here after its
        // gates. An angle {1, 3} is an eighth of a turn, pi/4.
        for (const ResidualRotation& r : native.residual) {
            apply1(got, r.place, oracle_rz(2 * pi * static_cast<double>(r.angle.m) / std::ldexp(1.0, r.angle.k)));
        }
        State logical = inputs[k];
        run_program(program, logical);
        State want(got.size());
        for (std::size_t i = 0; i < logical.size(); ++i) want[embed(i, native.final_layout)] = logical[i];
        for (std::size_t i = 0; i < want.size() && !phase; ++i) {
            // The threshold keeps the division away from amplitudes that are mere rounding. A
            // basis input of at most three qubits has an output amplitude of at least 0.35, so a
            // phase is found before it is used.
            if (std::abs(want[i]) > 0.1) phase = got[i] / want[i];
        }
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (std::abs(got[i] - *phase * want[i]) > 1e-9) {
                return ::testing::AssertionFailure() << "input " << k << " amplitude " << i << ": " << got[i]
                                                     << " against " << *phase * want[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Draws 1 to 6 qubits and 3 to 10 gates. The stream is taken by reference and moves on with each
// draw, so adding or reordering a draw changes every circuit after it.
CompactCircuit oracle_random_circuit(std::uint64_t& stream) {
    const auto draw = [&](std::uint64_t n) { return splitmix64_next(stream) % n; };
    const std::uint8_t n = static_cast<std::uint8_t>(1 + draw(6));
    std::vector<CompactOp> ops;
    const std::size_t count = 3 + draw(8);
    for (std::size_t i = 0; i < count; ++i) {
        CompactOp op;
        op.gate = static_cast<CompactGate>(draw(10));
        op.target = static_cast<std::uint8_t>(draw(n));
        // At most three controls, and fewer than n, so the qubits other than the target suffice.
        // Taking them out of `free` keeps them distinct.
        const std::size_t controls = draw(std::min<std::uint64_t>(4, n));
        std::vector<std::uint8_t> free;
        for (std::uint8_t q = 0; q < n; ++q) {
            if (q != op.target) free.push_back(q);
        }
        for (std::size_t c = 0; c < controls && !free.empty(); ++c) {
            const std::size_t at = draw(free.size());
            op.controls.push_back(free[at]);
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // The smallest exponent is 1, half a turn, and the largest is 6, a sixty-fourth. Other
        // gates do not read the parameter.
        if (op.gate == CompactGate::P) op.param = static_cast<std::uint16_t>(1 + draw(6));
        ops.push_back(std::move(op));
    }
    return test::circuit(n, std::move(ops));
}

// No two qubits are coupled directly here, so any interaction has to pass through resonator 6, and
// all six qubits may move into it.
DeviceMap all_movers_star() {
    auto map = resonator_map(7, {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}}, {6},
                             {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}});
    EXPECT_TRUE(map);
    return *map;
}

TEST(NativeOracle, RandomCircuitsOnLinesRingsAndResonatorsInEveryBasis) {
    std::uint64_t stream = 20240611;
    const std::vector<std::pair<const char*, DeviceMap>> maps = {
        {"line 7", test::line_map(7)},
        {"ring 7", test::ring_map(7)},
        {"resonator star", test::resonator_star()},
        {"all movers", all_movers_star()},
    };
    std::size_t compiled_count = 0, swaps = 0, moves = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const CompactCircuit program = oracle_random_circuit(stream);
        for (const auto& [name, map] : maps) {
            for (NativeBasis basis : kNativeBases) {
                auto native = compile_native(program, basis, map);
                // A basis without resonator support must refuse such a map with a coupling error,
                // and that refusal does not count as compiled.
                if (!map.resonators.empty() && !native_basis_takes_resonators(basis)) {
                    ASSERT_FALSE(native);
                    EXPECT_EQ(native.error().kind, NativeCheckError::Kind::Coupling);
                    continue;
                }
                ASSERT_TRUE(native) << name << " " << native.error().display();
                EXPECT_TRUE(equal_up_to_phase(program, *native, map.places()))
                    << name << " " << native_basis_name(basis) << " trial " << trial;
                // The toolchain's own check has to agree with the simulation above.
                auto checked = check_native(*native, program.ops, map);
                EXPECT_TRUE(checked) << name << " " << (checked ? "" : checked.error().display());
                ++compiled_count;
                swaps += native->swaps;
                for (const NativeGate& g : native->gates) moves += g.kind == NativeGateKind::Move;
            }
        }
    }
    // Twelve per trial: the two plain maps under every basis, and the two resonator maps under the
    // bases that take them. A change to the list of bases changes this number.
    EXPECT_EQ(compiled_count, 20u * 12u);
    EXPECT_GT(swaps, 0u);  // routing was exercised
    EXPECT_GT(moves, 0u);  // and so were the resonators
}

// Runs lowering, routing and finishing one by one, so that the starting layout can be dictated
// instead of chosen by compile_native.
TEST(NativeOracle, LayoutsOfTheCaller) {
    std::uint64_t stream = 7;
    const DeviceMap ring = test::ring_map(7);
    const ParentTable parents = breadth_first_paths(ring.reach);
    for (int trial = 0; trial < 10; ++trial) {
        const CompactCircuit program = oracle_random_circuit(stream);
        std::vector<std::uint16_t> layout;
        // Gives 2, 5, 1, 4, 0, 3, which are distinct because 3 and 7 share no factor. Consecutive
        // qubits start three steps apart on the ring, so gates between them need routing.
        for (std::uint8_t q = 0; q < program.n_qubits; ++q) layout.push_back(static_cast<std::uint16_t>((3 * q + 2) % 7));
        auto lowered = lowered_for(program, NativeBasis::prxrzxx, ring);
        ASSERT_TRUE(lowered);
        auto routed = route_with_layout(*lowered, layout, parents, ring.reach);
        ASSERT_TRUE(routed);
        auto gates = finish_native(routed->ops, NativeBasis::prxrzxx, ring);
        ASSERT_TRUE(gates);
        NativeCircuit native;
        // The start is the layout handed to the router, but the end has to be the router's, since
        // its swaps may have moved the qubits.
        native.layout = layout;
        native.final_layout = routed->final_layout;
        native.gates = gates->gates;
        native.residual = gates->residual;
        native.basis = NativeBasis::prxrzxx;
        native.qubits = program.n_qubits;
        EXPECT_TRUE(equal_up_to_phase(program, native, 7));
    }
}

}  // namespace
}  // namespace vop::targets
