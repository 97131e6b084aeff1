// The streamed read a stretch at a time. A long text is lexed and parsed on a thread of its
// own a few stretches ahead of the reader that takes them, so the reading and what the taker
// does with each stretch overlap; the stretches, their order and the first diagnostic are
// those of the read in one thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/processors.hpp"
#include "qasm/fed_text.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"
#include "qasm/parse/token_windows.hpp"

namespace vop::qasm {

namespace {

using Take = std::function<bool(QasmVersion, std::span<const Statement>)>;

// Texts shorter than this are read in the calling thread: a thread costs more than it saves.
constexpr std::size_t kReadAheadBytes = std::size_t{1} << 20;
// Parsed stretches held ahead of the taker at most.
constexpr std::size_t kStretchesAhead = 8;

// Parses the next window into `stretch` (its version set), or answers the read's end (false)
// or its diagnostic.
class StretchReader {
public:
    StretchReader(std::string_view text, std::size_t window_tokens) : text_(text), windows_(text, window_tokens) {}
    StretchReader(FedText& fed, std::size_t window_tokens) : text_(fed.whole()), windows_(fed, window_tokens) {}

    // The byte just past the stretch read last.
    std::size_t end() const { return windows_.window_end(); }

    QasmResult<bool> next(ParsedProgram& stretch) {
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
        Parser parser{text_, *window, 0, 0, version_, &arena};
        while (parser.cursor < window->size()) {
            if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
            DeeperLevel deeper(parser);
            if (auto step = statement_detail::statement_into(parser, statements.emplace_back(&arena)); !step) {
                return std::move(step).take_diagnostic();
            }
        }
        return true;
    }

private:
    std::string_view text_;
    parse_detail::TokenWindows windows_;
    QasmVersion version_ = QasmVersion::Unstated;
    bool first_ = true;
};

bool take_stretch(const ParsedProgram& stretch, const Take& take) {
    return take(stretch.version, std::span<const Statement>(stretch.statements.data(), stretch.statements.size()));
}

// The text's bytes before `end` are let go once their stretch is taken (a text held whole
// keeps them).
void stretch_taken_release(FedText* fed, std::size_t end) {
    if (fed != nullptr) fed->release_before(end);
}

QasmResult<bool> read_in_one_thread(StretchReader& reader, FedText* fed, const Take& take) {
    for (;;) {
        ParsedProgram stretch;
        auto read = reader.next(stretch);
        if (!read) return std::move(read).take_diagnostic();
        if (!*read) return true;
        if (!take_stretch(stretch, take)) return false;
        stretch_taken_release(fed, reader.end());
    }
}

// What the reading thread hands over: stretches in order, then the end or a diagnostic.
class StretchQueue {
public:
    // Waits for room; false once the taker has stopped the read.
    bool push(ParsedProgram stretch, std::size_t end) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || stretches_.size() < kStretchesAhead; });
        if (stopped_) return false;
        stretches_.push_back(std::move(stretch));
        ends_.push_back(end);
        ready_.notify_one();
        return true;
    }

    void finish(std::optional<Diagnostic> failure) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(failure);
        finished_ = true;
        ready_.notify_one();
    }

    // The next stretch and the byte past it, or nothing once the reading has ended and every
    // stretch is taken.
    std::optional<ParsedProgram> pop(std::size_t& end) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return finished_ || !stretches_.empty(); });
        if (stretches_.empty()) return std::nullopt;
        ParsedProgram stretch = std::move(stretches_.front());
        stretches_.pop_front();
        end = ends_.front();
        ends_.pop_front();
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
    // stays with the thread that writes it, never freed on one thread to be faulted in afresh
    // on the other.
    void give_back(ParsedProgram stretch) {
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(stretch));
    }

    // A stretch given back, emptied, or a new one.
    ParsedProgram reuse() {
        ParsedProgram stretch;
        {
            std::lock_guard lock(mutex_);
            if (spent_.empty()) return stretch;
            stretch = std::move(spent_.back());
            spent_.pop_back();
        }
        StatementListBuilder::recycle(stretch.statements);
        return stretch;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<ParsedProgram> stretches_;
    std::deque<std::size_t> ends_;
    std::vector<ParsedProgram> spent_;
    std::optional<Diagnostic> failure_;
    bool finished_ = false;
    bool stopped_ = false;
};

void read_ahead(StretchReader& reader, StretchQueue& queue) {
    for (;;) {
        ParsedProgram stretch = queue.reuse();
        auto read = reader.next(stretch);
        if (!read) return queue.finish(std::move(read).take_diagnostic());
        if (!*read || !queue.push(std::move(stretch), reader.end())) return queue.finish(std::nullopt);
    }
}

}  // namespace

namespace {

QasmResult<bool> read_stretches_with(StretchReader& reader, std::size_t bytes, FedText* fed, const Take& take) {
    if (bytes < kReadAheadBytes || logical_processor_count() < 2) return read_in_one_thread(reader, fed, take);
    StretchQueue queue;
    std::thread reading;
    try {
        reading = std::thread([&] { read_ahead(reader, queue); });
    } catch (const std::system_error&) {
        return read_in_one_thread(reader, fed, take);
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
    if (!taken) return false;
    if (auto failure = queue.take_failure()) return std::move(*failure);
    return true;
}

}  // namespace

QasmResult<bool> qasm_read_stretches(std::string_view text, const Take& take, std::size_t window_tokens) {
    StretchReader reader(text, window_tokens);
    return read_stretches_with(reader, text.size(), nullptr, take);
}

QasmResult<bool> qasm_read_stretches(FedText& fed, const Take& take, std::size_t window_tokens) {
    StretchReader reader(fed, window_tokens);
    return read_stretches_with(reader, fed.whole().size(), &fed, take);
}

}  // namespace vop::qasm
