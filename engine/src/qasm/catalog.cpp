/*
 * Holds the table of program codes at compile time and answers lookups in it. The rows live in one
 * constant array, so nothing is built at start-up and no call changes it. While compiling, a check
 * walks the array and stops the build when two neighbouring rows are out of order or share a code.
 * At run time a caller finds a row by its code, reads its outcome, and turns that outcome into the
 * lower-case word used in JSON diagnostics. What is handed out are views and pointers into this
 * array or into string literals, so they stay valid for the whole run.
 */
#include "qasm/catalog.hpp"

#include <array>

namespace vop::qasm {

namespace {

using enum Outcome;

// Families: Q0xx reading the text, Q1xx names, types and values, Q2xx gates and modifiers,
// Q3xx classical control, Q4xx timing, Q45x calibrations and pulses, Q5xx the bit-exact
// circuit, Q6xx outputs, Q7xx interchange formats (QIR and jeff).
constexpr std::array<CodeEntry, 126> kCatalog = {{
    {"Q001", "A character that is not part of the language.", Refused},
    {"Q002", "A number that does not read: a malformed literal, or one too large to hold.", Refused},
    {"Q003", "A string, a block comment, a bracket or a calibration block that is not closed.", Refused},
    {"Q004", "Something else was expected here: a `;`, a name, an expression or a statement (the message says which).", Refused},
    {"Q005", "A statement in a place the language does not allow it: `else` with no `if`, `case` outside `switch`, a declaration inside a gate.", Refused},
    {"Q006", "A program nested deeper than the reader takes: statements, parentheses, operators, brackets and types more than 64 levels deep in its text (a run of one precedence, `a + b + c`, and an `else if` chain each count one, however long), an array of more than 7 dimensions, or more than 256 levels in all through the gates and subroutines it calls; refused, never read by a recursion that could run out of stack.", Refused},
    {"Q010", "An `OPENQASM` version other than 2.x or 3.x: the program is read as OpenQASM 3.", Warned},
    {"Q011", "An `include` of a file other than the standard libraries (`stdgates.inc`, `qelib1.inc`): its definitions are not read, so a gate it defines is unknown.", Warned},
    {"Q012", "`include \"stdgates.inc\"` or `\"qelib1.inc\"`: the standard gates, `U`, `gphase` and OpenQASM 2's names are built in.", Lowered},
    {"Q013", "A `pragma` or annotation the reader does not act on: kept, not applied.", Warned},
    {"Q100", "A program that declares no qubits: there is nothing to run.", Refused},
    {"Q101", "A name declared twice in one scope, or given to two kinds of thing (a register and an integer).", Refused},
    {"Q102", "A name or function that is used but declared nowhere the statement can see.", Refused},
    {"Q103", "A gate that is neither in the standard library nor defined in the program.", Refused},
    {"Q104", "A gate or subroutine given the wrong number of parameters, qubits or arguments.", Refused},
    {"Q105", "A `qubit`, `gate` or `def` declared inside an `if` block, a loop or a subroutine: they are declared at the top level.", Refused},
    {"Q106", "A word of the language or a built-in name (`pi`, `π`, `U`) given to a declaration of the program's own.", Refused},
    {"Q107", "An index outside its register or array, or a physical qubit past the program's qubits.", Refused},
    {"Q108", "Registers of different lengths in one gate call: a call on registers applies the gate position by position.", Refused},
    {"Q109", "A qubit named twice in one gate call or in one reference.", Refused},
    {"Q110", "A value of a type its place does not take: a value that does not convert implicitly, qubits or a gate used as a value, or a call that returns nothing.", Refused},
    {"Q111", "More qubits than the reader takes (65 536), declared or named as physical qubits.", Refused},
    {"Q112", "An integer that does not fit: an overflow, a negative `uint`, a value outside its type's width, or more bits than an integer here holds.", Refused},
    {"Q113", "A division by zero in a value known on reading.", Refused},
    {"Q114", "An `input` the program declares and is given no value, or a value given for an input it does not declare.", Refused},
    {"Q115", "An `input` of a type the reader takes no value for: only `int` and `uint` inputs are given values.", Refused},
    {"Q116", "A value the reader needs on reading that is known only at run time, because it holds measured bits.", Refused},
    {"Q117", "A gate parameter that is not a finite number.", Refused},
    {"Q118", "Integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient and OpenQASM 2 does not, so a decimal point is asked for.", Refused},
    {"Q119", "`^` where a power and an exclusive or read differently: in an integer expression of a program without a version, or between real numbers under OpenQASM 3; `**` is a power.", Refused},
    {"Q120", "`^` between real numbers, read as a power as OpenQASM 2 reads it; OpenQASM 3 writes `**`.", Warned},
    {"Q121", "A value held at its type's precision (`float[32]`, `angle[n]`) that the rounding changes: held rounded, and the warning says by how much.", Warned},
    {"Q122", "A type width the reader does not hold, such as `int[0]` or `float[80]`.", Refused},
    {"Q123", "A cast between types that do not cast to each other, such as a float to `int` or `bit`.", Refused},
    {"Q124", "A program that names physical qubits (`$0`) and also declares qubits of its own.", Refused},
    {"Q125", "A call of an `extern` function: its body is outside the program, so the reader cannot run it.", Refused},
    {"Q126", "A call of an `opaque` gate, or of a gate with only a calibration: its matrix is not known.", Refused},
    {"Q127", "An assignment to a name that cannot be assigned: a constant, a loop's variable or a subroutine's argument.", Refused},
    {"Q128", "A measurement put anywhere but into bits: a measurement writes bits alone.", Refused},
    {"Q129", "A gate argument that depends on a followed parameter in a way a gradient does not follow: through a subroutine, or a function other than arithmetic and the listed ones.", Refused},
    {"Q130", "A program whose reading would hold more than the reader allows: 512 MiB in all, or 64 MiB for one value.", Refused},
    {"Q131", "A write to a `readonly` array argument of a subroutine: declare it `mutable` to write it.", Refused},
    {"Q200", "A `gate` the program defines, inlined at each call with its parameters bound.", Lowered},
    {"Q201", "`ctrl @` on a gate, written in standard gates with the controls added, or held whole by a method that applies controlled gates.", Lowered},
    {"Q202", "`negctrl @` on a gate: the control is flipped with `x` before and after the controlled gate.", Lowered},
    {"Q203", "`inv @` on a gate, written as the inverse of each of its steps in the reverse order.", Lowered},
    {"Q204", "`pow(k) @` on a gate, written as the gate repeated, or as its exact power where one standard gate has a closed form.", Lowered},
    {"Q205", "`pow(k) @` with no exact form in standard gates: refused, never approximated.", Refused},
    {"Q206", "`gphase` and the global phases of gates: dropped where no measurement sees them, applied as a phase on the controls under `ctrl @`.", Lowered},
    {"Q207", "A control modifier that adds no control, such as `ctrl(0) @`.", Refused},
    {"Q208", "Modifiers that add more controls than the reader lowers (16 written in standard gates, 255 on a gate a method holds whole).", Refused},
    {"Q209", "Gate definitions or subroutine calls nested deeper than 32.", Refused},
    {"Q210", "A program that expands to more gates than the reader holds (2 000 000), or that holds gates whole on more qubits than that in all.", Refused},
    {"Q211", "A modifier on something that is not a gate.", Refused},
    {"Q212", "A statement in a gate body other than gate calls, `gphase`, `barrier`, loops and conditions known on reading.", Refused},
    {"Q213", "A `gate` definition that reuses a standard gate's name: compared with the built-in gate by its matrix, and the built-in gate used only where the two are the same.", Warned},
    {"Q300", "An `if` whose condition is known on reading: decided then, and only the chosen body is read.", Lowered},
    {"Q301", "An `if` on measured bits, lowered to forward jumps on those bits around its bodies.", Lowered},
    {"Q302", "A condition on something that is not a bit register, such as qubits.", Refused},
    {"Q303", "A register of several bits used as a condition alone: compare it with a number, as `c == 3`.", Refused},
    {"Q304", "A comparison with a number that does not fit in the bits compared.", Refused},
    {"Q305", "A negated comparison of measured bits, `!(c == v)`: write `c != v`.", Refused},
    {"Q306", "Measured bits used as a value at run time, in arithmetic or compared with other measured bits: a condition compares measured bits with a number.", Refused},
    {"Q307", "A condition that reads more than 64 bits.", Refused},
    {"Q308", "A `for` loop, unrolled once for each value of its range, set or array.", Lowered},
    {"Q309", "A `while` whose condition is known on reading, unrolled while the condition holds.", Lowered},
    {"Q310", "A `while` whose condition reads measured bits and that declares no bound: add `@vop.max_iterations N` before it.", Refused},
    {"Q311", "A `while` on measured bits run at most its declared bound (`@vop.max_iterations N`): a run that still meets its condition after N iterations stops looping there.", Warned},
    {"Q312", "A program that unrolls past the reader's budget: 20 000 000 statements, loop passes and value steps, or 1 000 000 passes of one `while`.", Refused},
    {"Q313", "A range with a zero step, or that does not read as `[start:end]` or `[start:step:end]`.", Refused},
    {"Q314", "`break` or `continue` outside a loop, or `return` outside a subroutine.", Refused},
    {"Q315", "A `return` with a value under a condition on measured bits, or of a value known only at run time.", Refused},
    {"Q316", "`break`, `continue`, `return` and `end` under a condition on measured bits, lowered to forward jumps out of their loop, subroutine or program.", Lowered},
    {"Q317", "A `switch`: decided on reading when its value is known, otherwise lowered to a chain of conditions on the measured bits.", Lowered},
    {"Q318", "A `def` subroutine, inlined at each call with its arguments bound.", Lowered},
    {"Q319", "A bit given anything but a measurement at run time: bits are written by measurement (a declaration may give them 0).", Refused},
    {"Q320", "A `measure` with no target bit while the program declares bit registers.", Refused},
    {"Q321", "A measurement of a different number of qubits than the bits it writes.", Refused},
    {"Q322", "A bit register declared inside a block or a subroutine: local bits that the steps read and the results never show.", Lowered},
    {"Q323", "A program whose conditions on measured bits, and the classical state followed along their paths, grow past what the reader follows.", Refused},
    {"Q324", "Classical control on measured bits that the reader cannot lower to forward jumps.", Refused},
    {"Q400", "The method applies no durations: the program's delays, boxes and stretches change nothing it computes, and the result says so.", Warned},
    {"Q401", "`delay[d]` on qubits, carried in the program's timing.", Carried},
    {"Q402", "`box` around statements, carried in the program's timing; its statements run as written.", Carried},
    {"Q403", "A duration that holds a `stretch`, carried as written for a scheduler to solve.", Carried},
    {"Q404", "`barrier` on qubits, carried in the program's timing; it changes no gate.", Carried},
    {"Q405", "`durationof(…)`: the reader is given no gate durations, so it cannot compute one.", Refused},
    {"Q406", "A duration that does not read: no unit, a negative duration, `dt` combined with seconds, or an operation that durations do not take.", Refused},
    {"Q407", "A gate written with a duration (`x[20ns] q;`), the duration carried in the program's timing.", Carried},
    {"Q450", "`defcal`: kept verbatim for export, never executed; the gate's matrix comes from its `gate` definition or the standard library.", Preserved},
    {"Q451", "`cal { … }`: kept verbatim for export, never executed.", Preserved},
    {"Q452", "`defcalgrammar`: kept verbatim for export.", Preserved},
    {"Q453", "In a pulse run, a `cal` or `defcal` body read as OpenPulse and lowered to the schedule on frames (plays, delays, phase and frequency changes, captures and barriers) that the pulse simulator integrates.", Lowered},
    {"Q454", "In a pulse run, a `defcalgrammar` other than `\"openpulse\"`: the pulse reader reads OpenPulse alone.", Refused},
    {"Q455", "A statement in a calibration that the pulse reader does not take: classical control, a frame's attributes or `get_phase`, an `extern` function, a frame made inside a `defcal`, a nested calibration, or a `defcal` over qubit arguments (the message names it and what to write instead).", Refused},
    {"Q456", "A waveform that does not read: a template the reader does not know, arguments of the wrong number or kind, a length or a width that is not positive, a sample that is not a number, or more samples than it holds.", Refused},
    {"Q457", "A frame or a port that does not read: a play, a delay or a phase or frequency change on a name that is not a frame, `newframe` on a name that is not a port, a frequency that is not a number, or a port that reaches no qubit.", Refused},
    {"Q458", "A duration in a calibration that is not a whole, non-negative number of samples at the sample period (`dt`), or a schedule longer than the reader holds.", Refused},
    {"Q459", "In a pulse run, a gate or a measurement on physical qubits that no `defcal` calibrates for those qubits and those parameters.", Refused},
    {"Q460", "In a pulse run, a statement outside the calibrations that the pulse reader does not take: declared qubits (a pulse program names physical qubits, `$0`), a modifier, `reset`, classical control, a subroutine, or a measurement into something other than a bit.", Refused},
    {"Q461", "A capture that does not read: not on a frame of an acquisition port, without a duration or a waveform, or its result put somewhere other than a bit.", Refused},
    {"Q462", "A play on a measurement port: scheduled and timed, its effect on the readout not simulated (a capture reads the qubit's state).", Warned},
    {"Q500", "An angle that is not a dyadic multiple of 2π (2πm/2^k, k ≤ 32): the bit-exact method refuses it, never rounds it; the methods in double precision take it.", Refused},
    {"Q501", "More than 255 qubits for the bit-exact circuit.", Refused},
    {"Q502", "A measurement before the end for the bit-exact circuit: a qubit measured and then acted on, a reset after a qubit's first gate, or gates on measured bits.", Refused},
    {"Q600", "`output` declarations, carried beside the result with their values or the bits that hold them.", Carried},
    {"Q601", "An `output` whose value is known only at run time, such as one computed from a measurement.", Refused},
    {"Q700", "An input that does not read in its format: text that is not UTF-8, or a QIR module or jeff message whose structure, instructions or arguments are malformed.", Refused},
    {"Q701", "A QIR module of a major version other than 1 or 2.", Refused},
    {"Q702", "A QIR module read with an assumption it does not state: no `entry_point` attribute, no version flag or no profile, and the note says what was assumed.", Warned},
    {"Q703", "A QIR module whose `qir_profiles` names a profile other than the base and adaptive profiles.", Refused},
    {"Q704", "An instruction of a QIR module that its own profile or module flags forbid.", Refused},
    {"Q705", "A QIR construct the module may use and the reader does not take: `switch`, loops, dynamic allocation, or branches nested or spread beyond what the reader holds.", Refused},
    {"Q706", "A QIR instruction, intrinsic, runtime function or terminator that the reader does not know.", Refused},
    {"Q707", "A QIR operand that does not read: an angle that is not a finite number known on reading, a qubit named twice or past the module's qubits, or a value not defined on every path.", Refused},
    {"Q708", "QIR branches the reader cannot write as conditions: a result measured again before the branch that reads it, or a qubit left in different places by the two sides.", Refused},
    {"Q709", "Rotations at angles that are not dyadic multiples of 2π in a QIR or jeff input: read for the double-precision methods, refused by the bit-exact method.", Warned},
    {"Q710", "A jeff custom gate that is not a standard gate with the same name, qubits and parameters.", Refused},
    {"Q711", "A jeff custom gate read as the standard gate of its name.", Warned},
    {"Q712", "A jeff Pauli-product rotation, lowered exactly to basis changes, a parity ladder and one `rz`.", Lowered},
    {"Q713", "A jeff value graph that does not hold together: a value used before it is defined, used twice or outside its function, or an operation given the wrong number or kinds of values.", Refused},
    {"Q714", "A jeff value the reader cannot take: not known on reading, a parameter that is not finite, or more values than the reader holds.", Refused},
    {"Q715", "Structured control flow in a jeff message, decided on reading, unrolled, or written as conditions.", Lowered},
    {"Q716", "A jeff entry point that takes qubit arguments: they are the program's first qubits, from |0⟩, and what it returns is not measured.", Warned},
    {"Q720", "A program the format written cannot hold as it is: under QIR's base profile a measurement in the middle, a reset after a gate or a condition (write the adaptive profile), a loop in QIR, or in jeff a branch on a measured bit.", Refused},
    {"Q721", "What the format read or written has no place for, left out and said so: delays, boxes, barriers and gate durations, calibrations, `output` declarations, and classical values recorded as output.", Warned},
}};


// Compares each row with the one before it, which is enough: if every neighbour pair rises, the
// whole table does. Codes are compared as text, character by character, and this matches numeric
// order because the codes have the same width, a Q and three digits. With mixed widths it would
// not: "Q1000" sorts before "Q101", since the fourth characters are 0 and 1. The function is
// constexpr, so the assertion below can run it while compiling, and it costs nothing at run time.
constexpr bool in_code_order() {
    // The walk starts at row 1 because the body looks back at row i - 1; starting at 0 would wrap
    // the unsigned index and read outside the array, which a constant expression does not allow. A
    // table of one row has no pair to compare and counts as ordered.
    for (std::size_t i = 1; i < kCatalog.size(); ++i) {
        // The negated less-than rejects equal codes as well as falling ones. "Q006" followed by
        // "Q010" passes, "Q010" followed by "Q006" fails, and "Q010" twice fails too, because a
        // code is not less than itself. Gaps between numbers are fine, so a new code can take a
        // free number inside its family as long as its row stands at the matching place.
        if (!(kCatalog[i - 1].code < kCatalog[i].code)) return false;
    }
    // Reaching this point means every pair rose strictly, so the codes are unique as well as
    // sorted, and a lookup by code has at most one row to find.
    return true;
}
// Also guards the row count written in the array's type. If a row is removed and the count stays,
// the array is filled up with an empty row at its end; "Q721" is not less than an empty code, so
// the check fails here. If a row is added and the count stays, the compiler already refuses the
// surplus initializer. Whoever adds or removes a row must therefore change the count with it and
// keep the row in its sorted place.
static_assert(in_code_order());

}  // namespace

// Maps an outcome to its fixed word. The returned view points at a string literal, so a caller may
// keep it without copying and it never dangles. These words leave the program: the diagnostics
// writer puts them in the "outcome" field of its JSON, so changing the spelling of one changes
// what readers of that JSON see. The bare enumerator names work here because of the
// using-declaration for the enum at the top of the unnamed namespace.
std::string_view outcome_word(Outcome outcome) {
    // There is no default label, which lets a compiler that warns about unhandled enumerators
    // point here when a new outcome is added to the enum. A default would silence that warning,
    // and the new outcome would quietly be reported with the fallback word after the switch.
    switch (outcome) {
    case Refused: return "refused";
    case Lowered: return "lowered";
    // Used for constructs that travel with the result without changing a gate, such as delays,
    // boxes and barriers (Q401, Q402, Q404) and output declarations (Q600). It differs from the
    // next word in that the content is still read and passed on as timing or output data.
    case Carried: return "carried";
    // Used by the three calibration rows Q450 to Q452, whose source text is kept verbatim. In a
    // pulse run the same calibration bodies are read and lowered instead, and that case has its
    // own row, Q453, with the outcome "lowered".
    case Preserved: return "preserved";
    case Warned: return "warned";
    }
    // Reached for a value that is none of the five enumerators. The enum is stored in one byte, so
    // a cast can produce such a value: 7 matches no case and arrives here. The answer is the
    // strictest word, so an unknown outcome is not mistaken for a supported construct. The
    // diagnostics writer makes the same choice when a code has no row. Without this line, control
    // would run off the end of a function that must return a value.
    return "refused";
}

// Converts the array to a span, that is, a pointer and a length, without copying a row. The array
// has static storage, so the span stays valid for the whole run, and its elements are const, so
// callers can read rows but not change them. The iteration order is the order checked at compile
// time, which lets a caller print the table, or search it by halves, without sorting it first.
std::span<const CodeEntry> code_catalog() { return kCatalog; }

// Scans the rows from the front and compares the whole code, case included: "Q001" finds the first
// row, while "q001", "Q1" and "Q0011" find none. The scan does not use the sort order, so it stays
// correct however the rows are arranged; the order only makes the match unique. The cost grows
// with the table, at most one short comparison for each row. The argument is just read during the
// call, so it may be a view of a temporary string.
const CodeEntry* find_code(std::string_view code) {
    // The loop variable must stay a reference. With a copy, the address returned below would be
    // that of a local object that is gone once the function returns, instead of that of a row in
    // the table.
    for (const CodeEntry& entry : kCatalog) {
        // The pointer leads into the static table, so the caller does not own it, must not free
        // it, and can keep it for as long as the program runs. Two lookups of the same code give
        // the same address.
        if (entry.code == code) return &entry;
    }
    // An unknown code, an empty one included, is an ordinary answer and not an error. Callers have
    // to test for null before reading the row; the diagnostics writer does so and falls back to
    // the refused outcome, so a code that is missing from the table still produces a complete
    // message.
    return nullptr;
}

}  // namespace vop::qasm
