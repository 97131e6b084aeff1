// The four built-in synthetic targets: the table (name, import format, document text), in the
// one order every listing uses, and the loading of one by its exact name. Each document is parsed
// and imported once per process; every lookup answers its own copy, which the caller owns, or
// the one shared instance.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "targets/target.hpp"

namespace vop::targets {

struct BuiltinTarget {
    std::string_view name;
    std::string_view format;
    std::string_view document;
};

// synthetic-line-5, synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5.
const std::array<BuiltinTarget, 4>& builtin_targets();

// The four names joined by ", ", as messages quote them.
std::string builtin_target_names();

// The built-in target of that name (compared byte for byte), or none. A document of the table
// that does not read is a defect of the program, not a failure of the caller's: it throws.
std::optional<Target> builtin_target(std::string_view name);
// The same target shared, read-only: every lookup of one name answers the one instance.
std::shared_ptr<const Target> shared_builtin_target(std::string_view name);

}  // namespace vop::targets
