// Test support: seeded random valid targets, and a writer that gives the same document in
// another spelling (members shuffled, pairs reversed and repeated, gates and pairs out of order,
// numbers as 50, 50.0 or 5e1), which must read to the same record.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/splitmix.hpp"
#include "targets/target.hpp"

namespace vop::targets::testing {

using Json = nlohmann::ordered_json;

struct Draw {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(state); }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    bool coin() { return (next() & 1) != 0; }
};

// m × 10^e read from its decimal text, so that every spelling of it reads back the same.
struct Decimal {
    std::uint64_t m;
    int e;
    double value() const { return std::strtod(exponent_text().c_str(), nullptr); }
    std::string exponent_text() const { return std::to_string(m) + "e" + std::to_string(e); }
};

inline Decimal draw_decimal(Draw& d, bool probability) {
    if (probability) return {1 + d.below(999), -3 - static_cast<int>(d.below(4))};
    return {1 + d.below(999), static_cast<int>(d.below(8)) - 5};
}

inline std::optional<double> maybe(Draw& d, bool probability) {
    if (d.below(3) == 0) return std::nullopt;
    return draw_decimal(d, probability).value();
}

inline Target random_target(std::uint64_t seed) {
    Draw d{seed};
    const std::size_t n = 1 + d.below(12);
    std::vector<TargetQubit> qubits(n);
    for (std::size_t i = 0; i < n; ++i) {
        TargetQubit& q = qubits[i];
        if (n > 2 && d.below(5) == 0) q.resonator = true;
        if (d.coin()) q.label = std::string("Q").append(std::to_string(i)).append(d.coin() ? "\u00e9\u2192" : "");
        q.t1_us = maybe(d, false);
        q.t2_us = maybe(d, false);
        // A qubit's T2 is at most 2·T1; held there without a draw of its own, so the seeds'
        // other values stay as they were.
        if (q.t1_us && q.t2_us && *q.t2_us > 2 * *q.t1_us) q.t2_us = 2 * *q.t1_us;
        q.frequency_ghz = maybe(d, false);
        if (d.coin()) q.readout = TargetReadout{draw_decimal(d, true).value(), draw_decimal(d, true).value()};
        q.measure_ns = maybe(d, false);
    }
    std::vector<TargetPair> pairs;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            if (qubits[a].resonator && qubits[b].resonator) continue;
            if (d.below(3) == 0) pairs.emplace_back(a, b);
        }
    }
    std::vector<TargetGate> gates;
    const char* one[] = {"rz", "sx", "x"};
    for (const char* name : one) {
        for (std::size_t q = 0; q < n; ++q) {
            if (!qubits[q].resonator && d.coin()) {
                gates.push_back({name, {static_cast<std::uint16_t>(q)}, maybe(d, true), maybe(d, false)});
            }
        }
    }
    for (const auto& [a, b] : pairs) {
        const bool resonator_pair = qubits[a].resonator || qubits[b].resonator;
        const char* name = resonator_pair && d.coin() ? "move" : (d.coin() ? "cz" : "ecr");
        const bool flip = d.coin();
        gates.push_back({name, {flip ? b : a, flip ? a : b}, maybe(d, true), maybe(d, false)});
        if (std::string(name) != "move" && d.coin()) gates.push_back({name, {flip ? a : b, flip ? b : a}, maybe(d, true), {}});
    }
    TargetSource source{"test", d.coin() ? std::optional<std::string>("seed " + std::to_string(seed)) : std::nullopt};
    TargetCalibration calibration;
    if (d.coin()) calibration.id = "cal-" + std::to_string(d.below(100));
    if (d.coin()) calibration.timestamp = "2026-01-0" + std::to_string(1 + d.below(9));
    auto made = make_target("random-" + std::to_string(seed), source, calibration, qubits, gates, pairs);
    if (!made) std::abort();
    return *made;
}

// Another spelling of a number: its shortest text, with ".0" when whole, or in exponent form.
inline std::string respelled_number(Draw& d, double value) {
    std::string text = Json(value).dump();
    switch (d.below(3)) {
        case 0: {
            // 50.0 -> 50
            if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
            return text;
        }
        case 1: return text;
        default: {
            // The digits with the point moved into the exponent: 50 -> 5e1, 0.25 -> 25e-2.
            std::string digits;
            int exponent = 0;
            std::string mantissa = text;
            if (auto e = mantissa.find_first_of("eE"); e != std::string::npos) {
                exponent = std::atoi(mantissa.c_str() + e + 1);
                mantissa.resize(e);
            }
            if (auto point = mantissa.find('.'); point != std::string::npos) {
                exponent -= static_cast<int>(mantissa.size() - point - 1);
                mantissa.erase(point, 1);
            }
            while (mantissa.size() > 1 && mantissa.back() == '0') {
                mantissa.pop_back();
                ++exponent;
            }
            const std::size_t lead = mantissa.find_first_not_of('0');
            mantissa = lead == std::string::npos ? "0" : mantissa.substr(lead);
            return mantissa + "e" + std::to_string(exponent);
        }
    }
}

inline void write_respelled(Draw& d, const Json& value, std::string& out) {
    if (value.is_object()) {
        std::vector<std::string> names;
        for (auto it = value.begin(); it != value.end(); ++it) names.push_back(it.key());
        for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[d.below(i)]);
        out += "{\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) out += ",\n  ";
            out += Json(names[i]).dump() + " : ";
            write_respelled(d, value.at(names[i]), out);
        }
        out += "}";
    } else if (value.is_array()) {
        out += "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ", ";
            write_respelled(d, value[i], out);
        }
        out += "]";
    } else if (value.is_number_float()) {
        out += respelled_number(d, value.get<double>());
    } else {
        out += value.dump();
    }
}

// The document's gates and pairs shuffled, each pair turned at random and some given twice,
// then written with its members shuffled and its numbers respelled.
inline std::string respelled_document(const Json& document, std::uint64_t seed) {
    Draw d{seed ^ 0x5eedull};
    Json doc = document;
    Json& gates = doc["gates"];
    for (std::size_t i = gates.size(); i > 1; --i) std::swap(gates[i - 1], gates[d.below(i)]);
    Json pairs = Json::array();
    for (const Json& p : doc["coupling"]) {
        Json turned = d.coin() ? Json::array({p[1], p[0]}) : p;
        pairs.push_back(turned);
        if (d.below(4) == 0) pairs.push_back(Json::array({p[1], p[0]}));
    }
    for (std::size_t i = pairs.size(); i > 1; --i) std::swap(pairs[i - 1], pairs[d.below(i)]);
    doc["coupling"] = pairs;
    std::string out;
    write_respelled(d, doc, out);
    return out;
}

}  // namespace vop::targets::testing
