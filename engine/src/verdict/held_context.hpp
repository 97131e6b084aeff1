// Whether a change outside the held lines alters whether, how often or on what they run: a
// comment opened around them, a block (a condition, a loop, a body) put around them or taken
// away, an `end` added or taken away where it can run before them (earlier in the text, or in
// a loop around them), or a `break` or `continue` added or taken away whose loop holds them (a
// `break` anywhere in that loop, a `continue` before them in it). The held lines are compared
// by their first line that holds code, in the base and where the diff keeps it in the
// proposal; a region that a change touches directly is left to the held check itself. Nothing
// fails: any text is read by the editor's lexer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/line_diff.hpp"
#include "editor/index.hpp"
#include "verdict/lock_request.hpp"

namespace vop::verdict {

class HeldContext {
public:
    // `runs` are the diff's changed runs of base against proposal, in order; change k is runs[k].
    HeldContext(const editor::EditorIndex& base, const editor::EditorIndex& proposal,
                const std::vector<LockRegion>& regions, const std::vector<DiffRun>& runs);

    // The held breach's sentence for change k, or nothing.
    std::optional<std::string> breach_why(std::size_t change) const;

private:
    std::map<std::size_t, std::string> whys_;  // change -> the first sentence found for it
};

}  // namespace vop::verdict
