// A proposal enters a history only change by change: cut against its base version, the caller's
// blocked changes held back, the accepted ones applied, and the result made a sealed proposal
// version whose review records what was offered, accepted and blocked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "receipt/receipt.hpp"
#include "versions/records.hpp"

namespace vop::versions {

Result<Version> accept_proposal(std::vector<Version>& history, std::string_view base_id, std::string_view proposed,
                                const std::vector<std::uint64_t>& accepted, const std::vector<std::uint64_t>& blocked,
                                By by, std::optional<std::string> note, std::uint64_t at, const SigningKey& key);

}  // namespace vop::versions
