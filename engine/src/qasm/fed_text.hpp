// A program text that arrives a piece at a time (a job's string read from a file, its escapes
// undone as it comes) and is never held whole. Its bytes take one reserved range of addresses,
// written as the lexer comes to them and let go behind the statements already taken, so the
// tokens keep plain views and offsets of one text while only the stretch between the last
// statement taken and the lexer's look-ahead is resident.
//
// One thread fills (the lexer's); another may let go (the taker's), always of bytes the filling
// has passed. Bytes let go read as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    std::size_t filled() const { return filled_; }
    bool complete() const { return filled_ == size_; }
    std::size_t piece() const { return piece_; }

    // A word (before the first fill) whose appearance anywhere in the text fails the filling:
    // for a reader that must decline such a text and would otherwise have to scan it whole first.
    void fail_on(std::string_view word) { stops_.emplace_back(word); }
    // True once the feed failed, gave a length other than the size, or a word of fail_on came.
    bool failed() const { return failed_; }

    // Fills until at least `offset` bytes are there or the text is complete; false once failed.
    bool fill_to(std::size_t offset);
    // Lets go of the whole pages before `offset` (at most what is filled), which no reader
    // needs again.
    void release_before(std::size_t offset);

private:
    FedText(char* base, std::size_t size, std::size_t mapped, QasmTextFeed& feed, std::size_t piece)
        : base_(base), size_(size), mapped_(mapped), feed_(feed), piece_(piece) {}
    bool stop_met(std::size_t from) const;

    char* base_;
    std::size_t size_;
    std::size_t mapped_;
    QasmTextFeed& feed_;
    std::size_t piece_;
    std::size_t filled_ = 0;
    std::size_t released_ = 0;
    bool failed_ = false;
    std::vector<std::string> stops_;
};

}  // namespace vop::qasm
