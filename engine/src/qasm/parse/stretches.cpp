// The streamed read a stretch at a time, with or without its plain calls apart. A long text
// is lexed and parsed on a thread of its own a few stretches ahead of the reader that takes
// them (a fed text filled on a third), so the reading and what the taker does with each stretch
// overlap; the stretches, their order and the first diagnostic are those of the read in one
// thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/processors.hpp"
#include "qasm/fed_text.hpp"
#include "qasm/library.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/plain_calls.hpp"
#include "qasm/parse/statement.hpp"
#include "qasm/parse/token_windows.hpp"

namespace vop::qasm {

namespace {

using Take = std::function<bool(QasmVersion, std::span<const Statement>)>;

// One stretch as the reading thread hands it over: its statements and, for a plain read, its
// plain calls.
struct Stretch {
    ParsedProgram parsed;
    PlainCallStretch plain;
};

// Texts shorter than this are read in the calling thread: a thread costs more than it saves.
constexpr std::size_t kReadAheadBytes = std::size_t{1} << 20;
// Parsed stretches held ahead of the taker at most; a plain read's are twice as long, and it
// holds half as many (with their text, which a fed text keeps until they are taken).
constexpr std::size_t kStretchesAhead = 8;
constexpr std::size_t kPlainStretchesAhead = 4;

// Parses the next window into `stretch` (its version set), or answers the read's end (false)
// or its diagnostic.
class StretchReader {
public:
    StretchReader(std::string_view text, std::size_t window_tokens) : text_(text), windows_(text, window_tokens) {}
    StretchReader(FedText& fed, std::size_t window_tokens) : text_(fed.whole()), windows_(fed, window_tokens) {}

    // The byte just past the stretch read last.
    std::size_t end() const { return windows_.window_end(); }

    // `plain`, when given, takes the stretch's plain calls, which its statements then leave out.
    QasmResult<bool> next(ParsedProgram& stretch, PlainCallStretch* plain) {
        auto window = windows_.next();
        if (!window) return std::move(window).take_diagnostic();
        if (window->empty()) return false;
        if (first_) {
            version_ = parse_detail::declared_version(text_, *window);
            first_ = false;
        }
        stretch.version = version_;
        Arena& arena = StatementListBuilder::arena(stretch.statements);
        List<Statement>& statements = StatementListBuilder::items(stretch.statements);
        // Room for the window's statements at once, about one a `;`, so the list is not moved
        // as it grows.
        statements.reserve(&arena, windows_.semicolons() + 1);
        if (plain != nullptr) {
            plain->calls.reserve(windows_.semicolons() + 1);
            plain->operands.reserve(2 * (windows_.semicolons() + 1));
        }
        Parser parser{text_, *window, 0, 0, version_, &arena};
        while (parser.cursor < window->size()) {
            if (plain != nullptr && plain_call_into(parser, static_cast<std::uint32_t>(statements.size()), *plain)) {
                continue;
            }
            if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
            DeeperLevel deeper(parser);
            if (auto step = statement_detail::statement_into(parser, statements.emplace_back(&arena)); !step) {
                return std::move(step).take_diagnostic();
            }
        }
        return true;
    }

private:
    // Whether two names are the same; most are a few bytes long.
    static bool same_name(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }

    // The library's row of `name`, remembered for the few names a program calls, or null for
    // a name that is no standard gate's. A pointer, not a copy: a row copied out at every call
    // is read back before its bytes have settled.
    const GateName* standard_gate_of(std::string_view name) {
        for (const auto& [known, gate] : gate_names_) {
            if (same_name(known, name)) return gate ? &*gate : nullptr;
        }
        if (gate_names_.size() >= kNamesKept) {
            unkept_gate_ = gate_kind_from_name(name);
            return unkept_gate_ ? &*unkept_gate_ : nullptr;
        }
        const auto& [known, gate] = gate_names_.emplace_back(std::string(name), gate_kind_from_name(name));
        return gate ? &*gate : nullptr;
    }

    // The number of a register's name, or nothing past the names kept; a name numbered anew
    // goes with the stretch that first writes it.
    std::optional<std::uint32_t> register_number(std::string_view name, PlainCallStretch& plain) {
        // Most calls name the register the call before them named.
        if (last_register_ < register_names_.size() && same_name(register_names_[last_register_], name)) {
            return static_cast<std::uint32_t>(last_register_);
        }
        for (std::size_t i = 0; i < register_names_.size(); ++i) {
            if (same_name(register_names_[i], name)) {
                last_register_ = i;
                return static_cast<std::uint32_t>(i);
            }
        }
        if (register_names_.size() >= kNamesKept) return std::nullopt;
        if (plain.new_names.empty()) plain.first_new_name = static_cast<std::uint32_t>(register_names_.size());
        register_names_.emplace_back(name);
        plain.new_names.emplace_back(name);
        return static_cast<std::uint32_t>(register_names_.size() - 1);
    }

    // A plain call at the cursor, `g r[i], s[j];`, read into `plain` past its `;`; false, with
    // nothing read, when the tokens there are not one. The parser would read these tokens as a
    // gate call statement of the same name, operands and line: a standard name is never one
    // of the words that open other statements.
    // Flattened: its records' pushes are then inline, where they were calls at every record.
    [[gnu::flatten]] bool plain_call_into(Parser& parser, std::uint32_t statements_before, PlainCallStretch& plain) {
        const std::span<const Token> t = parser.tokens;
        const std::size_t at = parser.cursor;
        if (at + 5 >= t.size() || t[at].kind != TokenKind::Identifier || t[at + 1].kind != TokenKind::Identifier) {
            return false;
        }
        const std::size_t first = plain.operands.size();
        std::size_t next = at + 1;
        for (;;) {
            const bool operand = next + 4 < t.size() && t[next].kind == TokenKind::Identifier &&
                                 statement_detail::is_symbol_char(t[next + 1], '[') &&
                                 t[next + 2].kind == TokenKind::Integer &&
                                 statement_detail::is_symbol_char(t[next + 3], ']') &&
                                 t[next + 2].integer() < (UInt128{1} << 32) && next - at < 4 * 255;
            if (!operand) break;
            const std::optional<std::uint32_t> number = register_number(t[next].text.view(), plain);
            if (!number) break;
            plain.operands.push_back(PlainCallOperand{static_cast<std::uint32_t>(t[next + 2].integer()), *number});
            next += 4;
            if (statement_detail::is_symbol_char(t[next], ';')) {
                const GateName* gate = standard_gate_of(t[at].text.view());
                if (gate == nullptr || gate->params != 0) break;
                PlainCall call;
                call.line = t[at].line;
                call.statements_before = statements_before;
                call.operands_at = static_cast<std::uint32_t>(first);
                call.gate = gate->kind;
                call.operand_count = static_cast<std::uint8_t>(plain.operands.size() - first);
                plain.calls.push_back(call);
                parser.cursor = next + 1;
                return true;
            }
            if (!statement_detail::is_symbol_char(t[next], ',')) break;
            ++next;
        }
        plain.operands.resize(first);
        return false;
    }

    static constexpr std::size_t kNamesKept = 64;

    static std::vector<std::pair<std::string, std::optional<GateName>>> kept_names_room() {
        std::vector<std::pair<std::string, std::optional<GateName>>> rows;
        rows.reserve(kNamesKept);
        return rows;
    }

    std::string_view text_;
    parse_detail::TokenWindows windows_;
    QasmVersion version_ = QasmVersion::Unstated;
    bool first_ = true;
    // Room for every name kept from the start: standard_gate_of hands out pointers to rows.
    std::vector<std::pair<std::string, std::optional<GateName>>> gate_names_ = kept_names_room();
    std::optional<GateName> unkept_gate_;  // the last row of a name past those kept
    std::vector<std::string> register_names_;
    std::size_t last_register_ = 0;
};

// A stretch read by `reader`, its plain calls apart when `plain`.
QasmResult<bool> read_next(StretchReader& reader, Stretch& stretch, bool plain) {
    return reader.next(stretch.parsed, plain ? &stretch.plain : nullptr);
}

bool take_stretch(const Stretch& stretch, const PlainStretchTake& take) {
    const ParsedProgram& parsed = stretch.parsed;
    return take(parsed.version, std::span<const Statement>(parsed.statements.data(), parsed.statements.size()),
                stretch.plain);
}

// The text's bytes before `end` are let go once their stretch is taken (a text held whole
// keeps them).
void stretch_taken_release(FedText* fed, std::size_t end) {
    if (fed != nullptr) fed->release_before(end);
}

QasmResult<bool> read_in_one_thread(StretchReader& reader, bool plain, FedText* fed, const PlainStretchTake& take) {
    for (;;) {
        Stretch stretch;
        auto read = read_next(reader, stretch, plain);
        if (!read) return std::move(read).take_diagnostic();
        if (!*read) return true;
        if (!take_stretch(stretch, take)) return false;
        stretch_taken_release(fed, reader.end());
    }
}

// Polls of a queue's count made before a taker sleeps: about 50 microseconds, more than a
// stretch's reading usually leaves the taker waiting. A taker put to sleep at every stretch
// pays the wake-up each time, more than the wait.
constexpr int kStretchQueuePolls = 2000;

void stretch_queue_pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// What the reading thread hands over: stretches in order, then the end or a diagnostic.
class StretchQueue {
public:
    // `poll`: the taker polls a while before it sleeps, for a core of its own is free.
    StretchQueue(std::size_t ahead, bool poll) : ahead_(ahead), poll_(poll) {}

    // Waits for room; false once the taker has stopped the read.
    bool push(Stretch stretch, std::size_t end) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || stretches_.size() < ahead_; });
        if (stopped_) return false;
        stretches_.push_back(std::move(stretch));
        ends_.push_back(end);
        waiting_.fetch_add(1, std::memory_order_release);
        ready_.notify_one();
        return true;
    }

    void finish(std::optional<Diagnostic> failure) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(failure);
        finished_ = true;
        waiting_.fetch_add(1, std::memory_order_release);
        ready_.notify_one();
    }

    // The next stretch and the byte past it, or nothing once the reading has ended and every
    // stretch is taken.
    std::optional<Stretch> pop(std::size_t& end) {
        for (int i = 0; poll_ && i < kStretchQueuePolls && waiting_.load(std::memory_order_acquire) == 0; ++i) {
            stretch_queue_pause();
        }
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return finished_ || !stretches_.empty(); });
        if (stretches_.empty()) return std::nullopt;
        Stretch stretch = std::move(stretches_.front());
        stretches_.pop_front();
        end = ends_.front();
        ends_.pop_front();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        room_.notify_one();
        return stretch;
    }

    // Called once the reading has ended.
    std::optional<Diagnostic> take_failure() { return std::move(failure_); }

    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_one();
    }

    // A taken stretch goes back to the reading thread, which fills it again: its arena's memory
    // and its lists' room stay with the thread that writes them, never freed on one thread to
    // be faulted in afresh on the other.
    void give_back(Stretch stretch) {
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(stretch));
    }

    // A stretch given back, emptied, or a new one.
    Stretch reuse() {
        Stretch stretch;
        {
            std::lock_guard lock(mutex_);
            if (spent_.empty()) return stretch;
            stretch = std::move(spent_.back());
            spent_.pop_back();
        }
        StatementListBuilder::recycle(stretch.parsed.statements);
        stretch.plain.clear();
        return stretch;
    }

private:
    std::size_t ahead_;
    bool poll_;
    // Stretches pushed and not yet popped, and 1 once the reading has finished: read without
    // the lock while polling.
    std::atomic<std::size_t> waiting_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Stretch> stretches_;
    std::deque<std::size_t> ends_;
    std::vector<Stretch> spent_;
    std::optional<Diagnostic> failure_;
    bool finished_ = false;
    bool stopped_ = false;
};

void read_ahead(StretchReader& reader, bool plain, StretchQueue& queue) {
    for (;;) {
        Stretch stretch = queue.reuse();
        auto read = read_next(reader, stretch, plain);
        if (!read) return queue.finish(std::move(read).take_diagnostic());
        if (!*read || !queue.push(std::move(stretch), reader.end())) return queue.finish(std::nullopt);
    }
}

}  // namespace

namespace {

QasmResult<bool> read_stretches_with(StretchReader& reader, bool plain, std::size_t bytes, FedText* fed,
                                     const PlainStretchTake& take) {
    if (bytes < kReadAheadBytes || logical_processor_count() < 2) return read_in_one_thread(reader, plain, fed, take);
    // Three threads (a fed text's filling, the reading, the taker): the taker polls only when
    // each has a processor.
    StretchQueue queue(plain ? kPlainStretchesAhead : kStretchesAhead, logical_processor_count() >= 3);
    // A fed text fills on a third thread, a piece ahead of the lexer, which then only lexes
    // and parses; it is back to filling on its reader once the reading thread has ended.
    const bool filling = fed != nullptr && fed->start_filling_thread();
    std::thread reading;
    try {
        reading = std::thread([&] { read_ahead(reader, plain, queue); });
    } catch (const std::system_error&) {
        if (filling) fed->stop_filling_thread();
        return read_in_one_thread(reader, plain, fed, take);
    }
    bool taken = true;
    std::size_t end = 0;
    while (auto stretch = queue.pop(end)) {
        if (!take_stretch(*stretch, take)) {
            taken = false;
            queue.stop();
            break;
        }
        queue.give_back(std::move(*stretch));
        stretch_taken_release(fed, end);
    }
    reading.join();
    if (filling) fed->stop_filling_thread();
    if (!taken) return false;
    if (auto failure = queue.take_failure()) return std::move(*failure);
    return true;
}

// The plain read's taker for a reader of statements only, which is never given a plain call.
PlainStretchTake statements_only(const Take& take) {
    return [&take](QasmVersion version, std::span<const Statement> statements, const PlainCallStretch&) {
        return take(version, statements);
    };
}

}  // namespace

QasmResult<bool> qasm_read_stretches(std::string_view text, const Take& take, std::size_t window_tokens) {
    StretchReader reader(text, window_tokens);
    return read_stretches_with(reader, false, text.size(), nullptr, statements_only(take));
}

QasmResult<bool> qasm_read_stretches(FedText& fed, const Take& take, std::size_t window_tokens) {
    StretchReader reader(fed, window_tokens);
    return read_stretches_with(reader, false, fed.whole().size(), &fed, statements_only(take));
}

QasmResult<bool> qasm_read_plain_stretches(std::string_view text, const PlainStretchTake& take,
                                           std::size_t window_tokens) {
    StretchReader reader(text, window_tokens);
    return read_stretches_with(reader, true, text.size(), nullptr, take);
}

QasmResult<bool> qasm_read_plain_stretches(FedText& fed, const PlainStretchTake& take, std::size_t window_tokens) {
    StretchReader reader(fed, window_tokens);
    return read_stretches_with(reader, true, fed.whole().size(), &fed, take);
}

}  // namespace vop::qasm
