// What the settle and sampling audits share: the audit draw under a per-process random key,
// so that no member can predict which work is audited; the audit log; and the demotion of a
// kernel that fails its audit or the host's checks.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"

namespace vop::landscape {

enum class AuditKind : std::uint64_t { settle = 0, sample = 1 };

// Keyed BLAKE3 of the program text, the seed, the kind and the process-wide draw counter.
std::uint64_t audit_draw(const LandscapeJob& job, std::uint64_t seed, AuditKind kind);
void append_audit(MemberHandle& handle, nlohmann::ordered_json record);
// Demotes the kernel (kept once, in the handle and the store) and answers the refusal.
std::string demote_member(MemberHandle& handle, const std::string& kernel, const std::string& reason);

}  // namespace vop::landscape
