// Test support for the readers: documents written as JSON text, imported by name or detection.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/json_text.hpp"
#include "targets/document.hpp"
#include "targets/import/import.hpp"

namespace vop::targets::testing {

inline Json parse_json(std::string_view text) {
    auto value = read_json_text(text);
    if (!value) {
        ADD_FAILURE() << "not JSON: " << value.error() << "\n" << text;
        return Json();
    }
    return *value;
}

// Imported with the format given (or detected when none is).
inline Result<Target> import_text(std::string_view text, std::optional<std::string_view> format = std::nullopt) {
    return import_target(parse_json(text), format, std::nullopt);
}

inline std::string error_of(const Result<Target>& t) { return t ? std::string("(imported)") : t.error(); }

// The written document of a gate list: "cz [0, 1] e=0.01 d=300" lines.
inline std::vector<std::string> gate_lines(const Target& t) {
    std::vector<std::string> lines;
    for (const TargetGate& g : t.gates) {
        std::string line = g.name + " " + qubit_list_text(g.qubits);
        if (g.error) line += " e=" + Json(*g.error).dump();
        if (g.duration_ns) line += " d=" + Json(*g.duration_ns).dump();
        lines.push_back(line);
    }
    return lines;
}

inline std::string coupling_text(const Target& t) { return target_to_json(t)["coupling"].dump(); }

}  // namespace vop::targets::testing
