/*
 * Writes a detector circuit as text by laying out the qubits, collecting sorted index lists and
 * appending lines to one string. Layout puts data qubits on odd coordinates and measure qubits on
 * even ones. memory_circuit_text turns it into D, A and XA, and the order of D and A is also the
 * order in which results are recorded. Detectors name results by offsets back from the end of the
 * record, so their lines must come before anything further is measured.
 */
#include "sim/detector/memory_circuit.hpp"

#include <algorithm>
#include <vector>

#include "core/double_text.hpp"

namespace vop::detector {

namespace {

struct Qubit {
    std::uint32_t x = 0, y = 0, index = 0;
    bool x_type = false;
};

struct Layout {
    std::uint32_t d = 0;
    std::vector<Qubit> data;     // layout order: i outer, j inner
    std::vector<Qubit> measure;  // layout order: a outer, b inner

    // Numbers row by row with a stride of 2d + 1. Data and measure qubits with the same y / 2 stay
    // apart because x is odd for one and even for the other: at d = 3, (1, 3) gives 1 + 7 = 8 and
    // (2, 2) gives 2 + 7 = 9.
    std::uint32_t index_of(std::uint32_t x, std::uint32_t y) const { return x + (y / 2) * (2 * d + 1); }

    explicit Layout(std::uint32_t distance) : d(distance) {
        for (std::uint32_t i = 0; i < d; ++i) {
            for (std::uint32_t j = 0; j < d; ++j) data.push_back({2 * i + 1, 2 * j + 1, index_of(2 * i + 1, 2 * j + 1), false});
        }
        // The interior is full, while the edges keep alternate checks: Z type where a is 0 or d, X
        // type where b is 0 or d. The edges continue the interior checkerboard, in which unequal
        // parities of a and b mean X. At d = 3 this gives 4 interior and 4 edge checks.
        for (std::uint32_t a = 0; a <= d; ++a) {
            for (std::uint32_t b = 0; b <= d; ++b) {
                bool present = false, x_type = false;
                if (a == 0) {
                    present = b > 0 && b < d && b % 2 == 0;
                } else if (a == d) {
                    present = b > 0 && b < d && b % 2 == d % 2;
                } else if (b == 0) {
                    present = a % 2 == 1, x_type = true;
                } else if (b == d) {
                    present = a % 2 != d % 2, x_type = true;
                } else {
                    present = true, x_type = a % 2 != b % 2;
                }
                if (present) measure.push_back({2 * a, 2 * b, index_of(2 * a, 2 * b), x_type});
            }
        }
    }

    // Signed, because the neighbour of an edge check can lie at -1; callers cast back to unsigned
    // once this has passed.
    bool data_at(long x, long y) const {
        return x > 0 && y > 0 && x < 2 * static_cast<long>(d) && y < 2 * static_cast<long>(d) && x % 2 == 1 && y % 2 == 1;
    }
};

std::string join(const std::vector<std::uint32_t>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(items[i]);
    }
    return out;
}

std::string rec(long offset) { return "rec[" + std::to_string(offset) + "]"; }

}  // namespace

Result<std::string> memory_circuit_text(std::uint32_t d, std::uint32_t rounds, double p) {
    if (d < 2 || rounds == 0) return fail("distance ≥ 2 and at least one round");
    const Layout layout(d);
    const bool noise = p != 0.0;
    const std::string ps = double_plain_text(p);

    std::vector<std::uint32_t> D, A, XA;
    for (const Qubit& q : layout.data) D.push_back(q.index);
    for (const Qubit& q : layout.measure) {
        A.push_back(q.index);
        if (q.x_type) XA.push_back(q.index);
    }
    std::sort(D.begin(), D.end());
    std::sort(A.begin(), A.end());
    std::sort(XA.begin(), XA.end());
    const long nD = static_cast<long>(D.size());
    const long nA = static_cast<long>(A.size());
    // The index must be in the list, since lower_bound would otherwise give the slot of the next
    // larger one.
    const auto position = [](const std::vector<std::uint32_t>& list, std::uint32_t index) {
        return static_cast<long>(std::lower_bound(list.begin(), list.end(), index) - list.begin());
    };

    // The four CX layers.
    static constexpr int x_offsets[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // X and Z checks swap their middle two steps. An X and a Z check meeting on one data qubit
    // there would differ by 2 in both coordinates, which makes them the same type, so no qubit is
    // used twice in a layer. The swap also makes a fault spreading from a measure qubit to its
    // last two data qubits run across the matching logical operator, not along it.
    static constexpr int z_offsets[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    std::vector<std::uint32_t> layers[4];
    for (int l = 0; l < 4; ++l) {
        for (bool x_type : {true, false}) {
            for (const Qubit& m : layout.measure) {
                if (m.x_type != x_type) continue;
                const int* off = x_type ? x_offsets[l] : z_offsets[l];
                const long nx = static_cast<long>(m.x) + off[0], ny = static_cast<long>(m.y) + off[1];
                if (!layout.data_at(nx, ny)) continue;
                const std::uint32_t n = layout.index_of(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny));
                // CX takes its list in pairs, control first: the measure qubit controls for an X
                // check and is the target for a Z check.
                if (x_type) {
                    layers[l].push_back(m.index), layers[l].push_back(n);
                } else {
                    layers[l].push_back(n), layers[l].push_back(m.index);
                }
            }
        }
    }

    std::string out;
    const auto line = [&](const std::string& ind, const std::string& text) { out += ind + text + "\n"; };
    // MR leaves the measure qubits reset, so a following round needs no R line. The X_ERROR before
    // MR flips the result, the one after it the reset state. Each call adds nA results in the
    // order of A.
    const auto round = [&](const std::string& ind) {
        if (noise) line(ind, "DEPOLARIZE1(" + ps + ") " + join(D));
        line(ind, "H " + join(XA));
        if (noise) line(ind, "DEPOLARIZE1(" + ps + ") " + join(XA));
        line(ind, "TICK");
        for (const auto& layer : layers) {
            line(ind, "CX " + join(layer));
            if (noise) line(ind, "DEPOLARIZE2(" + ps + ") " + join(layer));
            line(ind, "TICK");
        }
        line(ind, "H " + join(XA));
        if (noise) line(ind, "DEPOLARIZE1(" + ps + ") " + join(XA));
        line(ind, "TICK");
        if (noise) line(ind, "X_ERROR(" + ps + ") " + join(A));
        line(ind, "MR " + join(A));
        if (noise) line(ind, "X_ERROR(" + ps + ") " + join(A));
    };

    std::vector<Qubit> all(layout.data);
    all.insert(all.end(), layout.measure.begin(), layout.measure.end());
    std::sort(all.begin(), all.end(), [](const Qubit& a, const Qubit& b) { return a.index < b.index; });
    for (const Qubit& q : all) {
        line("", "QUBIT_COORDS(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ") " + std::to_string(q.index));
    }
    if (!noise) {
        std::vector<std::uint32_t> both(D);
        both.insert(both.end(), A.begin(), A.end());
        line("", "R " + join(both));
    } else {
        line("", "R " + join(D));
        line("", "X_ERROR(" + ps + ") " + join(D));
        line("", "R " + join(A));
        line("", "X_ERROR(" + ps + ") " + join(A));
    }
    line("", "TICK");
    round("");
    // Data start in zero, so Z checks have a known first result, while X checks are random and get
    // no detector yet. At d = 3 the check at (0, 4) has index 14, slot 4 of 8, hence rec[-4].
    for (const Qubit& m : layout.measure) {
        if (m.x_type) continue;
        line("", "DETECTOR(" + std::to_string(m.x) + ", " + std::to_string(m.y) + ", 0) " +
                     rec(position(A, m.index) - nA));
    }
    if (rounds >= 2) {
        const std::string ind = rounds >= 3 ? "    " : "";
        if (rounds >= 3) line("", "REPEAT " + std::to_string(rounds - 1) + " {");
        line(ind, "TICK");
        round(ind);
        // Must precede the detectors: they are written with time 0 and land one step later through
        // this shift.
        line(ind, "SHIFT_COORDS(0, 0, 1)");
        for (std::uint32_t index : A) {
            const auto it = std::find_if(layout.measure.begin(), layout.measure.end(),
                                         [&](const Qubit& q) { return q.index == index; });
            const long k = position(A, index);
            line(ind, "DETECTOR(" + std::to_string(it->x) + ", " + std::to_string(it->y) + ", 0) " + rec(k - nA) + " " +
                          rec(k - 2 * nA));
        }
        if (rounds >= 3) line("", "}");
    }
    if (noise) line("", "X_ERROR(" + ps + ") " + join(D));
    line("", "M " + join(D));
    // Compares each Z check, recomputed from the data readout, with its last measured result,
    // which M has pushed back by nD. At d = 3, (0, 4) gives rec[-3] rec[-6] from data slots 6 and
    // 3 of 9, then 4 - 9 - 8, rec[-13].
    for (const Qubit& m : layout.measure) {
        if (m.x_type) continue;
        std::vector<long> offsets;
        for (const auto& off : z_offsets) {
            const long nx = static_cast<long>(m.x) + off[0], ny = static_cast<long>(m.y) + off[1];
            if (!layout.data_at(nx, ny)) continue;
            offsets.push_back(position(D, layout.index_of(static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny))) - nD);
        }
        std::sort(offsets.begin(), offsets.end(), [](long a, long b) { return a > b; });
        std::string text = "DETECTOR(" + std::to_string(m.x) + ", " + std::to_string(m.y) + ", 1)";
        for (long o : offsets) text += " " + rec(o);
        text += " " + rec(position(A, m.index) - nD - nA);
        line("", text);
    }
    // The data row y = 1 carries the logical Z. Its indices are the smallest in D, so at d = 3 the
    // slots 0 to 2 give rec[-7] rec[-8] rec[-9].
    std::vector<long> bottom;
    for (std::uint32_t x = 1; x < 2 * d; x += 2) bottom.push_back(position(D, layout.index_of(x, 1)) - nD);
    std::sort(bottom.begin(), bottom.end(), [](long a, long b) { return a > b; });
    std::string observable = "OBSERVABLE_INCLUDE(0)";
    for (long o : bottom) observable += " " + rec(o);
    line("", observable);
    return out;
}

}  // namespace vop::detector
