#include "open_provider/process_channel.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "lib/redaction.hpp"

extern char** environ;

namespace vop::qpu {

namespace {

struct AnswerItem {
    enum class Kind : std::uint8_t { Line, ReadError, TooLong };
    Kind kind = Kind::Line;
    std::string text;
};

// Filled by the reader thread, emptied by exchanges; unbounded so the reader never waits.
struct AnswerQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<AnswerItem> items;
    bool closed = false;

    void push(AnswerItem item) {
        { std::lock_guard g(lock); items.push_back(std::move(item)); }
        ready.notify_one();
    }
    void close() {
        { std::lock_guard g(lock); closed = true; }
        ready.notify_one();
    }
};

void read_lines(int fd, std::shared_ptr<AnswerQueue> queue, std::size_t limit) {
    std::string line;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            queue->push({AnswerItem::Kind::ReadError, std::strerror(errno)});
            break;
        }
        if (n == 0) {
            if (!line.empty()) {
                if (lossy_utf8(line) != line) queue->push({AnswerItem::Kind::ReadError, "stream did not contain valid UTF-8"});
                else queue->push({AnswerItem::Kind::Line, std::move(line)});
            }
            break;
        }
        bool stop = false;
        for (std::string_view chunk(buffer, static_cast<std::size_t>(n)); !chunk.empty();) {
            auto lf = chunk.find('\n');
            line.append(chunk.substr(0, lf));
            if (line.size() > limit) {
                queue->push({AnswerItem::Kind::TooLong, {}});
                stop = true;
                break;
            }
            if (lf == std::string_view::npos) break;
            chunk.remove_prefix(lf + 1);
            if (lossy_utf8(line) != line) {
                queue->push({AnswerItem::Kind::ReadError, "stream did not contain valid UTF-8"});
                stop = true;
                break;
            }
            queue->push({AnswerItem::Kind::Line, std::move(line)});
            line.clear();
        }
        if (stop) break;
    }
    ::close(fd);
    queue->close();
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

std::string status_words(int status) {
    if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
    return "";
}

}  // namespace

struct RunningProvider {
    pid_t pid = -1;
    int input = -1;
    std::shared_ptr<AnswerQueue> queue;
};

namespace {

void end_provider_process(std::unique_ptr<RunningProvider> running) {
    if (!running) return;
    if (running->input >= 0) ::close(running->input);
    ::kill(running->pid, SIGKILL);
    int status = 0;
    while (::waitpid(running->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::vector<std::string> provider_environment(const std::optional<std::string>& credential) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e)
        if (!starts_with(*e, "VOP_QPU_") && !starts_with(*e, "VOP_PROVIDER_")) out.emplace_back(*e);
    if (credential) out.push_back("VOP_PROVIDER_CREDENTIAL=" + *credential);
    return out;
}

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

ProviderStatus ProcessChannel::start() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return ProviderError::transport(command_[0] + ": " + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        int code = errno;
        ::close(in[0]);
        ::close(in[1]);
        return ProviderError::transport(command_[0] + ": " + std::strerror(code));
    }
    int pid = -1;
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
    running->queue = std::make_shared<AnswerQueue>();
    std::thread(read_lines, out[0], running->queue, max_answer_bytes_).detach();
    running_ = std::move(running);
    return {};
}

ProviderOr<Json> ProcessChannel::exchange(const Json& message) {
    std::lock_guard g(lock_);
    return exchange_locked(message);
}

ProviderOr<Json> ProcessChannel::exchange_locked(const Json& message) {
    if (!running_) {
        if (auto started = start(); !started) return started.error();
    }
    std::string line = message.dump() + "\n";
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(running_->input, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int code = errno;
            end_provider_process(std::move(running_));
            return redact_channel_error(
                ProviderError::transport(std::string("the provider's process did not take the message: ") + std::strerror(code)),
                credential_);
        }
        done += static_cast<std::size_t>(n);
    }
    auto queue = running_->queue;
    std::unique_lock wait(queue->lock);
    bool arrived = queue->ready.wait_for(wait, timeout_, [&] { return !queue->items.empty() || queue->closed; });
    if (!arrived) {
        wait.unlock();
        end_provider_process(std::move(running_));
        return ProviderError::transport("the provider's process gave no answer within " + std::to_string(timeout_.count()) +
                                        " s, and was ended");
    }
    if (queue->items.empty()) {
        wait.unlock();
        auto running = std::move(running_);
        ::close(running->input);
        int status = 0;
        std::string words;
        while (true) {
            if (::waitpid(running->pid, &status, 0) >= 0) { words = status_words(status); break; }
            if (errno != EINTR) break;
        }
        return redact_channel_error(ProviderError::transport("the provider's process ended without an answer (" + words + ")"),
                                    credential_);
    }
    AnswerItem item = std::move(queue->items.front());
    queue->items.pop_front();
    wait.unlock();
    switch (item.kind) {
        case AnswerItem::Kind::TooLong:
            end_provider_process(std::move(running_));
            return answer_too_long(max_answer_bytes_);
        case AnswerItem::Kind::ReadError:
            end_provider_process(std::move(running_));
            return redact_channel_error(ProviderError::transport("reading the provider's answer: " + item.text), credential_);
        case AnswerItem::Kind::Line: break;
    }
    try {
        return Json::parse(trim_space(item.text));
    } catch (const std::exception& e) {
        return redact_channel_error(
            ProviderError::answer("the provider's answer is not one line of JSON: " + std::string(e.what())), credential_);
    }
}

}  // namespace vop::qpu
