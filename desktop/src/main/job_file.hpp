// A WorkerJob read from a file a block at a time, for a job whose program is one long JSON
// string: the document with that string left out (the rest is small, read as any job is), and
// the string's bytes fed to the lexer as they are read, their escapes undone a piece at a time,
// so that neither the input nor the program is ever held whole. Anything unusual (a read error,
// a string that is not sound JSON or UTF-8, a document that does not read) leaves the job to
// the reading of the whole text, which gives every refusal its words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/json_text.hpp"
#include "main/worker.hpp"
#include "qasm/fed_text.hpp"

namespace vop::desktop {

// How a job file is read (tests set small sizes, to split every escape and token).
struct JobFileReading {
    std::size_t block = std::size_t{256} << 10;            // bytes read from the file at a time
    std::uint64_t least_string = std::uint64_t{1} << 20;   // a string's bytes from which it is left out
    std::size_t piece = qasm::FedText::kPiece;              // bytes of the program filled at a time
};

// The text that stands for the string left out, in the document read, and as written there.
inline constexpr std::string_view kLeftOutString = "\x01vop: the program read from the job file\x01";
inline constexpr std::string_view kLeftOutWritten = "\\u0001vop: the program read from the job file\\u0001";

// The file's bytes [from, to) scanned once (a short string that a block cuts is read again):
// the document with its first string of at least `least_string` bytes given as
// kLeftOutString, the file offsets of that string's bytes (between its quotes) and their
// length with escapes undone. Nothing when no string is left out or anything in the file is
// not as a sound job's is.
struct ScannedJobFile {
    std::string document;
    std::uint64_t string_from = 0;
    std::uint64_t string_to = 0;
    std::uint64_t text_bytes = 0;
};
std::optional<ScannedJobFile> scan_job_file(int fd, std::uint64_t from, std::uint64_t to, const JobFileReading& reading);

// True when the one string (or member name) of `document` that reads kLeftOutString is the
// request's "qasm".
bool left_out_string_is_program(const Json& document);

// The string's text, its escapes undone, read from the file a block at a time. Its escapes
// were checked by scan_job_file; the file changing under it fails the read.
class JobStringFeed : public qasm::QasmTextFeed {
public:
    JobStringFeed(int fd, std::uint64_t from, std::uint64_t to, std::size_t block);
    std::optional<std::size_t> read(char* to, std::size_t room) override;

private:
    bool refill();

    int fd_;
    std::uint64_t next_;  // the file offset read next
    std::uint64_t to_;
    std::vector<char> raw_;
    std::size_t begin_ = 0;  // unread raw bytes [begin_, end_)
    std::size_t end_ = 0;
    char pending_[4] = {};  // an escape's bytes that did not fit the last read
    std::size_t pending_from_ = 0;
    std::size_t pending_to_ = 0;
};

// The answer of the job in the file `fd` (a regular file, from its offset to its end) when its
// program is a string of at least `least_string` bytes whose job takes the streamed Clifford
// road, handed to `sink` (the same answer as write_worker_answer's of the file's bytes), and
// true; false, nothing written and the offset unmoved, for a job to be read whole.
bool write_job_file_answer(int fd, const AnswerSink& sink, AfterAnswer after = AfterAnswer::Free,
                           const JobFileReading& reading = {});

}  // namespace vop::desktop
