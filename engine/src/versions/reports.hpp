// Read-only views of a history: the log (one summary a version, lines added and removed against
// its first parent), the blame of a version's lines, and the attestation a job request carries:
// the version's digest, the size of its ancestry, the hands of its gates and lines and, when
// given, the program inputs of the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "qasm/elab/context.hpp"
#include "versions/attribute.hpp"
#include "versions/records.hpp"

namespace vop::versions {

Json log_entries(const std::vector<Version>& history);

struct BlameLine {
    std::string version;
    std::optional<std::string> from;
    Hand hand = Hand::person;
};

Result<std::vector<BlameLine>> blame_lines(const std::vector<Version>& history, std::string_view id);
// {"version", "hand", "from" when present}.
Json blame_line_json(const BlameLine& line);

Result<Json> attest_version(const std::vector<Version>& history, std::string_view id,
                            const qasm::ProgramInputs& inputs);

}  // namespace vop::versions
