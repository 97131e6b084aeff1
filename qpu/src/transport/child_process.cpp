/*
 * Runs a child program and collects what it writes, with limits on memory. run_program makes the
 * pipes, lets spawn_program start the child, and then serves its three streams in one poll loop
 * until both outputs close or a limit is passed. Standard output is also charged to a process-wide
 * count, which all runs share and which is given back when the run's result is dropped. On the
 * paths past the loop the child is waited for before an answer or an error is returned.
 */
#include "transport/child_process.hpp"

#include "lib/answer_json.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

extern char** environ;

namespace vop::qpu {

namespace {

// Owns both descriptors of a pipe, with -1 for an end that is closed, so early returns leave none
// open.
struct Pipe {
    int fd[2] = {-1, -1};
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        // Marks the end as closed, so that the destructor does not close a number the system may
        // have given to another file by then.
        fd[i] = -1;
    }
};

std::atomic<std::size_t>& answers_bound() {
    static std::atomic<std::size_t> bound{kMostAnswerBytes};
    return bound;
}

std::atomic<std::size_t>& answers_in_use() {
    static std::atomic<std::size_t> used{0};
    return used;
}

// Bytes taken from the shared bound, all given back when it goes.
struct AnswerShare {
    std::size_t bytes = 0;
    bool take(std::size_t more) {
        auto& used = answers_in_use();
        // Adds first and checks afterwards, in one atomic step, so two threads cannot both claim
        // the same last room. With a bound of 256 MiB and 200 in use, taking 60 reaches 260 and is
        // undone, leaving 200.
        const std::size_t now = used.fetch_add(more) + more;
        if (now > answers_bound().load()) {
            used.fetch_sub(more);
            return false;
        }
        bytes += more;
        return true;
    }
    ~AnswerShare() { answers_in_use().fetch_sub(bytes); }
};

ProviderError answers_at_once_too_large(std::size_t bound) {
    return within_memory_budget(ProviderError::transport("the provider answers being read at once passed " + std::to_string(bound >> 20) +
                                    " MiB, and this one was not read: answers read at once take up to " +
                                    std::to_string(kAnswerTreeFactor + 1) +
                                    " times that, and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no "
                                    "more at once; ask again when the others are read"));
}

}  // namespace

static_assert(kAnswerTreeFactor * kMostAnswerBytes == std::size_t{1} << 30, "the trees' default bound is four largest answers");

void set_answers_read_at_once(std::size_t bytes) {
    answers_bound().store(bytes);
    // Their values, read, hold no more than four times as much: the texts and trees together,
    // five times the answers' bound.
    set_answer_trees_bound(kAnswerTreeFactor * bytes);
}
std::size_t answers_read_at_once() { return answers_bound().load(); }
std::size_t answer_bytes_being_read() { return answers_in_use().load(); }

ProviderError answer_too_long(std::size_t limit) {
    std::string text = "the provider's answer passed " + std::to_string(limit >> 20) + " MiB, and was not read";
    if (limit >= kMostAnswerBytes) return ProviderError::transport(text);
    text += ": a read answer takes up to " + std::to_string(kAnswerTreeFactor + 1) +
            " times that, and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no more";
    return within_memory_budget(ProviderError::transport(text));
}

std::size_t answer_bytes_within(std::uint64_t memory_budget) {
    // A budget of 2 GiB gives 128 MiB, 8 GiB gives 512 and is cut to 256 MiB, and 8 MiB gives half
    // a MiB and is raised to 1.
    const std::uint64_t share = memory_budget / kAnswerHeldFactor;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(share, std::uint64_t{1} << 20, kMostAnswerBytes));
}

std::vector<std::string> environment_with(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // A changed name is dropped here whether it is to be set or removed; the new values are
        // appended below, so no name appears with both its old and its new value.
        if (changes.count(entry.substr(0, eq))) continue;
        out.push_back(std::move(entry));
    }
    for (const auto& [name, value] : changes)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

int spawn_program(int& pid, const std::vector<std::string>& words, const std::vector<std::string>& environment,
                  int input, int output, int error, int fourth) {
    static std::once_flag ignore_pipe;
    // The setting holds for the whole process, so it is made once, at the first start.
    std::call_once(ignore_pipe, [] { ::signal(SIGPIPE, SIG_IGN); });
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the child needs SIGPIPE put back to its
    // default explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (error >= 0) posix_spawn_file_actions_adddup2(&actions, error, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (fourth >= 0) posix_spawn_file_actions_adddup2(&actions, fourth, 3);
    std::vector<char*> argv;
    // These are pointers into the caller's strings, not copies, so words and environment must stay
    // unchanged until the spawn call returns. Both arrays end with a null pointer, as exec
    // requires.
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    // The error number is the return value, not errno, which is why run_program makes its message
    // from that value.
    int started = ::posix_spawnp(&child, words[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    pid = child;
    return started;
}

ProviderOr<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& environment, const std::optional<std::string>& input,
                                   std::size_t limit, int fourth) {
    Pipe in, out, err;
    // Close-on-exec keeps the child from inheriting the pipe ends meant for this process. Holding
    // the write end of its own input, it would never see that input end. The copies made on its
    // standard streams do not carry the flag.
    if (::pipe2(in.fd, O_CLOEXEC) != 0 || ::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0)
        return ProviderError::transport(std::strerror(errno));
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    pid_t pid = 0;
    int started = spawn_program(pid, words, environment, in.fd[0], out.fd[1], err.fd[1], fourth);
    if (started != 0) return ProviderError::transport(program + ": " + std::strerror(started));
    // The child has its own copies now. Keeping the output write ends open here would stop the
    // reads below from ever reaching an end.
    in.close_end(0);
    out.close_end(1);
    err.close_end(1);

    ProgramRun run;
    std::string_view pending = input ? std::string_view(*input) : std::string_view();
    if (pending.empty()) in.close_end(1);
    else ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);
    bool too_long = false, too_many = false;
    auto share = std::make_shared<AnswerShare>();
    std::string failure;
    char buffer[65536];
    while ((out.fd[0] >= 0 || err.fd[0] >= 0) && !too_long && !too_many) {
        pollfd fds[3];
        int n = 0;
        int at_out = -1, at_err = -1, at_in = -1;
        if (out.fd[0] >= 0) { at_out = n; fds[n++] = {out.fd[0], POLLIN, 0}; }
        if (err.fd[0] >= 0) { at_err = n; fds[n++] = {err.fd[0], POLLIN, 0}; }
        if (in.fd[1] >= 0) { at_in = n; fds[n++] = {in.fd[1], POLLOUT, 0}; }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            failure = std::strerror(errno);
            break;
        }
        // Any event counts, not only room to write: when the child has closed its input, the write
        // must run to meet the error.
        if (at_in >= 0 && fds[at_in].revents) {
            ssize_t w = ::write(in.fd[1], pending.data(), pending.size());
            if (w < 0 && errno != EAGAIN && errno != EINTR) {
                // A program may stop reading its input and still answer, so EPIPE only ends the
                // writing.
                if (errno != EPIPE) failure = std::strerror(errno);
                in.close_end(1);
            } else if (w > 0) {
                pending.remove_prefix(static_cast<std::size_t>(w));
                if (pending.empty()) in.close_end(1);
            }
        }
        // Reads at most one buffer per turn, so neither output holds up the other. A hang-up also
        // counts as an event, and the read then gives 0 and closes the end.
        auto drain = [&](int at, Pipe& p, std::string& into, bool bounded) {
            if (at < 0 || !fds[at].revents) return;
            ssize_t r = ::read(p.fd[0], buffer, sizeof buffer);
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) return;
            if (r <= 0) { p.close_end(0); return; }
            // Charged before the bytes are stored, so a refused piece never adds to the text held.
            if (bounded && !share->take(static_cast<std::size_t>(r))) {
                too_many = true;
                return;
            }
            into.append(buffer, static_cast<std::size_t>(r));
            if (bounded && into.size() > limit) too_long = true;
            // Error output past the limit is cut but still read; otherwise a full pipe would block
            // the child.
            if (!bounded && into.size() > limit) into.resize(limit);
        };
        drain(at_out, out, run.out, true);
        drain(at_err, err, run.err, false);
    }
    // Input may still be pending when both outputs have closed. Closing it lets a child that is
    // still reading come to its end, so the wait below can finish.
    in.close_end(1);
    // The child is killed before the wait, as one that is still writing might never exit. The wait
    // then also clears its process entry.
    if (too_long || too_many || !failure.empty()) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return ProviderError::transport(std::strerror(errno));
    if (too_long) return answer_too_long(limit);
    if (too_many) return answers_at_once_too_large(answers_read_at_once());
    if (!failure.empty()) return ProviderError::transport(failure);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The share moves into the result, so the bytes stay counted for as long as the caller keeps
    // it; on the error returns above it is given back at once.
    run.held = std::move(share);
    return run;
}

}  // namespace vop::qpu
