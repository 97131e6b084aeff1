// The job-code catalogue and refusal records.
#include <algorithm>
#include <array>

#include "job/refusal.hpp"
#include "qasm/catalog.hpp"

namespace vop {

namespace {

// Lookups scan these rows from the top, so their order decides nothing but how job_code_catalog
// lists them; if two rows held one code, find_job_code would give the first. A code is J and three
// digits, the shape cited_codes picks out of a message, so a code written otherwise would not be
// recognised there. Meanings are copied word for word into refusal records. Up to J092 the
// outcomes are refused, or retry where the same request may succeed later; from J100 on they are
// dropped, warned or defaulted.
const JobCodeEntry job_codes[] = {
    {"J001", JobOutcome::Refused,
     "A request that is not a job: not a JSON object, or no `qasm` program in it."},
    {"J002", JobOutcome::Refused,
     "A job that names a provider, sent to a host that reaches none: it runs where the person's credentials are (the command line's `run --provider`, its MCP server's `run_on_provider`, or the desktop app)."},
    {"J003", JobOutcome::Refused,
     "A field of the job that does not read: an observable, an amplitude's bit string, the noise or the method's options (the message names the field and what it takes)."},
    {"J004", JobOutcome::Refused,
     "A job that asks for nothing: give shots, observables or amplitudes."},
    {"J005", JobOutcome::Refused,
     "More than one job may ask: shots, observables or amplitudes past their limits, or a whole number past ±(2^53 − 1), which JSON readers would not all read alike."},
    {"J006", JobOutcome::Refused,
     "The compile the job asked for did not complete, or its options do not read (the message says why)."},
    {"J007", JobOutcome::Refused,
     "A set that does not read, or a set sent where one job is read: `programs` not a list of programs or jobs, a `sweep` whose names are not the program's inputs or whose values are not lists of numbers, both given, or more items than a set holds."},
    {"J008", JobOutcome::Refused,
     "The mitigation the job asked for does not read or cannot be done: no noise model, no observables (no shots, for readout), a program that measures in the middle, more qubits or work than it takes, a device target beside it, or options that do not read (the message says which)."},
    {"J009", JobOutcome::Refused,
     "An error-correction request that does not read or cannot be done: an unknown code or decoder, a decoder the code does not admit, a syndrome or an error that does not fit the code, circuit text or a model that does not read, or sizes past the limits (the message says which)."},
    {"J010", JobOutcome::Refused,
     "A method that does not exist: the methods list names them."},
    {"J011", JobOutcome::Refused,
     "The method named cannot take this job: a gate it does not hold, more qubits, memory or work than it takes here, or an answer it does not give (noise it cannot take is `J061`); the message says which, and `auto` picks a method that can. A job on `mps` runs under a meter of the bonds it reaches, so this can also come from a job that has started: it stopped where its work passed what a job may take."},
    {"J012", JobOutcome::Refused,
     "No method takes this job: each method's reason is listed, so the job can be changed to suit one."},
    {"J013", JobOutcome::Refused,
     "A placement on the fabric (`fabric`) this host cannot honour: no member by that name, no certified accelerator member here, a state or a partition larger than a member holds, a partition count that is not a power of two, or a method or program the fabric's members do not run (the message says which, and what is here)."},
    {"J020", JobOutcome::Refused,
     "An intent that does not read: not one of `distribution`, `equivalent` or `prepares`, a distribution whose outcomes are not the program's bits or whose probabilities do not sum to 1, or a reference program that does not read, or more intents than the host takes."},
    {"J021", JobOutcome::Refused,
     "A proposed repair that changes a line no diagnostic flags, or adds lines away from one: rejected, and the program left as it was."},
    {"J022", JobOutcome::Refused,
     "A repair's choices that do not read (`max_iterations`, `dyadic_bits`, `sizes`), or a proposal that is not a program's text."},
    {"J030", JobOutcome::Retry,
     "The host takes no more from this client for now (submissions in a window, or jobs at once): send it again shortly."},
    {"J031", JobOutcome::Refused,
     "A job or a check larger than this host takes, its reading included: run it on your own machine, with the command line or its MCP server."},
    {"J032", JobOutcome::Retry,
     "The host is full (its queue, the checks running at once, or the requests being read, yours or all of them): send it again later."},
    {"J033", JobOutcome::Refused,
     "A host that takes requests only with one of its API keys: give yours as `Authorization: Bearer <key>`; a key it does not hold is refused the same way."},
    {"J034", JobOutcome::Refused,
     "An idempotency key (`Idempotency-Key`, or a tool's `idempotency_key`) that does not read, or that this client sent before with another request: a key names one job, so another request needs another key. A key is 1 to 255 visible ASCII characters, and should be unguessable (a UUID, or 128 random bits)."},
    {"J040", JobOutcome::Refused,
     "A pulse run that does not read or cannot be done: a field it does not take, options or device parameters that do not read, a target without the qubit, or a schedule outside the simulator's model (two tones on one qubit at once, a play after its qubit's capture, more levels and qubits than it holds, a frame far from its qubit); the message says which."},
    {"J041", JobOutcome::Refused,
     "A pulse run whose integration error cannot be stated within its tolerance: a step longer than the generator's norm allows, or a schedule so long that the bound or the rounding passes the tolerance; the message names the steps that would meet it, or says that none does."},
    {"J050", JobOutcome::Refused,
     "A job's `params` that do not read: not an object of finite numbers, a name the program does not declare as a parameter (`input float`, `input angle`), or a parameter of the program left without a value."},
    {"J051", JobOutcome::Refused,
     "A gradient that cannot be taken: a differentiation method that does not exist, a parameter the reader cannot carry to the gates (its cause `Q129`), a program that measures in the middle, noise, no Hamiltonian, or more qubits or work than it takes (the message says which)."},
    {"J052", JobOutcome::Refused,
     "An optimisation, a variational eigensolver or a QAOA run that does not read or cannot be done: an unknown optimiser, settings or steps past their limits, a Hamiltonian or a graph that does not read (the message says which)."},
    {"J053", JobOutcome::Refused,
     "An algorithm builder's request that does not read: an unknown algorithm, sizes past its limits, or arguments it does not take (the message says which)."},
    {"J060", JobOutcome::Refused,
     "A compiler pass a request names (`compile.passes`) that this host does not hold: the components list names every method, pass, noise channel and front end here, and no host loads a component from a request."},
    {"J061", JobOutcome::Refused,
     "A noise channel the method cannot take: a method that models no noise, or a channel the method has no form for (amplitude damping on the stabilizer's Pauli frames, a registered channel on a method that takes only the built-in ones); the message names what does take it."},
    {"J062", JobOutcome::Refused,
     "A noise channel whose parameters do not read or whose operators fail its validity check: a value outside its range, Kraus operators that are not completely positive and trace preserving (their sum of K†K off the identity), or a Pauli form whose probabilities are negative, do not sum to 1, or are not the channel its operators make (the message says by how much)."},
    {"J063", JobOutcome::Refused,
     "A component the registry does not take: a name its kind holds already (a built-in's among them), a name or version that is empty or not plain text, a descriptor that is not a JSON object, a channel on other than one or two qubits, or a pass whose check states no bound."},
    {"J064", JobOutcome::Refused,
     "A registered component's answer that breaks the engine's contract: a method's result without an accuracy class it declared, or one that writes a member the engine writes (method, qubits, gates, compiled, repaired, engine, schema, components, receipt, verdict); a pass's gates on qubits the program does not have, or that do not read back; a front end's program that does not read. Nothing it gave is returned."},
    {"J065", JobOutcome::Refused,
     "An intent on a job whose noise names a registered channel: the intent checks model the built-in channels alone, so the check is refused rather than made against another model."},
    {"J070", JobOutcome::Refused,
     "A contract that does not read: not an object, a member a contract does not have, an exactness that is no class, a max_cost that is not an amount in decimals and a currency, a deadline or an energy ceiling that is not above zero, providers that is neither never nor allowed, or a job that names a provider while its contract does not allow one (providers: never is the default)."},
    {"J071", JobOutcome::Refused,
     "No route this host can see meets the contract: each route's price or reason is listed, so the contract or the job can be changed. Nothing fell back to a route the contract does not allow."},
    {"J072", JobOutcome::Refused,
     "A route's result whose accuracy class does not meet the class its job wants: the contract's, or under a contract that names none the class the job keeps. Nothing it gave is returned, since its receipt would not verify."},
    {"J073", JobOutcome::Refused,
     "A contract where it cannot be honoured: on a set or an item of one (each program runs under its own contract, alone), or on a build with no planner. It is refused rather than read as absent."},
    {"J074", JobOutcome::Refused,
     "A run stopped at its contract's deadline, by a host that can stop one: the job service's worker, or a provider's job the command line cancels where it waits. The estimate it was planned on was wrong here, and nothing was sealed."},
    {"J080", JobOutcome::Refused,
     "A write sent to a host with no model to write with: `GET /v1` says under `write` whether a host has one; write the program where the model is, with `vop-quantum-writer write --model DIR TASK.json`."},
    {"J081", JobOutcome::Refused,
     "A write's task that does not read: a task is an exercise in the course's form (`vop.rodavar.exercise/1`), a JSON object with an `intent`, or `cases` that each have one (a case without one takes the task's), so the engine has something to check each program against."},
    {"J082", JobOutcome::Refused,
     "A write's options that do not read or are out of range: `rounds` a whole number from 0 to 4, `max_new` one from 1 to 4000, and nothing beside `task`, `rounds` and `max_new`."},
    {"J090", JobOutcome::Refused,
     "A qudit job that does not read: a member it does not take, a gate that is not shift, clock, fourier, csum or phase, a qudit outside the register, a csum on one qudit, a power or a phase outside what the gate takes, or shots, a seed or an amplitude's digits that do not read (the message says which)."},
    {"J091", JobOutcome::Refused,
     "A qudit job in a dimension whose roots of unity the engine does not hold: d is 2, 3, 4 or 6, whose roots have the coordinates 0, ±1, ±1/2 and ±√3/2; every other dimension is refused rather than given roots from a float or a series."},
    {"J092", JobOutcome::Refused,
     "A qudit job larger than one job may be: more amplitudes (d to the power of the qudits) than a register holds, more gates, shots or amplitudes asked for than a job takes, or more work than a job may do (the message gives each figure and its limit)."},
    {"J100", JobOutcome::Dropped,
     "A line of an answer that is not a statement (`name = View(...)`), a program (a fenced `qasm` block with its name), a comment or a marker: left out."},
    {"J101", JobOutcome::Dropped,
     "A view the answer layer does not have: left out (the answer layer lists the views it has)."},
    {"J102", JobOutcome::Dropped,
     "An `@` call the engine does not have: the statement is left out."},
    {"J103", JobOutcome::Dropped,
     "A view or an `@` call without an argument it requires: the statement is left out."},
    {"J104", JobOutcome::Dropped,
     "An argument of the wrong kind, such as a number where a view takes the engine's call (a number in a view comes from the engine), or a program where a list is taken: the statement is left out."},
    {"J105", JobOutcome::Warned,
     "More arguments than a view or an `@` call takes: the extra ones are left out."},
    {"J106", JobOutcome::Dropped,
     "A name no statement declares, or one whose statement was left out (a program the reader refused, say): the statement that names it is left out."},
    {"J107", JobOutcome::Defaulted,
     "No `root = Answer([...])`: the views are drawn in the order they are written."},
    {"J108", JobOutcome::Dropped,
     "The answer ends inside a program or a statement: the unfinished part is left out."},
    {"J109", JobOutcome::Dropped,
     "Statements that name each other in a cycle: each is left out."},
    {"J110", JobOutcome::Warned,
     "A name declared again: the later declaration stands, which is how an answer is edited."},
    {"J111", JobOutcome::Warned,
     "A number written in a view's text, which no engine call gave: let a view show it."},
    {"J112", JobOutcome::Warned,
     "A statement the root does not reach: it is not drawn."},
};

// Plain ASCII range test. Unlike std::isdigit it does not depend on the locale, and it takes a
// negative char, as bytes of UTF-8 text can be, without undefined behaviour.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The enumerator's number is the index: 0 gives "refused" and 4 gives "warned", so the words must
// stay in the enum's order. operator[] of std::array checks no range, so a new outcome needs its
// word here before it is used.
std::string_view job_outcome_word(JobOutcome outcome) {
    static constexpr std::array<std::string_view, 5> words = {"refused", "retry", "dropped", "defaulted", "warned"};
    return words[static_cast<std::size_t>(outcome)];
}

// The span is taken from the array itself, so its length follows the table and a new row needs no
// change here. It refers to static storage and copies nothing.
std::span<const JobCodeEntry> job_code_catalog() { return job_codes; }

// The whole code must match, case included: "J003" finds its row, while "j003", "J3" and "[J003]"
// find none. The pointer leads into the static table, so it stays valid and the caller must not
// delete it. Null means the code is not a job code, and the callers below then turn to the program
// codes of qasm::find_code.
const JobCodeEntry* find_job_code(std::string_view code) {
    // Bound by reference, because the address of the entry is returned; a copy would be gone once
    // the loop ends.
    for (const JobCodeEntry& entry : job_codes) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// Scans once from left to right for a bracketed J or Q with three digits. Codes come back in the
// order cited, and one cited twice appears twice. The views point into the message, not into a
// catalogue, so they last only as long as the caller's text; refusal_json copies them into its
// record.
std::vector<std::string_view> cited_codes(std::string_view message) {
    std::vector<std::string_view> codes;
    std::size_t p = 0;
    // A citation is six characters long, and this bound keeps message[p + 5] inside the text. With
    // the sum on the left, a message shorter than six simply skips the loop; message.size() - 6
    // would wrap round to a huge unsigned number instead.
    while (p + 6 <= message.size()) {
        // The closing bracket is part of the test, so "[J0031]" is no citation: the character five
        // past the opening bracket is "1". "[J03]" fails because a bracket stands where the third
        // digit should be.
        const bool citation = message[p] == '[' && (message[p + 1] == 'J' || message[p + 1] == 'Q') &&
                              is_digit(message[p + 2]) && is_digit(message[p + 3]) && is_digit(message[p + 4]) &&
                              message[p + 5] == ']';
        if (!citation) {
            // One character only, since a real citation may start at the next: in "[[J003]" the
            // first bracket fails and the second succeeds.
            ++p;
            continue;
        }
        // Four characters after the bracket: for "[J003]" at position 10 the code is taken from 11
        // to 14, without brackets.
        const std::string_view code = message.substr(p + 1, 4);
        // Shape alone is not enough: "[J999]" looks like a citation but no row of the job table
        // has it, so it is kept only if the program codes hold it. refusal_json relies on this
        // rule, as it takes the code it classes by to be in one of the two catalogues.
        if (find_job_code(code) != nullptr || qasm::find_code(code) != nullptr) codes.push_back(code);
        // The whole citation is passed over, known or not. None can begin inside it, because what
        // follows its first bracket is a letter, digits and the closing bracket.
        p += 6;
    }
    return codes;
}

// Turns a failure message into a record with five members, message, code, codes, outcome and
// meaning, set in the same order in both branches and kept in it by ordered_json. The message is
// stored with its citations still in place. For example, "no compile [J006]" gives code "J006",
// codes ["J006"], outcome "refused" and the meaning from that row of the table.
nlohmann::ordered_json refusal_json(std::string_view message) {
    const std::vector<std::string_view> codes = cited_codes(message);
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["message"] = std::string(message);
    // Made an array from the start, so that a message with no codes gives [] and not null.
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const std::string_view code : codes) listed.push_back(std::string(code));
    // No known code was cited, by a message without brackets or one whose codes are in neither
    // catalogue. The record keeps its shape with a null code, an empty list and an empty meaning,
    // and "failed", a word job_outcome_word never gives, sets such a failure apart from a
    // catalogued job refusal.
    if (codes.empty()) {
        record["code"] = nullptr;
        record["codes"] = std::move(listed);
        record["outcome"] = "failed";
        record["meaning"] = "";
        return record;
    }
    // The last code cited decides the outcome and the meaning. A message citing [J003] and then
    // [J006] is recorded under J006, with both in codes, so moving a citation within a message can
    // change how it is classed. back() needs a non-empty list, which the return above ensures.
    const std::string_view last = codes.back();
    record["code"] = std::string(last);
    record["codes"] = std::move(listed);
    // The job table is asked first, so its row would win for a code that both catalogues held.
    if (const JobCodeEntry* job = find_job_code(last)) {
        record["outcome"] = std::string(job_outcome_word(job->outcome));
        record["meaning"] = std::string(job->meaning);
    } else {
        // Used without a null test: cited_codes kept this code because one of the catalogues has
        // it, and the job table has just said no. Loosening the filter there would make this a
        // null dereference.
        const qasm::CodeEntry* program = qasm::find_code(last);
        // Program codes carry their own outcome type, so their word comes from qasm::outcome_word
        // and not from job_outcome_word.
        record["outcome"] = std::string(qasm::outcome_word(program->outcome));
        record["meaning"] = std::string(program->text);
    }
    return record;
}

}  // namespace vop
