/*
 * Exchanges JSON messages with a provider program over two pipes, one line for each message and
 * each answer. The program starts at the first exchange and stays for later ones; a failure to
 * write, wait or read ends it, and the next exchange starts another. Answers carry no number to
 * match them, so order alone pairs them, and lock_ is held for the whole exchange to keep that
 * order. write_line and next_line both fill the one buffer in RunningProvider, because the program
 * may write before it has read its whole message.
 */
#include "open_provider/process_channel.hpp"

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/answer_json.hpp"
#include "lib/redaction.hpp"

extern char** environ;

namespace vop::qpu {

namespace {

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// The number from waitpid packs several facts and must be taken apart by these macros. Any other
// state gives no words.
std::string status_words(int status) {
    if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
    return "";
}

// The first size of the buffer, 65536 bytes. A quarter of it, 16384, is the least free room a read
// starts with.
constexpr std::size_t kReadBlock = std::size_t{64} << 10;

bool valid_utf8(std::string_view line) {
    for (unsigned char c : line)
        if (c >= 0x80) return lossy_utf8(line) == line;
    return true;  // plain ASCII needs no copy
}

}  // namespace

// The program while it runs. Its output is read in the calling thread into one buffer kept
// across exchanges, so bytes past an answer's line feed answer the next message.
struct RunningProvider {
    pid_t pid = -1;
    int input = -1;   // non-blocking
    int output = -1;  // non-blocking
    std::unique_ptr<char[]> data;
    // Unread bytes lie in [begin, end), and begin moves forward as lines are taken.
    std::size_t cap = 0, begin = 0, end = 0;
    std::size_t scan = 0;  // [begin, scan) holds no line feed
    std::size_t tail = 0;  // start of the unfinished last line
    // Set at end of output; bytes already in the buffer can still be taken.
    bool ended = false;
    bool stopped = false;  // the unfinished line passed the limit: read no further
    // Kept instead of returned, so that complete lines read before the failure are delivered
    // first.
    int read_error = 0;

    bool can_read() const { return !ended && !stopped && read_error == 0; }

    // One read of what the program has written, at most one block's worth of room made.
    void fill(std::size_t limit) {
        // When everything was taken, starting over at 0 saves moving bytes; with one answer for
        // each message this is the usual case.
        if (begin == end) begin = end = scan = tail = 0;
        if (cap - end < kReadBlock / 4) {
            // Room is first won by moving the unread bytes to the front, and only then by growing.
            // The subtractions cannot go below zero: begin stands just past a line feed, and scan
            // and tail are never behind it.
            if (begin > 0) {
                std::memmove(data.get(), data.get() + begin, end - begin);
                end -= begin, scan -= begin, tail -= begin, begin = 0;
            }
            if (cap - end < kReadBlock / 4) {
                // Doubling, 65536 to 131072 and on, keeps the total copying in proportion to the
                // line's length.
                std::size_t grown = cap ? cap * 2 : kReadBlock;
                auto bigger = std::make_unique_for_overwrite<char[]>(grown);
                if (end) std::memcpy(bigger.get(), data.get(), end);
                data = std::move(bigger);
                cap = grown;
            }
        }
        ssize_t n = ::read(output, data.get() + end, cap - end);
        if (n > 0) {
            // Only the new bytes need searching, as tail already stands past the last earlier line
            // feed.
            const char* last = static_cast<const char*>(::memrchr(data.get() + end, '\n', static_cast<std::size_t>(n)));
            if (last) tail = static_cast<std::size_t>(last - data.get()) + 1;
            end += static_cast<std::size_t>(n);
            // The limit is for the unfinished line alone. With a limit of 10, a buffer of "abc\n"
            // and 11 further bytes stops, while many short complete lines may queue up.
            if (end - tail > limit) stopped = true;
        } else if (n == 0) {
            // A read of 0 bytes is the end of output. EINTR and EAGAIN change nothing, and the
            // caller polls again.
            ended = true;
        } else if (errno != EINTR && errno != EAGAIN) {
            read_error = errno;
        }
    }
};

namespace {

// RunningProvider closes nothing by itself, so one that is given up has to pass through here or do
// the same by hand. The wait after SIGKILL collects the exit status; without it the process would
// remain as a zombie.
void end_provider_process(std::unique_ptr<RunningProvider> running) {
    if (!running) return;
    if (running->input >= 0) ::close(running->input);
    if (running->output >= 0) ::close(running->output);
    ::kill(running->pid, SIGKILL);
    int status = 0;
    while (::waitpid(running->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

struct Answer {
    enum class Kind : std::uint8_t { Line, ReadError, TooLong, Ended, Timeout };
    Kind kind = Kind::Line;
    std::string_view text;  // the line, valid until the next read
    std::string error;
};

// Gives poll its wait in milliseconds, where -1 waits without end. Rounding up means 0.4 ms left
// gives 1, so 0 is returned only once the deadline has passed. The cap, about 12 days, keeps the
// value within int.
int poll_ms(std::chrono::steady_clock::time_point deadline, bool forever) {
    if (forever) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The next line of the program's output, waiting until the deadline.
Answer next_line(RunningProvider& r, std::size_t limit, std::chrono::seconds timeout) {
    // A deadline past what the clock holds means waiting without one.
    const bool forever = timeout > std::chrono::hours(24 * 365 * 100);
    // Fixed once, so interrupted polls and partial lines do not extend the wait. Adding a huge
    // timeout to the clock would overflow, hence the placeholder.
    const auto deadline = forever ? std::chrono::steady_clock::time_point{} : std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines come before any error or end of output. Searching from scan avoids going
        // over a long partial line again at each read.
        if (const void* lf = r.scan < r.end ? std::memchr(r.data.get() + r.scan, '\n', r.end - r.scan) : nullptr) {
            std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - r.data.get());
            std::string_view line(r.data.get() + r.begin, at - r.begin);
            r.begin = r.scan = at + 1;
            if (line.size() > limit) return {Answer::Kind::TooLong, {}, {}};
            if (!valid_utf8(line)) return {Answer::Kind::ReadError, {}, "stream did not contain valid UTF-8"};
            return {Answer::Kind::Line, line, {}};
        }
        r.scan = r.end;
        // When fill has stopped for length, the unfinished line is over the limit, so this returns
        // before the loop could poll for output that will not be read.
        if (r.end - r.begin > limit) return {Answer::Kind::TooLong, {}, {}};
        if (r.read_error) return {Answer::Kind::ReadError, {}, std::strerror(r.read_error)};
        // A last line without a line feed still counts as an answer. Taking it empties the buffer,
        // so the next call reports Ended.
        if (r.ended) {
            if (r.begin == r.end) return {Answer::Kind::Ended, {}, {}};
            std::string_view line(r.data.get() + r.begin, r.end - r.begin);
            r.begin = r.scan = r.end;
            if (!valid_utf8(line)) return {Answer::Kind::ReadError, {}, "stream did not contain valid UTF-8"};
            return {Answer::Kind::Line, line, {}};
        }
        pollfd p{r.output, POLLIN, 0};
        int ready = ::poll(&p, 1, poll_ms(deadline, forever));
        if (ready < 0 && errno != EINTR) {
            // Recorded and reported by the check at the top of the next turn.
            r.read_error = errno;
            continue;
        }
        if (ready > 0) r.fill(limit);
        else if (ready == 0 && poll_ms(deadline, forever) == 0) return {Answer::Kind::Timeout, {}, {}};
    }
}

// Writes the whole line; meanwhile drains the program's output so that neither side waits on
// the other's full pipe. Gives 0 or the error number.
int write_line(RunningProvider& r, std::string_view line, std::size_t limit) {
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(r.input, line.data() + done, line.size() - done);
        if (n >= 0) {
            // A non-blocking pipe may take only part of the line; the loop goes on from there.
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        pollfd p[2] = {{r.input, POLLOUT, 0}, {r.output, POLLIN, 0}};
        // Once output can no longer be read it is left out of the poll. A closed pipe would
        // otherwise report at once each time and make this loop spin.
        int ready = ::poll(p, r.can_read() ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) return errno;
        if (ready > 0 && r.can_read() && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) r.fill(limit);
    }
    return 0;
}

}  // namespace

// The host's own VOP_QPU_ and VOP_PROVIDER_ variables are withheld from the program. Filtering
// before adding also means the credential appears once, with the value given here.
std::vector<std::string> provider_environment(const std::optional<std::string>& credential) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e)
        if (!starts_with(*e, "VOP_QPU_") && !starts_with(*e, "VOP_PROVIDER_")) out.emplace_back(*e);
    if (credential) out.push_back("VOP_PROVIDER_CREDENTIAL=" + *credential);
    return out;
}

// Starts nothing; that waits for the first exchange. The command needs at least one word, since
// start names command_[0] in its errors.
ProcessChannel::ProcessChannel(std::vector<std::string> command, std::optional<std::string> credential,
                               std::chrono::seconds timeout, std::size_t max_answer_bytes)
    : command_(std::move(command)), credential_(std::move(credential)), timeout_(timeout),
      max_answer_bytes_(max_answer_bytes) {}

ProcessChannel::~ProcessChannel() {
    std::lock_guard g(lock_);
    end_provider_process(std::move(running_));
}

std::string ProcessChannel::locator() const {
    std::string out;
    for (const auto& word : command_) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Close-on-exec keeps these pipe ends out of other programs this process runs. A stray copy of a
// writing end would hide the end of the stream from its reader.
ProviderStatus ProcessChannel::start() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return ProviderError::transport(command_[0] + ": " + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        // Saved first, because close may change errno.
        int code = errno;
        ::close(in[0]);
        ::close(in[1]);
        return ProviderError::transport(command_[0] + ": " + std::strerror(code));
    }
    int pid = -1;
    // The program's two ends are closed here whether or not it started. If this side kept out[1]
    // open, reading would never see the end of output after the program exits.
    int started = spawn_program(pid, command_, provider_environment(credential_), in[0], out[1], -1);
    ::close(in[0]);
    ::close(out[1]);
    if (started != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return ProviderError::transport(command_[0] + ": " + std::strerror(started));
    }
    auto running = std::make_unique<RunningProvider>();
    running->pid = pid;
    running->input = in[1];
    running->output = out[0];
    // Only this side's ends: the program's own ends stay blocking.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    // Set last, so a failed start leaves running_ empty and the next exchange tries again.
    running_ = std::move(running);
    return {};
}

ProviderOr<Json> ProcessChannel::exchange(const Json& message) {
    std::lock_guard g(lock_);
    return exchange_locked(message);
}

// The caller must hold lock_.
ProviderOr<Json> ProcessChannel::exchange_locked(const Json& message) {
    // Checked first, so a deadline already passed neither starts a program nor sends it anything.
    if (!seconds_before_deadline(1, deadline_)) return deadline_passed_error();
    if (!running_) {
        if (auto started = start(); !started) return started.error();
    }
    // dump without an indent writes no line breaks and escapes those inside strings, so the
    // message is exactly one line.
    std::string line = message.dump();
    line.push_back('\n');
    // After a failed write the program may hold half a message, so it cannot be used for another.
    if (int code = write_line(*running_, line, max_answer_bytes_); code != 0) {
        end_provider_process(std::move(running_));
        return redact_channel_error(
            ProviderError::transport(std::string("the provider's process did not take the message: ") + std::strerror(code)),
            credential_);
    }
    // The timeout, shortened to what the deadline leaves. If writing used up the rest, one second
    // is still allowed.
    const auto wait = std::chrono::seconds(seconds_before_deadline(static_cast<std::uint32_t>(timeout_.count()), deadline_).value_or(1));
    Answer item = next_line(*running_, max_answer_bytes_, wait);
    switch (item.kind) {
        case Answer::Kind::Timeout:
            // The program has to go: its late answer would otherwise be taken as the answer to the
            // next message.
            end_provider_process(std::move(running_));
            return ProviderError::transport("the provider's process gave no answer within " + std::to_string(wait.count()) +
                                            " s, and was ended");
        // Done by hand instead of through end_provider_process, whose kill could replace the
        // program's own exit status, which the error reports.
        case Answer::Kind::Ended: {
            auto running = std::move(running_);
            ::close(running->input);
            ::close(running->output);
            int status = 0;
            std::string words;
            while (true) {
                if (::waitpid(running->pid, &status, 0) >= 0) { words = status_words(status); break; }
                if (errno != EINTR) break;
            }
            return redact_channel_error(
                ProviderError::transport("the provider's process ended without an answer (" + words + ")"), credential_);
        }
        case Answer::Kind::TooLong:
            // The rest of the long line may still be on its way and would be read as the next
            // answer.
            end_provider_process(std::move(running_));
            return answer_too_long(max_answer_bytes_);
        case Answer::Kind::ReadError:
            end_provider_process(std::move(running_));
            return redact_channel_error(ProviderError::transport("reading the provider's answer: " + item.error), credential_);
        case Answer::Kind::Line: break;
    }
    bool past_bound = false;
    // item.text points into the program's buffer, so it is parsed before anything reads again.
    auto value = parse_answer_json(trim_space(item.text), nullptr, &past_bound);
    // The program keeps running here: its line was taken whole, so the next exchange is still in
    // step.
    if (!value) {
        auto e = ProviderError::answer("the provider's answer is not one line of JSON: " + value.error());
        return redact_channel_error(past_bound ? within_memory_budget(std::move(e)) : std::move(e), credential_);
    }
    return std::move(value).value();
}

// Waits for a running exchange to finish, then applies to later ones. The timeout is replaced,
// with at least 1 second, while the answer size and the deadline can only tighten: with 1000 bytes
// set, a limit of 5000 leaves 1000.
void ProcessChannel::limit(const RequestLimits& limits) {
    std::lock_guard lock(lock_);
    if (limits.seconds) timeout_ = std::chrono::seconds(std::max<std::uint32_t>(1, *limits.seconds));
    if (limits.answer_bytes) max_answer_bytes_ = std::min(max_answer_bytes_, *limits.answer_bytes);
    if (limits.deadline) deadline_ = deadline_ ? std::min(*deadline_, *limits.deadline) : *limits.deadline;
}

}  // namespace vop::qpu
