/*
 * Computes the points at which each code family is drawn, as JSON arrays in the order of the
 * qubits, checks and stabs. The surface layout averages the code's supports and the colour layout
 * converts stored lattice sites. The toric and bicycle layouts work from the index alone, so they
 * have to follow the numbering their code builders use.
 */
#include <cmath>

#include "qec/codes/named.hpp"

namespace vop::qec {

namespace {

// Six decimals, so a mean of 1/3 is written as 0.333333.
double rounded(double v) { return std::round(v * 1000000.0) / 1000000.0; }

// A value that is not finite becomes null, JSON having no number for it.
Json coordinate(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json point(double x, double y) { return Json::array({coordinate(x), coordinate(y)}); }

// Each support at the mean of its qubits' points.
Json means(const Supports& supports, const std::vector<std::pair<double, double>>& at) {
    // Each index must be below at.size(), since the lookup is unchecked. An empty support divides
    // 0 by 0, and its point comes out as [null, null].
    Json out = Json::array();
    for (const Support& s : supports) {
        double x = 0.0;
        double y = 0.0;
        for (std::uint64_t q : s) {
            x += at[q].first;
            y += at[q].second;
        }
        const double count = static_cast<double>(s.size());
        out.push_back(point(rounded(x / count), rounded(y / count)));
    }
    return out;
}

// Maps the two lattice axes to unit vectors 60 degrees apart: site (1, 0) goes to (1, 0) and site
// (0, 1) to (0.5, 0.866025).
Json lattice_points(const std::vector<Site>& sites) {
    constexpr double root3 = 1.7320508075688772;
    Json out = Json::array();
    for (const Site& s : sites) {
        const double a = s.first;
        const double b = s.second;
        out.push_back(point(rounded(a + b / 2.0), rounded(b * root3 / 2.0)));
    }
    return out;
}

}  // namespace

// Qubits are numbered row by row, as in rotated_surface_code: with d = 3, qubit 5 is at (2, 1). A
// face lands at its centre, {0, 1, 3, 4} at (0.5, 0.5), and a boundary pair midway between its two
// qubits, {0, 1} at (0.5, 0).
Json surface_layout(const Code& code, std::uint64_t d) {
    std::vector<std::pair<double, double>> at;
    Json qubits = Json::array();
    for (std::uint64_t i = 0; i < d * d; ++i) {
        at.emplace_back(static_cast<double>(i % d), static_cast<double>(i / d));
        qubits.push_back(point(at.back().first, at.back().second));
    }
    Json out = Json::object();
    out["kind"] = "grid";
    out["qubits"] = std::move(qubits);
    out["checks"] = means(code.checks, at);
    out["stabs"] = means(code.stabs, at);
    return out;
}

// Matches toric_code's numbering: the first L * L qubits are its h edges, drawn half a step to the
// right of their vertex, and the rest its v edges, half a step below in increasing y. Checks sit
// at face centres and stabs at vertices. Supports that wrap round the torus are the reason no
// means are taken here.
Json toric_layout(std::uint64_t L) {
    const std::uint64_t area = L * L;
    Json qubits = Json::array();
    for (std::uint64_t i = 0; i < 2 * area; ++i) {
        if (i < area) {
            qubits.push_back(point(static_cast<double>(i % L) + 0.5, static_cast<double>(i / L)));
        } else {
            qubits.push_back(point(static_cast<double>((i - area) % L), static_cast<double>((i - area) / L) + 0.5));
        }
    }
    Json checks = Json::array();
    Json stabs = Json::array();
    for (std::uint64_t i = 0; i < area; ++i) {
        checks.push_back(point(static_cast<double>(i % L) + 0.5, static_cast<double>(i / L) + 0.5));
        stabs.push_back(point(static_cast<double>(i % L), static_cast<double>(i / L)));
    }
    Json out = Json::object();
    out["kind"] = "torus";
    out["size"] = L;
    out["qubits"] = std::move(qubits);
    out["checks"] = std::move(checks);
    out["stabs"] = std::move(stabs);
    return out;
}

// Plaquettes are drawn at their own sites, not at the mean of their qubits, which would shift the
// ones cut by the boundary.
Json colour_layout(const ColourCode& colour) {
    Json colors = Json::array();
    for (std::uint8_t c : colour.colors) colors.push_back(static_cast<std::uint64_t>(c));
    Json out = Json::object();
    out["kind"] = "triangle";
    out["qubits"] = lattice_points(colour.qubit_sites);
    out["checks"] = lattice_points(colour.plaquette_sites);
    out["stabs"] = lattice_points(colour.plaquette_sites);
    out["colors"] = std::move(colors);
    return out;
}

// Draws four blocks of m columns by l rows side by side, one empty column between neighbours: two
// of qubits, then checks, then stabs. With l = m = 6, qubit 43 has b = 1 and j = 7, so it is at
// (8, 1); the checks start at x = 14 and the stabs at x = 21.
Json bicycle_layout(std::uint64_t l, std::uint64_t m) {
    const std::uint64_t lm = l * m;
    Json qubits = Json::array();
    for (std::uint64_t i = 0; i < 2 * lm; ++i) {
        const std::uint64_t b = i / lm;
        const std::uint64_t j = i % lm;
        qubits.push_back(point(static_cast<double>(j % m + b * (m + 1)), static_cast<double>(j / m)));
    }
    Json checks = Json::array();
    Json stabs = Json::array();
    for (std::uint64_t i = 0; i < lm; ++i) {
        checks.push_back(point(static_cast<double>(i % m + 2 * m + 2), static_cast<double>(i / m) + 0.5));
        stabs.push_back(point(static_cast<double>(i % m + 3 * m + 3), static_cast<double>(i / m) + 0.5));
    }
    Json out = Json::object();
    out["kind"] = "bicycle";
    out["l"] = l;
    out["m"] = m;
    out["qubits"] = std::move(qubits);
    out["checks"] = std::move(checks);
    out["stabs"] = std::move(stabs);
    return out;
}

}  // namespace vop::qec
