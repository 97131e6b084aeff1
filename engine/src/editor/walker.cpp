/*
 * Walks a token list once, statement by statement, and appends declarations, references, scopes
 * and gate calls to an index. A dispatcher looks at the first word of each statement and picks a
 * walk for it; bodies lead back to the dispatcher, and other walks mostly end in a general skip
 * that records the names it passes. All of them share a cursor into the tokens, the current scope
 * and a nesting depth, so every scope opened must be closed by the same walk. Malformed text is
 * tolerated: a walk takes what it recognises and leaves the cursor where the next can continue.
 * Links between records are positions in the index's lists, because the lists grow during the
 * walk.
 */
#include "editor/walker.hpp"

#include <algorithm>
#include <array>

namespace vop::editor {

namespace {

// Bounds the recursion. Each nested statement passes through index_statement, so input with
// thousands of open braces costs at most this many levels of it before the iterative skip takes
// over.
constexpr std::size_t kStatementNesting = 64;

constexpr std::array<std::string_view, 16> kTypeWords = {"bit",   "int",   "bool",    "uint",  "creg",    "qreg",
                                                          "void",  "float", "angle",   "qubit", "array",   "complex",
                                                          "stretch", "mutable", "duration", "readonly"};
constexpr std::array<std::string_view, 11> kAssignmentOperators = {"=",  "+=", "-=", "*=",  "/=", "%=",
                                                                   "&=", "|=", "^=", "<<=", ">>="};

bool one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Gives an empty view for text that is all white space. Once a first character is found the last
// one must exist too, so the subtraction cannot wrap: for ` 4 ` both are at 1 and the length is 1.
std::string_view trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Every run of white space made one space.
std::string single_spaced(std::string_view s) {
    std::string out;
    bool in_space = false;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (space) {
            in_space = true;
            continue;
        }
        // The space is written only when another character follows, so runs at either end
        // disappear: ` def  f ` becomes `def f`.
        if (in_space && !out.empty()) out += ' ';
        in_space = false;
        out += c;
    }
    return out;
}

}  // namespace

// Token offsets are positions in text, so the tokens must have been scanned from this same text.
IndexWalker::IndexWalker(std::string_view text, std::vector<EditorToken> tokens, EditorIndex& index)
    : text_(text), tokens_(std::move(tokens)), index_(index) {}

// ---- tokens ---------------------------------------------------------------------------

std::string_view IndexWalker::token_text(std::size_t i) const {
    return text_.substr(tokens_[i].start, tokens_[i].end - tokens_[i].start);
}

// False past the last token, which lets callers test positions such as token + 1 without checking
// the range.
bool IndexWalker::is(std::size_t i, std::string_view text) const {
    if (i >= tokens_.size()) return false;
    const EditorTokenClass cls = tokens_[i].cls;
    return (cls == EditorTokenClass::Word || cls == EditorTokenClass::Punctuation) && token_text(i) == text;
}

bool IndexWalker::is_word(std::size_t i) const { return i < tokens_.size() && tokens_[i].cls == EditorTokenClass::Word; }

bool IndexWalker::is_declarable(std::size_t i) const { return is_word(i) && !is_reserved_word(token_text(i)); }

// The end of the token consumed most recently, or 0 before the first. Walks read it after
// consuming something to learn where that piece ended, so its value depends on when it is called.
std::uint64_t IndexWalker::last_end() const { return next_ == 0 ? 0 : tokens_[next_ - 1].end; }

// ---- records --------------------------------------------------------------------------

std::optional<std::uint64_t> IndexWalker::index_declare(EditorDeclKind kind, std::uint64_t statement_start,
                                                        std::string type_text, std::optional<std::string> size_text) {
    // On anything but a declarable name nothing is consumed or recorded, and the caller decides
    // how to go on.
    if (!is_declarable(next_)) return std::nullopt;
    const EditorToken& name = tokens_[next_++];
    EditorDeclaration d;
    d.name = std::string(text_.substr(name.start, name.end - name.start));
    d.type_text = std::move(type_text);
    d.size_text = std::move(size_text);
    d.name_start = name.start;
    d.name_end = name.end;
    d.statement_start = statement_start;
    // Provisional: set_statement_end moves it once the rest of the statement has been walked.
    d.statement_end = name.end;
    d.scope = scope_;
    d.kind = kind;
    index_.declarations.push_back(std::move(d));
    // A position rather than a pointer, since later declarations may move the list's storage.
    return index_.declarations.size() - 1;
}

// Ignores whatever is not a declarable name, so walks can pass it every token they meet. It does
// not move the cursor.
void IndexWalker::index_reference(std::size_t token, EditorRefRole role) {
    if (!is_declarable(token)) return;
    EditorReference r;
    r.name = std::string(token_text(token));
    r.start = tokens_[token].start;
    r.end = tokens_[token].end;
    r.scope = scope_;
    r.role = role;
    index_.references.push_back(std::move(r));
}

// An opening parenthesis right after the name outranks the given role: in `f(x)` the name `f` is
// recorded as a call and `x` with the role of its own walk.
void IndexWalker::reference_or_call(std::size_t token, EditorRefRole role) {
    index_reference(token, is(token + 1, "(") ? EditorRefRole::CallName : role);
}

// Must run right after the statement's last token is consumed, as it takes the end from the
// cursor. Does nothing for a declaration that was not made.
void IndexWalker::set_statement_end(std::optional<std::uint64_t> declaration) {
    if (declaration) index_.declarations[*declaration].statement_end = last_end();
}

void IndexWalker::open_scope(EditorScopeKind kind, std::uint64_t start) {
    // The current scope becomes the parent, and the end equals the start until close_scope sets
    // it.
    index_.scopes.push_back(EditorScope{scope_, start, start, kind});
    scope_ = index_.scopes.size() - 1;
}

// Closes the current scope, so calls must pair with open_scope in reverse order. A scope without a
// parent returns to scope 0.
void IndexWalker::close_scope() {
    EditorScope& scope = index_.scopes[scope_];
    scope.end = std::max(last_end(), scope.start);
    scope_ = scope.parent.value_or(0);
}

// ---- walks ----------------------------------------------------------------------------

void IndexWalker::index_skip_statement(EditorRefRole role) {
    // Walks the rest of a statement and records its names with the given role. A `;` is consumed.
    // A `}`, or a `{` that opens a block, is left in place for the caller, who may have a body to
    // walk there.
    while (!done()) {
        if (next_is(";")) {
            ++next_;
            return;
        }
        if (next_is("}")) return;
        if (next_is("{")) {
            if (!brace_is_expression(next_)) return;
            // Names inside brackets are recorded by index_group as value uses, whatever role was
            // passed in: in `reset q[i];` only `q` is an operand.
            index_group();
        } else if (next_is("(") || next_is("[")) {
            index_group();
        } else {
            reference_or_call(next_, role);
            ++next_;
        }
    }
}

// Tells a brace that lists values from one that opens a block by the token before it. In `a = {{1,
// 2}, {3, 4}}` the braces follow `=`, `{` and `,`, so all are values. After `(` a brace is a value
// too, except in `durationof({`, where it holds statements.
bool IndexWalker::brace_is_expression(std::size_t brace) const {
    // Without a token before it the brace opens a block; the test also keeps brace - 1 from
    // wrapping.
    if (brace == 0) return false;
    const std::size_t before = brace - 1;
    if (is_word(before) && token_text(before) == "return") return true;
    const std::string_view t = token_text(before);
    // Must come before the punctuation test, because `in` is a word.
    if (t == "in" || t == "++") return true;
    if (tokens_[before].cls != EditorTokenClass::Punctuation) return false;
    if (t == "," || t == "=" || t == "[" || t == "{") return true;
    return t == "(" && !(before > 0 && is_word(before - 1) && token_text(before - 1) == "durationof");
}

// The cursor must be on the opening bracket. Only brackets of that same kind are counted, so in
// `(a[1], (b))` the inner `(` raises the level to 2 and the square brackets pass as plain tokens.
// Returns the span between the outer brackets and leaves the cursor after the closing one.
EditorSpan IndexWalker::index_group() {
    const std::string_view open = token_text(next_);
    const std::string_view close = open == "(" ? ")" : open == "[" ? "]" : "}";
    const std::uint64_t inner_start = tokens_[next_].end;
    ++next_;
    std::size_t level = 1;
    while (!done()) {
        if (next_is(open)) {
            ++level;
            ++next_;
        } else if (next_is(close)) {
            if (level == 1) {
                const EditorSpan span{inner_start, tokens_[next_].start};
                ++next_;
                return span;
            }
            --level;
            ++next_;
        } else if (open != "{" && next_is(";")) {
            // An unclosed `(` or `[` gives up at the `;` without consuming it, so the damage stays
            // within one statement.
            break;
        } else if (open != "{" && next_is("{") && !brace_is_expression(next_)) {
            // A block inside an expression, as in `durationof({x q;})`, gets its own scope and is
            // walked as statements.
            open_scope(EditorScopeKind::BlockScope, tokens_[next_].start);
            ++next_;
            statements_to_closing_brace();
            close_scope();
        } else {
            reference_or_call(next_, EditorRefRole::ValueUse);
            ++next_;
        }
    }
    // Reached when no closing bracket was found: the span then runs to the end of the last token
    // consumed.
    return EditorSpan{inner_start, std::max(inner_start, last_end())};
}

// Takes type words, each with an optional bracket group, and returns their source text unchanged:
// `readonly array[int[8], n] a` gives `readonly array[int[8], n]`. Names within the brackets, here
// `n`, are recorded as references on the way. With no type word it returns an empty string and
// consumes nothing.
std::string IndexWalker::index_read_type() {
    const std::size_t first = next_;
    while (is_word(next_) && one_of(token_text(next_), kTypeWords)) {
        ++next_;
        if (next_is("[")) index_group();
    }
    if (next_ == first) return {};
    return std::string(text_.substr(tokens_[first].start, last_end() - tokens_[first].start));
}

// Expects the cursor just after the opening brace and consumes the closing one. At the end of the
// text a missing brace simply ends the walk.
void IndexWalker::statements_to_closing_brace() {
    while (!done() && !next_is("}")) {
        const std::size_t before = next_;
        index_statement();
        // A statement that consumed nothing would otherwise be tried again forever.
        if (next_ == before) ++next_;
    }
    if (next_is("}")) ++next_;
}

// Only a braced body opens a scope; a single statement is recorded in the scope around it.
void IndexWalker::index_body() {
    if (next_is("{")) {
        open_scope(EditorScopeKind::BlockScope, tokens_[next_].start);
        ++next_;
        statements_to_closing_brace();
        close_scope();
    } else {
        index_statement();
    }
}

// Looks ahead without recording names or moving the cursor, so a statement can be classified
// before it is walked. Position i must be on `(` or `[`, which makes the level at least 1 before
// any closing bracket lowers it. For `[`, `0`, `]` at positions 5 to 7 it returns 8; a `;` or the
// end of the text first gives no result.
std::optional<std::size_t> IndexWalker::group_end_ahead(std::size_t i) const {
    const std::string_view open = token_text(i);
    const std::string_view close = open == "(" ? ")" : "]";
    std::size_t level = 0;
    for (; i < tokens_.size(); ++i) {
        if (is(i, ";")) return std::nullopt;
        if (is(i, open)) ++level;
        else if (is(i, close) && --level == 0) return i + 1;
    }
    return std::nullopt;
}

// Passes one statement with a counter instead of recursion and records nothing. In `{ x; { y; } }`
// the level goes 1, 2, 1, so the inner `;` tokens do not end it and the last `}` does, consumed
// with it. A `}` at level 0 belongs to the enclosing block and stays.
void IndexWalker::skip_nested_statement() {
    std::size_t level = 0;
    while (!done()) {
        const std::size_t at = next_;
        if (is(at, "(") || is(at, "[") || is(at, "{")) {
            ++level;
        } else if (is(at, ")") || is(at, "]")) {
            if (level > 0) --level;
        } else if (is(at, ";") && level == 0) {
            ++next_;
            return;
        } else if (is(at, "}")) {
            if (level == 0) return;
            if (level == 1) {
                ++next_;
                return;
            }
            --level;
        }
        ++next_;
    }
}

// ---- statements -----------------------------------------------------------------------

void IndexWalker::index_statement() {
    if (done()) return;
    // Returns before depth_ is raised, so the raise and the decrease at the end stay paired.
    if (depth_ >= kStatementNesting) return skip_nested_statement();
    ++depth_;
    const EditorToken& first = tokens_[next_];
    if (first.cls == EditorTokenClass::PragmaLine || first.cls == EditorTokenClass::AnnotationLine) {
        ++next_;
    } else if (next_is("{")) {
        index_body();
    } else if (next_is("}")) {
        // the enclosing block's end
    } else if (first.cls != EditorTokenClass::Word) {
        // Statements that start with a number, a string, a physical qubit or punctuation have no
        // form of their own; their names are still recorded.
        index_skip_statement(EditorRefRole::ValueUse);
    } else {
        word_statement(first.start);
    }
    --depth_;
}

void IndexWalker::word_statement(std::uint64_t start) {
    const std::string_view word = token_text(next_);
    if (word == "if") {
        ++next_;
        if (next_is("(")) index_group();
        index_body();
        // An `else if` is walked as the body of this `else`, so each link of a long chain uses one
        // more nesting level.
        if (is_word(next_) && token_text(next_) == "else") {
            ++next_;
            index_body();
        }
    } else if (word == "while") {
        ++next_;
        if (next_is("(")) index_group();
        index_body();
    } else if (word == "else") {
        // An `else` that was not taken together with an `if` still has its body walked.
        ++next_;
        index_body();
    } else if (word == "for") {
        for_loop(start);
    } else if (word == "def") {
        subroutine(start);
    } else if (word == "gate" || word == "opaque") {
        gate_definition(start, word == "opaque");
    } else if (word == "extern") {
        ++next_;
        // Declared before the rest is walked; the type text is filled in afterwards, when the end
        // of the statement is known. `extern f(int) -> bit;` ends up with `extern f(int) -> bit`,
        // without the semicolon.
        const auto d = index_declare(EditorDeclKind::ExternDeclaration, start, "");
        index_skip_statement(EditorRefRole::ValueUse);
        if (d) {
            set_statement_end(d);
            std::string_view statement = trim(text_.substr(start, last_end() - start));
            if (statement.ends_with(";")) statement = trim(statement.substr(0, statement.size() - 1));
            index_.declarations[*d].type_text = std::string(statement);
        }
    } else if (word == "qubit" || word == "bit") {
        register_statement(start, word == "qubit" ? EditorDeclKind::QubitRegister : EditorDeclKind::BitRegister, false);
    } else if (word == "qreg" || word == "creg") {
        register_statement(start, word == "qreg" ? EditorDeclKind::QubitRegister : EditorDeclKind::BitRegister, true);
    } else if (word == "int" || word == "uint" || word == "bool" || word == "float" || word == "angle" || word == "array" ||
               word == "complex" || word == "stretch" || word == "duration") {
        typed_declaration(start);
    } else if (word == "const" || word == "input" || word == "output") {
        const EditorDeclKind kind = word == "const"   ? EditorDeclKind::ConstantVariable
                                    : word == "input" ? EditorDeclKind::InputVariable
                                                      : EditorDeclKind::OutputVariable;
        // The type has to be read before the name is declared, because declaring works on the
        // token at the cursor. In `const int[32] n = 4;` the type is `int[32]` and the walk then
        // covers `= 4;`.
        ++next_;
        std::string type = index_read_type();
        const auto d = index_declare(kind, start, std::move(type));
        index_skip_statement(EditorRefRole::ValueUse);
        set_statement_end(d);
    } else if (word == "let") {
        ++next_;
        const auto d = index_declare(EditorDeclKind::AliasDeclaration, start, "let");
        index_skip_statement(EditorRefRole::ValueUse);
        set_statement_end(d);
    } else if (word == "reset" || word == "delay" || word == "gphase" || word == "measure" || word == "barrier") {
        ++next_;
        // The first bracket group is a duration or an argument rather than an operand: in
        // `delay[t] q;` the name `t` is a value use and `q` an operand.
        if (next_is("[") || next_is("(")) index_group();
        index_skip_statement(EditorRefRole::Operand);
    } else if (word == "inv" || word == "pow" || word == "ctrl" || word == "negctrl") {
        modifier_chain(start);
    } else if (word == "box") {
        ++next_;
        if (next_is("[")) index_group();
        if (next_is("{")) index_body();
        else index_skip_statement(EditorRefRole::ValueUse);
    } else if (word == "switch") {
        switch_statement();
    } else if (word == "cal" || word == "defcal") {
        calibration();
    } else if (word == "break" || word == "continue" || word == "end" || word == "return") {
        ++next_;
        index_skip_statement(EditorRefRole::ValueUse);
    } else if (word == "include" || word == "OPENQASM" || word == "defcalgrammar") {
        index_skip_statement(EditorRefRole::ValueUse);
    } else {
        plain_statement(start);
    }
}

// Handles both orders of size and name: `qubit[4] q;` and `qreg q[4];` each get the size text `4`.
// The first keeps `qubit[4]` as its type text, the second only `qreg`.
void IndexWalker::register_statement(std::uint64_t start, EditorDeclKind kind, bool size_after_name) {
    const std::string keyword(token_text(next_));
    ++next_;
    const auto bracket_size = [&]() -> std::string {
        // A register without brackets has one element, so `qubit q;` gets the size `1`.
        if (!next_is("[")) return "1";
        const EditorSpan span = index_group();
        return std::string(trim(text_.substr(span.start, span.end - span.start)));
    };
    std::optional<std::uint64_t> d;
    if (size_after_name) {
        d = index_declare(kind, start, keyword);
        const std::string size = bracket_size();
        if (d) index_.declarations[*d].size_text = size;
    } else {
        // Must run before the declaration: it moves the cursor to the name, and the type text then
        // reaches up to the closing bracket.
        std::string size = bracket_size();
        d = index_declare(kind, start, std::string(text_.substr(start, last_end() - start)), std::move(size));
    }
    index_skip_statement(EditorRefRole::ValueUse);
    set_statement_end(d);
}

// Reads a type on trial and declares a variable if a name follows. The list sizes are noted first
// so that the trial can be undone.
void IndexWalker::typed_declaration(std::uint64_t start) {
    const std::size_t first = next_;
    const std::size_t declarations = index_.declarations.size();
    const std::size_t references = index_.references.size();
    const std::size_t scopes = index_.scopes.size();
    std::string type = index_read_type();
    if (is_declarable(next_)) {
        const auto d = index_declare(EditorDeclKind::ClassicalVariable, start, std::move(type));
        index_skip_statement(EditorRefRole::ValueUse);
        set_statement_end(d);
        return;
    }
    // No declaration after all (`int;`, a cast): walk the statement again from after its first
    // word, dropping what the type reading recorded.
    index_.declarations.resize(declarations);
    index_.references.resize(references);
    index_.scopes.resize(scopes);
    // In `int[n](x);` the trial already recorded `n`. After the drop the second walk starts at `[`
    // and records `n` and `x` once each.
    next_ = first + 1;
    index_skip_statement(EditorRefRole::ValueUse);
}

// Tells three forms apart by looking ahead only: `a[0] = 1;` is an assignment, `rx(t) q;` a gate
// call, and `f(x);` neither, as no operand follows its parentheses. Nothing is recorded until the
// form is known, so no name is counted twice.
void IndexWalker::plain_statement(std::uint64_t start) {
    // An assignment: the first word, any `[` groups, then an assignment operator.
    std::size_t j = next_ + 1;
    bool groups_closed = true;
    while (is(j, "[")) {
        const auto end = group_end_ahead(j);
        if (!end) {
            groups_closed = false;
            break;
        }
        j = *end;
    }
    if (groups_closed && j < tokens_.size() && tokens_[j].cls == EditorTokenClass::Punctuation &&
        one_of(token_text(j), kAssignmentOperators))
        return index_skip_statement(EditorRefRole::ValueUse);

    // A gate call: the first word, an optional `(` group and an optional `[` group, then an
    // operand.
    j = next_ + 1;
    bool call = true;
    // Each group is optional and taken at most once, in this order, so `rx(t)[d] q` still finds
    // `q` as the operand.
    for (std::string_view open : {"(", "["}) {
        if (!is(j, open)) continue;
        const auto end = group_end_ahead(j);
        if (!end) {
            call = false;
            break;
        }
        j = *end;
    }
    if (call && j < tokens_.size() && (tokens_[j].cls == EditorTokenClass::PhysicalQubit || is_declarable(j)))
        return gate_call(start, std::nullopt);
    index_skip_statement(EditorRefRole::ValueUse);
}

// The cursor must be on the gate's name. For `rx(t) q[0], $1;` the parameters span `t` and the
// operands span `q[0]` and `$1`. Only `q` becomes an operand reference; a physical qubit has no
// declaration to refer to.
void IndexWalker::gate_call(std::uint64_t start, std::optional<EditorSpan> modifiers) {
    EditorGateCall call;
    call.gate_name = std::string(token_text(next_));
    call.name_start = tokens_[next_].start;
    call.name_end = tokens_[next_].end;
    // Records nothing for a reserved word, yet the call keeps the name in gate_name.
    index_reference(next_, EditorRefRole::GateName);
    ++next_;
    if (next_is("(")) {
        call.has_parameters = true;
        call.parameters = index_group();
    }
    if (next_is("[")) index_group();
    while (!done()) {
        if (tokens_[next_].cls == EditorTokenClass::PhysicalQubit) {
            call.operands.push_back({tokens_[next_].start, tokens_[next_].end});
            ++next_;
        } else if (is_declarable(next_)) {
            const std::uint64_t operand_start = tokens_[next_].start;
            index_reference(next_, EditorRefRole::Operand);
            ++next_;
            while (next_is("[")) index_group();
            call.operands.push_back({operand_start, last_end()});
        } else {
            break;
        }
        // Without a comma the operand list is over. After a trailing comma the next round finds no
        // operand and stops as well.
        if (!next_is(",")) break;
        ++next_;
    }
    // Consumes whatever is left through the `;`, which the statement end below then includes.
    index_skip_statement(EditorRefRole::Operand);
    call.modifiers = modifiers;
    call.statement_start = start;
    call.statement_end = last_end();
    call.scope = scope_;
    index_.gate_calls.push_back(std::move(call));
}

// Passes modifiers up to the gate's name: in `ctrl(2) @ inv @ x a, b, c;` the modifier span covers
// `ctrl(2) @ inv @`. It is built before gate_call moves the cursor, so it ends at the last `@`.
void IndexWalker::modifier_chain(std::uint64_t start) {
    while (next_is("inv") || next_is("pow") || next_is("ctrl") || next_is("negctrl")) {
        ++next_;
        if (next_is("(")) index_group();
        if (next_is("@")) ++next_;
    }
    if (is_word(next_)) return gate_call(start, EditorSpan{start, last_end()});
    index_skip_statement(EditorRefRole::Operand);
}

void IndexWalker::for_loop(std::uint64_t start) {
    ++next_;
    // Opened before the variable is declared, so that the variable belongs to the loop and not to
    // the scope around it.
    open_scope(EditorScopeKind::LoopScope, start);
    const std::uint64_t loop_scope = scope_;
    std::string type = "int";
    // In `for i in [0:3]` the second token is already `in`, so there is no type to read and `int`
    // is assumed. In `for uint[8] i in [0:3]` it is `[`, and the type is read.
    if (!is(next_ + 1, "in")) {
        type = index_read_type();
        if (type.empty()) type = "int";
    }
    if (const auto d = index_declare(EditorDeclKind::LoopVariable, start, std::move(type))) {
        EditorDeclaration& variable = index_.declarations[*d];
        // The variable's statement is narrowed to its own name; otherwise it would start at the
        // `for`.
        variable.statement_start = variable.name_start;
        variable.statement_end = variable.name_end;
        variable.opened_scope = loop_scope;
    }
    if (next_is("in")) {
        ++next_;
        if (next_is("{") || next_is("[")) {
            index_group();
        } else if (is_word(next_)) {
            index_reference(next_, EditorRefRole::ValueUse);
            ++next_;
            while (next_is("[")) index_group();
        }
    }
    // A braced body opens a block scope inside the loop scope.
    index_body();
    close_scope();
}

// Tokens first to last, both included, form one parameter. The type text joins what stands before
// and after the name, so `int[8] a` gives `int[8]` and `creg c[4]` gives `creg[4]`. It builds the
// record itself because the cursor is already past the name, where index_declare could not read
// it.
void IndexWalker::subroutine_parameter(std::size_t first, std::size_t last, std::optional<std::size_t> name) {
    if (!name) return;
    const std::uint64_t start = tokens_[first].start;
    const std::uint64_t end = tokens_[last].end;
    const EditorToken& n = tokens_[*name];
    const std::string_view before = trim(text_.substr(start, n.start - start));
    const std::string_view after = trim(text_.substr(n.end, end - n.end));
    EditorDeclaration d;
    d.name = std::string(token_text(*name));
    d.type_text = std::string(before) + std::string(after);
    d.name_start = n.start;
    d.name_end = n.end;
    d.statement_start = start;
    d.statement_end = end;
    d.scope = scope_;
    d.kind = EditorDeclKind::SubroutineParameter;
    index_.declarations.push_back(std::move(d));
}

void IndexWalker::subroutine(std::uint64_t start) {
    ++next_;
    const auto d = index_declare(EditorDeclKind::SubroutineDeclaration, start, "");
    if (!d) return index_skip_statement(EditorRefRole::ValueUse);
    // Opened after the name is declared: the subroutine's name belongs to the outer scope, its
    // parameters and body to the new one.
    open_scope(EditorScopeKind::SubroutineScope, index_.declarations[*d].name_start);
    const std::uint64_t subroutine_scope = scope_;
    std::vector<std::uint64_t> parameters;
    if (next_is("(")) {
        ++next_;
        while (!done() && !next_is(")") && !next_is("{")) {
            const std::size_t first = next_;
            std::optional<std::size_t> name;
            // Commas inside brackets do not separate parameters: `array[int, 2] a` stays one,
            // since its comma is met at level 1.
            std::size_t level = 0;
            while (!done()) {
                if (level == 0 && (next_is(",") || next_is(")") || next_is("{"))) break;
                if (next_is("[") || next_is("(")) {
                    ++level;
                } else if (next_is("]") || next_is(")")) {
                    if (level > 0) --level;
                } else if (level > 0) {
                    index_reference(next_, EditorRefRole::ValueUse);
                } else if (is_declarable(next_)) {
                    // The last name outside brackets wins, as the name normally follows its type.
                    name = next_;
                }
                ++next_;
            }
            if (next_ > first) {
                // The position the next declaration would get. It joins the member list only if a
                // parameter was really added, which does not happen without a name.
                const std::size_t before = index_.declarations.size();
                subroutine_parameter(first, next_ - 1, name);
                if (index_.declarations.size() > before) parameters.push_back(before);
            }
            if (next_is(",")) ++next_;
        }
        if (next_is(")")) ++next_;
    }
    if (next_is("->")) {
        ++next_;
        index_read_type();
    }
    // Taken before the body is walked, so the type text stops at the signature.
    const std::uint64_t signature_end = last_end();
    if (next_is("{")) {
        // The body is walked directly and not through index_body, which would put it in a further
        // block scope apart from the parameters.
        ++next_;
        statements_to_closing_brace();
    }
    close_scope();
    // Looked up only now, because declarations made in the parameters and the body may have moved
    // the list's storage.
    EditorDeclaration& declaration = index_.declarations[*d];
    declaration.type_text = single_spaced(text_.substr(start, signature_end - start));
    declaration.members = std::move(parameters);
    declaration.opened_scope = subroutine_scope;
    set_statement_end(d);
}

void IndexWalker::gate_definition(std::uint64_t start, bool opaque) {
    ++next_;
    const auto d = index_declare(EditorDeclKind::GateDeclaration, start, "");
    if (!d) return index_skip_statement(EditorRefRole::ValueUse);
    open_scope(EditorScopeKind::GateScope, index_.declarations[*d].name_start);
    const std::uint64_t gate_scope = scope_;
    std::vector<std::uint64_t> members;
    // index_declare starts each parameter's statement at the gate's own start; this narrows it to
    // the name and adds the parameter to the gate's members.
    const auto own_span = [&](std::uint64_t member) {
        EditorDeclaration& m = index_.declarations[member];
        m.statement_start = m.name_start;
        m.statement_end = m.name_end;
        members.push_back(member);
    };
    if (next_is("(")) {
        ++next_;
        while (!done() && !next_is(")")) {
            // Commas and other tokens that are not names are stepped over one at a time, so the
            // loop reaches the `)` or the end of the text.
            if (const auto angle = index_declare(EditorDeclKind::GateAngle, start, "angle")) own_span(*angle);
            else ++next_;
        }
        if (next_is(")")) ++next_;
    }
    while (!done()) {
        if (next_is(",")) {
            ++next_;
            continue;
        }
        // The `{` of the body or the `;` of an opaque gate ends the qubit list.
        if (!is_word(next_)) break;
        const auto qubit = index_declare(EditorDeclKind::GateQubit, start, "qubit");
        if (!qubit) break;
        own_span(*qubit);
    }
    const std::uint64_t signature_end = last_end();
    if (next_is("{")) {
        ++next_;
        statements_to_closing_brace();
    } else {
        // Without a body the statement runs through its `;`, which counts for the statement end
        // but not for the signature text.
        index_skip_statement(EditorRefRole::ValueUse);
    }
    close_scope();
    EditorDeclaration& declaration = index_.declarations[*d];
    declaration.type_text = single_spaced(text_.substr(start, signature_end - start));
    declaration.members = std::move(members);
    declaration.opened_scope = gate_scope;
    declaration.opaque = opaque ? 1 : 0;
    set_statement_end(d);
}

// The braces around the cases form one block scope, and each braced case body opens another inside
// it.
void IndexWalker::switch_statement() {
    ++next_;
    if (next_is("(")) index_group();
    if (!next_is("{")) return;
    open_scope(EditorScopeKind::BlockScope, tokens_[next_].start);
    ++next_;
    while (!done() && !next_is("}")) {
        const std::size_t before = next_;
        if (is_word(next_) && (token_text(next_) == "case" || token_text(next_) == "default")) {
            ++next_;
            // Walks the labels, as in `case 0, n {`, and stops at the brace: it follows a name, a
            // number or `default`, so it counts as a block.
            index_skip_statement(EditorRefRole::ValueUse);
            if (next_is("{")) index_body();
        } else {
            index_statement();
        }
        // Steps over a token that no branch consumed, so the loop always moves on.
        if (next_ == before) ++next_;
    }
    if (next_is("}")) ++next_;
    close_scope();
}

// Passes a calibration statement without recording anything from it. It ends at a `;` met before
// any brace, or at the brace that balances the first one: in `cal { a { b } c }` the level goes 1,
// 2, 1, 0. An unclosed body runs to the end of the tokens.
void IndexWalker::calibration() {
    ++next_;
    while (!done() && !next_is("{") && !next_is(";")) ++next_;
    if (next_is(";")) {
        ++next_;
        return;
    }
    std::size_t level = 0;
    while (!done()) {
        if (next_is("{")) {
            ++level;
        } else if (next_is("}") && --level == 0) {
            ++next_;
            return;
        }
        ++next_;
    }
}

}  // namespace vop::editor
