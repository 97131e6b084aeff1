// The one place a version comes into being: its id ("v" + position), its digest (BLAKE3 over
// "vop:quantum-history-version", 0x01 and the canonical text of what it binds, parents' digests
// included, with no length prefix) and its seal (a receipt over {"history_version": digest}).
// Also the heads of a history and its latest version. The history changes only on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "receipt/receipt.hpp"
#include "versions/records.hpp"

namespace vop::versions {

inline constexpr std::size_t max_versions = 100000;
inline constexpr std::uint64_t max_at = 9007199254740991;  // 2^53 - 1

// The id of the version at `position` in its history: "v0", "v1", ...
std::string version_id(std::size_t position);

std::string version_digest(const std::vector<std::string>& parent_digests, std::string_view source, const By& by,
                           How how, const std::optional<std::string>& note, const std::optional<Review>& review,
                           std::uint64_t at);

Json seal_request(std::string_view digest);
// The did:key of the key a seal names (its "key" member), or nothing when it names none.
std::optional<std::string> seal_signer(const Json& seal);

// `parents` are positions in `history`, each one existing (the caller resolved them).
Result<Version> make_version(std::vector<Version>& history, const std::vector<std::size_t>& parents, std::string source,
                             By by, How how, std::optional<std::string> note, std::optional<Review> review,
                             std::uint64_t at, const SigningKey& key);

Result<std::vector<Version>> start_history(std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                                           const SigningKey& key);
Result<Version> commit_version(std::vector<Version>& history, std::string_view parent, std::string source, By by,
                               std::optional<std::string> note, std::uint64_t at, const SigningKey& key);
Result<Version> merge_versions(std::vector<Version>& history, std::string_view a, std::string_view b,
                               std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                               const SigningKey& key);

// The position of the first version with that id, or nothing.
std::optional<std::size_t> find_version(const std::vector<Version>& history, std::string_view id);

// Versions no version names as a parent, in history order (positions).
std::vector<std::size_t> history_heads(const std::vector<Version>& history);
Result<Version> latest_version(const std::vector<Version>& history);

}  // namespace vop::versions
