// Shared helpers of the version-history tests: a fixed signing key, authors, and a history
// grown step by step with the engine's own makers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "receipt/receipt.hpp"
#include "versions/make.hpp"
#include "versions/records.hpp"

namespace vop::versions::support {

// A seeded stream of 64-bit numbers.
struct Rng {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(state); }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

inline const SigningKey& test_key() {
    static const SigningKey key = [] {
        std::array<std::uint8_t, 32> seed{};
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(7 * i + 1);
        return signing_key_from_seed(seed);
    }();
    return key;
}

inline By person(std::optional<std::string> name = std::nullopt) { return By{AuthorKind::person, std::move(name)}; }
inline By assistant(std::optional<std::string> name = std::nullopt) {
    return By{AuthorKind::assistant, std::move(name)};
}
inline By of_kind(AuthorKind kind) { return By{kind, std::nullopt}; }

// A history made by the engine's makers; every step must succeed.
struct Grown {
    std::vector<Version> versions;

    Grown& start(const std::string& source, By by = person(), std::uint64_t at = 1) {
        auto h = start_history(source, std::move(by), std::nullopt, at, test_key());
        EXPECT_TRUE(h) << h.error();
        if (h) versions = std::move(*h);
        return *this;
    }
    Grown& commit(const std::string& parent, const std::string& source, By by = person(), std::uint64_t at = 2) {
        auto v = commit_version(versions, parent, source, std::move(by), std::nullopt, at, test_key());
        EXPECT_TRUE(v) << v.error();
        return *this;
    }
    Grown& merge(const std::string& a, const std::string& b, const std::string& source, By by = person()) {
        auto v = merge_versions(versions, a, b, source, std::move(by), std::nullopt, 3, test_key());
        EXPECT_TRUE(v) << v.error();
        return *this;
    }
};

inline Json history_json(const std::vector<Version>& versions) { return history_answer(versions, "v0")["history"]; }

}  // namespace vop::versions::support
