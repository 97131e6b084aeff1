/*
 * Builds the JSON answer of one debugger step from a session. debug_state_report checks the probe
 * qubits, writes the path's fields, then branches on the form the state is held in. A density
 * matrix is summarised from its own entries; the two pure forms first pass through
 * state_as_doubles, so the amplitudes, Bloch vectors and entanglement below share one index order,
 * qubit q at bit n-1-q. Both branches sort with rank and spell basis states with bit_string, so
 * their lists agree in order and notation.
 */
#include "debug/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/bits.hpp"
#include "core/portable_math.hpp"
#include "debug/lines.hpp"
#include "debug/reduced.hpp"
#include "debug/stepping.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "catalog/run_method.hpp"

namespace vop::debug {

namespace {

constexpr std::uint32_t probe_limit = 6;
constexpr double pi = 3.141592653589793;

// A probability with the basis index it came from, so that sorting does not lose which state it
// belongs to.
struct Ranked {
    double p = 0.0;
    std::uint64_t index = 0;
};

// Likeliest first. The comparison is on integer keys, which stay a strict order for whatever
// double comes in, and the index breaks ties, so the result does not depend on std::sort being
// unstable. Probabilities 0.25, 0.5, 0.25 at indices 0, 1, 2 come out as indices 1, 0, 2.
void rank(std::vector<Ranked>& list) {
    std::sort(list.begin(), list.end(), [](const Ranked& a, const Ranked& b) {
        const std::uint64_t ka = total_order_key(a.p);
        const std::uint64_t kb = total_order_key(b.p);
        if (ka != kb) return ka > kb;
        return a.index < b.index;
    });
}

// Shifts pick the bytes, lowest first, so the digest does not depend on the host's byte order: 258
// (0x102) goes in as 02 01 00 00.
void put_u32_le(Blake3& hash, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) hash.update_byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_double_le(Blake3& hash, double v) {
    const std::uint64_t b = double_bits(v);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(b >> (8 * i));
    hash.update(std::span<const std::uint8_t>(bytes, 8));
}

// Hashes the tag, a 0x01 byte, n, then re and im interleaved entry by entry. This sequence is the
// digest's definition: reordering or dropping a part changes every digest. The tag keeps a state
// vector and a density matrix with equal numbers apart. im is read up to re's length, so it must
// be at least as long.
std::string doubles_digest(std::string_view tag, std::uint32_t n, std::span<const double> re,
                           std::span<const double> im) {
    Blake3 hash;
    hash.update(tag);
    hash.update_byte(0x01);
    put_u32_le(hash, n);
    for (std::size_t i = 0; i < re.size(); ++i) {
        put_double_le(hash, re[i]);
        put_double_le(hash, im[i]);
    }
    return hex_digest(hash.finish());
}

// A decision without a source line, or a reset, which has no classical bit, still carries the key
// with null, so each entry has the same members.
Json decision_json(const Decision& d) {
    Json out = Json::object();
    out["position"] = d.position;
    out["step"] = d.step;
    out["kind"] = d.reset ? "reset" : "measure";
    out["line"] = d.line ? Json(*d.line) : Json(nullptr);
    out["qubit"] = d.qubit;
    out["bit"] = d.bit ? Json(*d.bit) : Json(nullptr);
    out["outcome"] = d.outcome;
    out["p"] = run::json_number(d.p);
    out["by"] = d.by;
    return out;
}

// Sorts a copy, which brings duplicates side by side and the largest index to the back; the
// caller's order must survive, since it decides the bit order of the reduced matrix. With n = 3,
// {2, 0} passes, while {1, 1}, {3} and an empty list are refused. No probe at all is fine.
Status check_probe(const ReportOptions& options, std::uint32_t n) {
    if (!options.probe_qubits) return {};
    std::vector<std::uint32_t> sorted = *options.probe_qubits;
    std::sort(sorted.begin(), sorted.end());
    // The emptiness test has to come first, because back() on an empty vector is undefined.
    const bool fits = !sorted.empty() && sorted.size() <= probe_limit && sorted.back() < n &&
                      std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    if (fits) return {};
    return fail("probe.qubits: from 1 to " + std::to_string(probe_limit) + " of the program's " + std::to_string(n) +
                " qubits, each once");
}

// One reduction over the full state for each qubit, so the cost grows as n times 2^n.
Json bloch_list(PureView view, std::uint32_t n) {
    Json out = Json::array();
    for (std::uint32_t q = 0; q < n; ++q) {
        const std::uint32_t one[1] = {q};
        out.push_back(bloch_entry(q, reduce_pure(view, n, one)));
    }
    return out;
}

Json pure_state(const DebugSession& session, const DoubleState& doubles, std::uint32_t n, std::uint64_t top) {
    Json out = Json::object();
    // The exact state is digested from its fixed-point amplitudes rather than from the converted
    // doubles, which here serve only the numbers shown.
    if (const auto* exact = std::get_if<ExactState>(&session.state)) {
        out["digest"] = hex_digest(statevector_digest(*exact));
    } else {
        out["digest"] = doubles_digest("vop:quantum-debug-statevector", n, doubles.re, doubles.im);
    }
    double norm = 0.0;
    std::vector<Ranked> nonzero;
    // The norm is summed in index order before ranking, and is reported as found: the amplitudes
    // are not rescaled by it.
    for (std::size_t i = 0; i < doubles.re.size(); ++i) {
        const double p = doubles.re[i] * doubles.re[i] + doubles.im[i] * doubles.im[i];
        norm += p;
        if (p > 0.0) nonzero.push_back(Ranked{p, i});
    }
    out["norm"] = run::json_number(norm);
    out["purity"] = 1;
    rank(nonzero);
    Json amplitudes = Json::array();
    // Only the list is cut to top; the count written below still covers every nonzero entry.
    for (std::size_t k = 0; k < nonzero.size() && k < top; ++k) {
        const std::uint64_t i = nonzero[k].index;
        const double re = doubles.re[i];
        const double im = doubles.im[i];
        Json entry = Json::object();
        entry["bits"] = bit_string(i, n);
        entry["re"] = run::json_number(re);
        entry["im"] = run::json_number(im);
        entry["p"] = run::json_number(nonzero[k].p);
        // The phase is in units of π, so the amplitude i gives 0.5 and -1 gives 1. At p of 1e-24
        // or less, a magnitude of about 1e-12, the angle would be mostly rounding noise, so 0 is
        // written. The smallest nonzero fixed-point amplitude, 2^-30, has p near 8.7e-19 and keeps
        // its phase.
        entry["phase"] = run::json_number(nonzero[k].p <= 1e-24 ? 0.0 : portable_atan2(im, re) / pi);
        amplitudes.push_back(std::move(entry));
    }
    out["nonzero"] = nonzero.size();
    out["of"] = doubles.re.size();
    out["amplitudes"] = std::move(amplitudes);
    return out;
}

// Maps the three results of check_cut to JSON: null when there is no cut, an object with the note
// when the cut was refused, and otherwise compute's answer. compute runs only on a checked cut, so
// the lambdas passed in need no checks of their own.
Json entanglement_of(const CutCheck& cut, const auto& compute) {
    if (std::holds_alternative<std::monostate>(cut)) return nullptr;
    if (const auto* note = std::get_if<std::string>(&cut)) {
        Json out = Json::object();
        out["note"] = *note;
        return out;
    }
    return compute(std::get<std::vector<std::uint32_t>>(cut));
}

// Compares the noisy state with the noiseless one that follows the same path. When that state is
// absent, the note stands in place of the numbers. trace must be the trace of rho, since it
// normalises the fidelity.
Json ideal_json(const DebugSession& session, const DensityState& rho, double trace, std::uint64_t top) {
    Json out = Json::object();
    if (!session.ideal) {
        out["note"] = session.ideal_note.value_or("");
        return out;
    }
    const StateVector& psi = *session.ideal;
    const std::uint32_t n = rho.n;
    std::vector<double> q(psi.re.size());
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = psi.im[i] * psi.im[i] + psi.re[i] * psi.re[i];
    out["probabilities"] = top_probabilities(q, n, top).entries;
    const std::uint64_t dim = std::uint64_t{1} << n;
    double f = 0.0;
    for (std::uint64_t a = 0; a < dim; ++a) {
        for (std::uint64_t b = 0; b < dim; ++b) {
            const double rr = rho.vec.re[a * dim + b];
            const double ri = rho.vec.im[a * dim + b];
            // The real part of conj(ψ_a) ρ_ab ψ_b. The first bracket is the real part of conj(ψ_a)
            // ρ_ab and the second its imaginary part, hence the minus sign. The imaginary part of
            // the whole sum is not kept, as it cancels for a Hermitian ρ.
            f += (ri * psi.im[a] + rr * psi.re[a]) * psi.re[b] - (ri * psi.re[a] - rr * psi.im[a]) * psi.im[b];
        }
    }
    // Dividing by the trace removes any drift in ρ's scale: a sum of 0.49 at trace 0.98 gives 0.5.
    out["fidelity"] = run::json_number(f / trace);
    out["bloch"] = bloch_list(PureView{psi.re, psi.im}, n);
    out["note"] = "the same path without noise: its probabilities, and ⟨ψ|ρ|ψ⟩, the noisy state's fidelity to it";
    return out;
}

}  // namespace

std::string bit_string(std::uint64_t index, std::uint32_t n) {
    std::string out(n, '0');
    // The lowest index bit is written first. As qubit q sits at bit n-1-q, the leftmost character
    // is the last qubit: index 1 with n = 3 gives "100", qubit 2 set. The bound of 64 keeps the
    // shift defined, and characters beyond it stay '0'.
    for (std::uint32_t k = 0; k < n && k < 64; ++k) {
        if ((index >> k) & 1) out[k] = '1';
    }
    return out;
}

TopList top_probabilities(std::span<const double> p, std::uint32_t n, std::uint64_t top) {
    std::vector<Ranked> kept;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The threshold drops rounding residue, and a NaN fails the comparison too, so it is never
        // listed.
        if (p[i] > 1e-12) kept.push_back(Ranked{p[i], i});
    }
    rank(kept);
    // The count is taken before the cut to top, so a reader can tell that a list was shortened.
    TopList out{Json::array(), kept.size()};
    for (std::size_t k = 0; k < kept.size() && k < top; ++k) {
        Json entry = Json::object();
        entry["bits"] = bit_string(kept[k].index, n);
        entry["p"] = run::json_number(kept[k].p);
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// The switch has no default, so a value outside the enum would return an empty object; a new
// method needs its own case here.
Json method_accuracy(DebugMethod method) {
    Json out = Json::object();
    switch (method) {
        case DebugMethod::Exact:
            out["class"] = "bit-exact";
            out["note"] =
                "the fixed-point state the exact method runs (amplitudes at 2^-30), the same bits on every machine; "
                "each operation lowered exactly up to a global phase, so phases are relative; a measurement "
                "renormalises in the same fixed point";
            break;
        case DebugMethod::Statevector:
            out["class"] = "exact";
            out["note"] = "double precision, each gate applied on its own (a run fuses gates, so its last bits may differ)";
            break;
        case DebugMethod::DensityMatrix:
            out["class"] = "exact";
            out["note"] =
                "the noisy state itself under the job's noise model, in double precision; each gate followed by its "
                "noise as the engine's noisy methods apply it";
            break;
    }
    return out;
}

// The arrays come back empty for a density matrix, so callers handle that form first, as
// debug_state_report does.
DoubleState state_as_doubles(const DebugState& state) {
    DoubleState out;
    if (const auto* vector = std::get_if<StateVector>(&state)) {
        out.re = vector->re;
        out.im = vector->im;
    } else if (const auto* exact = std::get_if<ExactState>(&state)) {
        const std::uint32_t n = exact->n;
        const std::size_t size = exact->amplitudes.size();
        out.re.assign(size, 0.0);
        out.im.assign(size, 0.0);
        for (std::size_t i = 0; i < size; ++i) {
            // Moves qubit b from bit b to bit n-1-b. With n = 3, index 1 (qubit 0 set) lands at 4,
            // and index 2 stays at 2.
            std::size_t reversed = 0;
            for (std::uint32_t b = 0; b < n; ++b) {
                if ((i >> b) & 1) reversed |= std::size_t{1} << (n - 1 - b);
            }
            // Fixed point to double: a stored 2^29 becomes 0.5. Scaling by a power of two changes
            // only the exponent, so it adds no rounding.
            out.re[reversed] = static_cast<double>(exact->amplitudes[i].re) * 0x1p-30;
            out.im[reversed] = static_cast<double>(exact->amplitudes[i].im) * 0x1p-30;
        }
    }
    return out;
}

Result<Json> debug_state_report(const DebugSession& session, const ReportOptions& options) {
    const std::uint32_t n = session.program.num_qubits;
    // Done before anything is built, as the reductions below take the probe qubits as valid.
    if (auto checked = check_probe(options, n); !checked) return fail(checked.error());

    Json out = Json::object();
    out["ok"] = true;
    out["method"] = debug_method_word(session.method);
    out["accuracy"] = method_accuracy(session.method);
    out["qubits"] = n;
    out["bits"] = session.program.num_bits;
    out["position"] = session.position;
    // Past the last step there is no text to ask for, so "next" becomes null.
    const bool at_end = session.next_step >= session.steps.size();
    out["at_end"] = at_end;
    out["next"] = at_end ? Json(nullptr) : debug_step_text(session, session.next_step);
    out["last"] = session.trail.empty() ? Json(nullptr) : debug_step_text(session, session.trail.back());
    Json decisions = Json::array();
    Json outcomes = Json::array();
    for (const Decision& d : session.decisions) {
        decisions.push_back(decision_json(d));
        // The path a later request sends back: branching decisions only.
        if (d.branching) outcomes.push_back(d.outcome);
    }
    out["decisions"] = std::move(decisions);
    out["outcomes"] = std::move(outcomes);
    out["weight"] = run::json_number(session.weight);
    // Highest bit first, so bit 0 is the rightmost character: three bits with only bit 0 set read
    // "001". A bit that the session's register does not hold reads as 0, and a program without
    // bits gives an empty string.
    std::string classical;
    for (std::uint32_t b = session.program.num_bits; b-- > 0;) {
        classical += b < session.bits.size() && session.bits[b] != 0 ? '1' : '0';
    }
    out["classical"] = classical;
    // Unlike a bad probe, a bad cut does not fail the report; its message ends up as the note
    // under "entanglement".
    const CutCheck cut = check_cut(options.cut, n);

    Json state;
    if (const auto* rho = std::get_if<DensityState>(&session.state)) {
        const std::uint64_t dim = std::uint64_t{1} << n;
        double t = 0.0;
        // Diagonal entry (i, i) of the row-major matrix lies at i * dim + i.
        for (std::uint64_t i = 0; i < dim; ++i) t += rho->vec.re[i * dim + i];
        double squares = 0.0;
        for (std::size_t i = 0; i < rho->vec.re.size(); ++i) {
            // For a Hermitian matrix Tr(ρ²) equals the sum of |ρ_ab|², which avoids a matrix
            // product. Divided by t² below, it does not depend on scale: one fully mixed qubit
            // gives 0.25 + 0.25 = 0.5.
            squares += rho->vec.im[i] * rho->vec.im[i] + rho->vec.re[i] * rho->vec.re[i];
        }
        std::vector<double> p(dim);
        // Normalised, so the listed probabilities sum to 1 even when the trace, reported as it is,
        // has drifted.
        for (std::uint64_t i = 0; i < dim; ++i) p[i] = rho->vec.re[i * dim + i] / t;
        const TopList list = top_probabilities(p, n, options.top);
        state = Json::object();
        state["digest"] = doubles_digest("vop:quantum-debug-density", n, rho->vec.re, rho->vec.im);
        state["trace"] = run::json_number(t);
        state["purity"] = run::json_number(squares / (t * t));
        state["nonzero"] = list.count;
        state["of"] = dim;
        state["probabilities"] = list.entries;

        Json bloch = Json::array();
        for (std::uint32_t q = 0; q < n; ++q) {
            const std::uint32_t one[1] = {q};
            bloch.push_back(bloch_entry(q, reduce_density(*rho, one)));
        }
        out["bloch"] = std::move(bloch);
        if (options.probe_qubits) out["reduced"] = reduced_entry(*options.probe_qubits, reduce_density(*rho, *options.probe_qubits));
        out["entanglement"] = entanglement_of(cut, [&](const std::vector<std::uint32_t>& c) { return mixed_entanglement(*rho, c); });
        // A density matrix can also be stepped without noise; then there is no separate ideal path
        // and the key is left out.
        if (session.noise) out["ideal"] = ideal_json(session, *rho, t, options.top);
    } else {
        const DoubleState doubles = state_as_doubles(session.state);
        // The spans point into doubles, which must therefore outlive the view and the lambda that
        // captures it.
        const PureView view{doubles.re, doubles.im};
        state = pure_state(session, doubles, n, options.top);
        out["bloch"] = bloch_list(view, n);
        if (options.probe_qubits) out["reduced"] = reduced_entry(*options.probe_qubits, reduce_pure(view, n, *options.probe_qubits));
        out["entanglement"] = entanglement_of(cut, [&](const std::vector<std::uint32_t>& c) { return pure_entanglement(view, n, c); });
    }
    out["state"] = std::move(state);

    if (options.length) {
        // Runs a copy to the end of its path, so the cost is that of all remaining steps.
        // evolve_path yields false when nothing is left, and an error on the way fails the whole
        // report.
        DebugSession copy = session;
        while (true) {
            auto taken = evolve_path(copy);
            if (!taken) return fail(taken.error());
            if (!*taken) break;
        }
        out["length"] = copy.position;
    }
    if (options.outline) {
        Json outline = Json::array();
        for (std::uint64_t s = 0; s < session.steps.size(); ++s) {
            const auto kind = session.steps[s].kind();
            // Jumps are left out, so an entry's place in the outline need not equal its step
            // index.
            if (kind == qasm::Step::Kind::JumpIf || kind == qasm::Step::Kind::Goto) continue;
            outline.push_back(debug_step_text(session, s));
        }
        out["outline"] = std::move(outline);
    }
    return out;
}

}  // namespace vop::debug
