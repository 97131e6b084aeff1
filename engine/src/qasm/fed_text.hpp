// A program text that arrives a piece at a time (a job's string read from a file, its escapes
// undone as it comes) and is never held whole. Its bytes take one reserved range of addresses,
// written as the lexer comes to them and let go behind the statements already taken, so the
// tokens keep plain views and offsets of one text while only the stretch between the last
// statement taken and the lexer's look-ahead is resident.
//
// One thread fills (the lexer's, or one of the text's own that keeps a piece ahead of what the
// lexer asks); another may let go (the taker's), always of bytes the filling has passed. Bytes
// let go read as zeros.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vop::qasm {

// Where the text's bytes come from, in order.
class QasmTextFeed {
public:
    virtual ~QasmTextFeed() = default;
    // Writes the next bytes to `to`, at most `room` and at least one unless the text has ended:
    // how many, or nothing when the source failed.
    virtual std::optional<std::size_t> read(char* to, std::size_t room) = 0;
};

class FedText {
public:
    // Bytes asked of the feed ahead of the lexer at a time, unless given.
    static constexpr std::size_t kPiece = std::size_t{64} << 10;

    // A text of `size` bytes from `feed`, which must outlive it; nothing when its range cannot
    // be reserved. `piece` is the bytes filled at a time (small ones let a test split every
    // token and escape).
    static std::unique_ptr<FedText> reserve(std::uint64_t size, QasmTextFeed& feed, std::size_t piece = kPiece);
    ~FedText();
    FedText(const FedText&) = delete;
    FedText& operator=(const FedText&) = delete;

    // Every byte's place, [0, size): only [released, filled) holds the text.
    std::string_view whole() const { return std::string_view(base_, size_); }
    std::size_t filled() const { return filled_.load(std::memory_order_acquire); }
    bool complete() const { return filled() == size_; }
    std::size_t piece() const { return piece_; }

    // A word (before the first fill) whose appearance anywhere in the text fails the filling:
    // for a reader that must decline such a text and would otherwise have to scan it whole first.
    void fail_on(std::string_view word) { stops_.emplace_back(word); }
    // True once the feed failed, gave a length other than the size, or a word of fail_on came.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Fills until at least `offset` bytes are there or the text is complete; false once failed.
    // While the text fills on its own thread, waits for them.
    bool fill_to(std::size_t offset);
    // While the text fills on its own thread, asks it to fill on to `offset` (and a piece past
    // it) without waiting, so that it is there before the lexer needs it; nothing otherwise.
    // Only the thread that calls fill_to calls this.
    void ask_ahead(std::size_t offset);
    // From now on the text fills on a thread of its own, a piece ahead of what fill_to asks, so
    // that the lexer's thread does not undo escapes or fault pages in; false, and nothing
    // changed, when the thread cannot start (or the text has failed or is complete). Not while
    // another thread calls fill_to.
    bool start_filling_thread();
    // Back to filling on the caller of fill_to, once the thread has ended.
    void stop_filling_thread();
    // Lets go of the whole pages before `offset` (at most what is filled), which no reader
    // needs again.
    void release_before(std::size_t offset);

private:
    FedText(char* base, std::size_t size, std::size_t mapped, QasmTextFeed& feed, std::size_t piece)
        : base_(base), size_(size), mapped_(mapped), feed_(feed), piece_(piece) {}
    bool stop_met(std::size_t from) const;
    // One piece from the feed, by the one thread that fills.
    void fill_piece();
    void filling_thread_loop();

    char* base_;
    std::size_t size_;
    std::size_t mapped_;
    QasmTextFeed& feed_;
    std::size_t piece_;
    std::atomic<std::size_t> filled_ = 0;
    std::size_t released_ = 0;
    std::atomic<bool> failed_ = false;
    std::vector<std::string> stops_;

    // The filling thread, while it runs: what fill_to has asked for (and a piece past it),
    // under the lock, with a signal each way.
    std::thread filling_;
    std::mutex filling_lock_;
    std::condition_variable asked_;
    std::condition_variable arrived_;
    std::size_t asked_to_ = 0;
    bool stop_filling_ = false;
    // asked_to_ as the asking thread last set it, read without the lock.
    std::size_t asked_seen_ = 0;
};

}  // namespace vop::qasm
