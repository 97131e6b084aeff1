/*
 * Lays out a triangular colour code on a skewed grid and derives its supports, colours and
 * qubit-to-plaquette table. The first pass sorts the grid points into plaquettes and qubits, each
 * kind numbered from 0 in row order; the later passes look those numbers up through the grid, so
 * it must be filled first. Distance 3 gives 3 plaquettes and 7 qubits.
 */
#include "qec/codes/colour.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vop::qec {

namespace {

constexpr int directions[6][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {-1, 1}};

struct Cell {
    bool plaquette = false;
    std::uint64_t number = 0;
};

}  // namespace

ColourCode triangular_color_code(std::uint64_t d) {
    if (d < 3 || d % 2 == 0) throw std::logic_error("a triangular colour code needs an odd distance >= 3");
    const std::int64_t m = static_cast<std::int64_t>(3 * (d - 1) / 2);
    const auto at = [m](std::int64_t x, std::int64_t y) { return static_cast<std::size_t>(y * (m + 1) + x); };
    const auto exists = [m](std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x + y <= m; };
    std::vector<Cell> grid(static_cast<std::size_t>((m + 1) * (m + 1)));
    ColourCode out;
    for (std::int64_t y = 0; y <= m; ++y) {
        for (std::int64_t x = 0; x <= m - y; ++x) {
            Cell& cell = grid[at(x, y)];
            const Site site{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
            // The % operator keeps the sign of a negative left side, hence the added 3: at (0, 2)
            // the remainder -2 becomes 1, a plaquette.
            if ((((x - y) % 3) + 3) % 3 == 1) {
                cell = {true, out.plaquette_sites.size()};
                out.plaquette_sites.push_back(site);
            } else {
                cell = {false, out.qubit_sites.size()};
                out.qubit_sites.push_back(site);
            }
        }
    }
    const std::uint64_t P = out.plaquette_sites.size();
    Supports supports;
    for (const Site& s : out.plaquette_sites) {
        Support support;
        for (const auto& dir : directions) {
            const std::int64_t x = s.first + dir[0];
            const std::int64_t y = s.second + dir[1];
            // Each step in directions changes x - y by 1 or 2 either way, so a plaquette's
            // neighbours are always qubits and need no test.
            if (exists(x, y)) support.push_back(grid[at(x, y)].number);
        }
        std::sort(support.begin(), support.end());
        supports.push_back(std::move(support));
        out.colors.push_back(static_cast<std::uint8_t>(s.first % 3));
    }
    for (const Site& s : out.qubit_sites) {
        // Colours without a plaquette next to the qubit keep their boundary node. At distance 3
        // the corner qubit (0, 0) touches only plaquette 0, of colour 1, and gets {3, 0, 5}.
        std::array<std::uint64_t, 3> slots{P, P + 1, P + 2};
        for (const auto& dir : directions) {
            const std::int64_t x = s.first + dir[0];
            const std::int64_t y = s.second + dir[1];
            if (!exists(x, y) || !grid[at(x, y)].plaquette) continue;
            const std::uint64_t p = grid[at(x, y)].number;
            slots[out.colors[p]] = p;
        }
        out.plaquettes_of_qubit.push_back(slots);
    }
    Supports checks = supports;
    out.code = code_from_supports("color:666:d" + std::to_string(d), out.qubit_sites.size(), std::move(checks),
                                  std::move(supports));
    out.distance = d;
    return out;
}

}  // namespace vop::qec
