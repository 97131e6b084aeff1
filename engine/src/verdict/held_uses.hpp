// What the held lines of a base rest on beyond their own text, and whether a change outside
// them alters it. A held line means what the names it uses mean, followed through the base's
// own definitions of those names; a change that defines, redefines or removes one of them (a
// gate, subroutine, calibration, constant, input, other variable or alias), or adds or removes
// an include from which a name the base does not define may come, changes what the held line
// does; so does an alias that takes the name of a register a held line uses, and a change to
// the size of a register a held line takes by its size (whole, by a slice or counted from its
// end; a fixed index still means the same qubit when the register grows), and a change to the
// value a register a held line uses starts with (its initializer), and a write (an assignment,
// a compound assignment or a measurement into it) added or taken away before a held line that
// reads the variable or bits written. Read with the editor's index, so any text is taken and
// nothing fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "editor/index.hpp"
#include "verdict/lock_request.hpp"

namespace vop::verdict {

// A change as lines: the base lines it removes and the proposal lines it adds, each 1-based
// and inclusive; a range whose last is below its first is empty.
struct ChangedLines {
    std::uint64_t removed_first = 1;
    std::uint64_t removed_last = 0;
    std::uint64_t added_first = 1;
    std::uint64_t added_last = 0;
};

// A definition, an include or a calibration in one text, by the lines its statement spans.
struct DefinedName {
    std::string name;  // empty for an include
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// A register's declaration, the names its size is written with and the value it starts with.
struct HeldRegister {
    DefinedName lines;
    std::string size;  // the bracket's text, white space made one space
    std::vector<std::string> size_names;
    std::string initial;  // from its `=` to the statement's end, white space made one space; empty without one
};

// A write to a variable or bits: its line, the name written, whether that name is a body's own
// (declared inside a gate or subroutine) and its statement's code tokens, as the number the two
// texts share for that code.
struct HeldWrite {
    std::uint64_t line = 0;
    std::string name;
    bool body_local = false;
    std::size_t statement = 0;
};

class HeldUses {
public:
    HeldUses(const editor::EditorIndex& base, const editor::EditorIndex& proposal, const std::vector<LockRegion>& regions);

    // The held breach's sentence for the first held line whose meaning the change may alter,
    // or nothing.
    std::optional<std::string> breach_why(const ChangedLines& change) const;

private:
    struct HeldLine {
        std::uint64_t line = 0;
        LockRegion region;
        std::vector<std::string> names;  // the names it uses, in order, each once
    };

    // A held line's first use of a register: one that depends on the register's size, or any
    // that reads its value.
    struct RegisterUse {
        std::uint64_t line = 0;
        LockRegion region;
        std::string name;
    };

    // Every name whose meaning rests on one of `roots`, with the first root it rests on.
    std::map<std::string, std::string> resting_on(const std::vector<std::string>& roots) const;
    // The first held line using a name that rests on one of `roots`, with the root it rests on.
    std::optional<std::pair<const HeldLine*, std::string>> first_resting_on(const std::vector<std::string>& roots) const;
    // The first held line that takes by its size a register the change resizes.
    std::optional<std::string> resized_why(const ChangedLines& change, const std::vector<std::string>& roots) const;
    // The first held line using a register whose declaration the change gives another value to start with.
    std::optional<std::string> initial_why(const ChangedLines& change) const;
    // The first held line after the change reading what a write the change adds or takes away writes.
    std::optional<std::string> written_why(const ChangedLines& change) const;
    // The first held line from `line` on that reads the name the write writes.
    const RegisterUse* first_reader(const HeldWrite& write, std::uint64_t line) const;

    std::vector<HeldLine> held_;
    std::map<std::string, std::set<std::string>> used_by_;  // name -> the base names whose definitions use it
    std::vector<std::string> undefined_;                     // names the base uses without defining them
    std::vector<DefinedName> base_defined_;
    std::vector<DefinedName> proposal_defined_;
    std::vector<RegisterUse> sized_;
    std::vector<RegisterUse> read_;
    std::map<std::string, HeldRegister> base_registers_;
    std::map<std::string, HeldRegister> proposal_registers_;
    std::map<std::pair<std::string, bool>, std::vector<RegisterUse>> held_reads_;  // (name, body's own) -> in line order
    std::vector<HeldWrite> base_writes_;
    std::vector<HeldWrite> proposal_writes_;
};

}  // namespace vop::verdict
