// Shared helpers of the discovery tests: the GHZ generator and a costlier one, specifications
// built from JSON, a fixed signing key, and b3sum of a text.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "discover/prepare.hpp"
#include "receipt/receipt.hpp"
#include "test_support.hpp"

namespace vop::discover::support {

inline const char* const ghz_generator =
    "OPENQASM 3.0;\n"
    "include \"stdgates.inc\";\n"
    "input uint n;\n"
    "qubit[n] q;\n"
    "h q[0];\n"
    "for uint i in [0:n - 2] {\n"
    "  cx q[i], q[i + 1];\n"
    "}\n";

// The GHZ family at n = 3 and 4, weighed by depth and two-qubit gates.
inline Json ghz_spec_json() {
    return Json{{"name", "ghz"},
                {"task", "prepares"},
                {"reference", ghz_generator},
                {"inputs", Json{{"n", Json::array({3, 4})}}},
                {"cost", Json{{"depth", 1}, {"two_qubit", 0.5}}}};
}

inline PreparedSpec prepared_from(const Json& value) {
    auto spec = read_specification(value);
    EXPECT_TRUE(spec) << spec.error();
    if (!spec) return {};
    auto prepared = prepare_specification(std::move(spec).value());
    EXPECT_TRUE(prepared) << prepared.error();
    if (!prepared) return {};
    return std::move(prepared).value();
}

// The GHZ family of ghz_spec_json, prepared once for every test.
inline const PreparedSpec& ghz_prepared() {
    static const PreparedSpec p = prepared_from(ghz_spec_json());
    return p;
}

// A GHZ generator that pays two more layers for nothing.
inline const char* const ghz_costlier =
    "input uint n;\nqubit[n] q;\nh q[0];\nfor uint i in [0:n - 2] {\n  cx q[i], q[i + 1];\n}\nx q[n - 1];\nx q[n - 1];\n";

inline const SigningKey& discover_test_key() {
    static const SigningKey key = [] {
        std::array<std::uint8_t, 32> seed{};
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(11 * i + 3);
        return signing_key_from_seed(seed);
    }();
    return key;
}

// b3sum's digest of the bytes, or nothing when the tool is not installed.
inline std::optional<std::string> b3sum_digest(const std::string& bytes) { return vop_test::b3sum_hex(bytes); }

}  // namespace vop::discover::support
