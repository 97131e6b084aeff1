/*
 * Keeps demotions in memory and, when a path is configured, on disk where other processes can
 * merge them. record_demotion puts the record in the map, stops at a remembered failure, follows
 * links to the real path, writes a side file and then calls update_file, which merges the
 * demotions file, the side files and the new record under an flock. The map and the first failure
 * each sit behind their own PoisonMutex. The two may be held together only in the order
 * demotions_lock_, then failure_lock_, as happens when record_demotion finds the first one
 * poisoned.
 */
#include "landscape/member/demotion_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <thread>

#include "landscape/member/demotion_files.hpp"

namespace vop::landscape {

namespace fs = std::filesystem;

namespace demotion_store_detail {

const char* const kPoisoned = "the store's lock was poisoned";

std::string hex16(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << value;
    return out.str();
}

std::string cut_utf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Steps back over continuation bytes so that no character is split: with a limit of 1024 and a
    // three-byte character starting at byte 1022, bytes 1024 and 1023 are continuations, so the
    // cut falls at 1022.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool names_no_file(const fs::path& p) {
    // A path such as "dir/" has an empty last part; with that, "." or ".." there is no name from
    // which to build the side and lock file names.
    const auto last = p.filename();
    return last.empty() || last == "." || last == "..";
}

}  // namespace demotion_store_detail

nlohmann::ordered_json demotion_record(const std::string& why, const DeclaredCapacity& capacity) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["why"] = demotion_store_detail::cut_utf8(why, 1024);
    record["capacity"] = capacity_json(capacity);
    return record;
}

// Follows links by hand because the write ends in a rename, which would replace a link rather than
// the file it points to.
Result<fs::path> resolve_links(const fs::path& configured) {
    fs::path current = configured;
    int followed = 0;
    for (;;) {
        struct stat info{};
        if (::lstat(current.c_str(), &info) != 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                // A configured path that does not exist yet is a valid answer, since the first
                // write creates it; a missing path reached through a link is an error.
                if (current == configured) return current;
                return fail(configured.string() + " is a link to nothing that can be read (" + current.string() +
                            " is missing)");
            }
            return fail(current.string() + " cannot be read: " + std::strerror(error));
        }
        if (!S_ISLNK(info.st_mode)) return current;
        if (followed == 40) return fail(configured.string() + " is a link through more than 40 links");
        std::string target(4096, '\0');
        const ssize_t got = ::readlink(current.c_str(), target.data(), target.size());
        if (got < 0) return fail(current.string() + " is a link that cannot be read (" + std::strerror(errno) + ")");
        // readlink adds no terminator and returns the length, so the buffer is cut to it before
        // use.
        target.resize(static_cast<std::size_t>(got));
        // A relative link target counts from the folder that holds the link, not from the working
        // directory.
        const fs::path folder = current.parent_path().empty() ? fs::path(".") : current.parent_path();
        current = fs::path(target).is_absolute() ? fs::path(target) : folder / target;
        ++followed;
    }
}

DemotionStore::DemotionStore(std::optional<std::string> configured, std::function<void(const std::string&)> error_line,
                             StoreClock clock)
    : error_line_(std::move(error_line)), clock_(std::move(clock)) {
    // StoreClock gives now a default but leaves sleep empty, and calling an empty std::function
    // throws.
    if (!clock_.sleep) clock_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    if (!configured || configured->empty()) return;
    const fs::path value(*configured);
    if (demotion_store_detail::names_no_file(value)) {
        // path_ stays unset here, yet record_demotion still reports the problem because it looks
        // at failure_ before path_.
        remember_failure(value.string() + " names no file to keep demotions in");
        return;
    }
    path_ = value;
}

void DemotionStore::line(const std::string& text) const {
    if (error_line_) {
        error_line_(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

std::string DemotionStore::remember_failure(const std::string& message) {
    auto guard = failure_lock_.lock();
    if (!guard.poisoned() && !failure_) {
        // The line goes out while failure_lock_ is held, so an error_line_ callback must not call
        // failure() or remember_failure(), which would wait on the same mutex.
        line("vop-quantum landscape: the host cannot keep its demotions, and grades no kernel bit-exact: " + message);
        failure_ = message;
    }
    return message;
}

std::map<std::string, nlohmann::ordered_json> DemotionStore::demotions() {
    auto guard = demotions_lock_.lock();
    return demotions_;
}

std::optional<std::string> DemotionStore::failure() {
    auto guard = failure_lock_.lock();
    return failure_;
}

void DemotionStore::poison_demotions_lock() {
    try {
        auto guard = demotions_lock_.lock();
        // Unwinding destroys the guard while one more exception is in flight than when it was
        // built, which is what makes its destructor set the poisoned mark.
        throw std::runtime_error("a holder leaves by an exception");
    } catch (const std::runtime_error&) {
    }
}

void DemotionStore::poison_failure_lock() {
    try {
        auto guard = failure_lock_.lock();
        throw std::runtime_error("a holder leaves by an exception");
    } catch (const std::runtime_error&) {
    }
}

std::optional<std::string> DemotionStore::record_demotion(const std::string& identity, const std::string& why,
                                                          const DeclaredCapacity& capacity) {
    using demotion_store_detail::kPoisoned;
    const auto record = demotion_record(why, capacity);
    {
        auto guard = demotions_lock_.lock();
        if (guard.poisoned()) return remember_failure(kPoisoned);
        // emplace leaves an existing entry alone, so the first record of an identity stands for
        // the life of the process.
        demotions_.emplace(identity, record);
    }
    {
        auto guard = failure_lock_.lock();
        if (guard.poisoned()) return std::string(kPoisoned);
        if (failure_) return *failure_;
    }
    if (!path_) return std::nullopt;
    auto resolved = resolve_links(*path_);
    if (!resolved) return remember_failure(resolved.error());
    const fs::path p = resolved.value();

    std::optional<mode_t> attributes;
    struct stat info{};
    // The mask drops the file type and keeps the permission, set-id and sticky bits; attributes
    // stays absent if stat fails.
    if (::stat(p.c_str(), &info) == 0) attributes = info.st_mode & 07777;

    const auto names = store_names(p);
    fs::path side = p;
    side.replace_filename("." + names.name + ".demotion." + demotion_store_detail::hex16(random_name_word(1)) +
                          demotion_store_detail::hex16(random_name_word(2)) + ".json");
    std::optional<std::string> side_message;
    // The side file comes before the wait for the lock, so the demotion is already on disk if that
    // wait runs out. An error here is only noted, because update_file, which also makes a missing
    // folder, may still succeed.
    const auto side_written = write_whole(p, "demotion", demotions_text({{identity, record}}), attributes, side);
    if (!side_written) side_message = "a demotion cannot be written beside " + p.string() + ": " + side_written.error();

    const Update update = update_file(p, identity, record);
    if (update.end == UpdateEnd::written) return std::nullopt;
    // With the side file written, the demotion is kept and the caller gets nothing back. A timeout
    // is then only announced, while a failed update has already been remembered inside update_file
    // and will answer later demotions.
    if (!side_message) {
        if (update.end == UpdateEnd::timed_out)
            line("vop-quantum landscape: " + update.message + ", so this demotion is kept in " + side.string() +
                 ", which every certification reads, until a later demotion merges it");
        return std::nullopt;
    }
    return remember_failure(*side_message + "; and " + update.message);
}

DemotionStore::Update DemotionStore::update_file(const fs::path& p, const std::string& identity,
                                                 const nlohmann::ordered_json& record) {
    const auto failed = [this](const std::string& message) {
        remember_failure(message);
        return Update{UpdateEnd::failed, message};
    };
    const auto folder = p.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return failed("its folder " + folder.string() + " cannot be made: " + error.message());
    }
    const fs::path lock_path = lock_file_path(p);
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return failed("its lock " + lock_path.string() + " cannot be opened: " + std::strerror(errno));
    FileHandle lock_file(fd);
    const auto deadline = clock_.now() + std::chrono::seconds(5);
    for (;;) {
        // flock belongs to the open file description, and each call opens its own, so this also
        // keeps threads of one process apart. The non-blocking form lets the loop watch the
        // deadline, which is checked only after a failed try.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK)
            return failed("its lock " + lock_path.string() + " cannot be taken: " + std::strerror(error));
        if (clock_.now() >= deadline)
            return Update{UpdateEnd::timed_out,
                          "the lock " + lock_path.string() + " of the host's demotions was held past 5 s"};
        clock_.sleep(std::chrono::milliseconds(10));
    }
    auto file = read_demotions_file(p);
    if (!file) return failed(file.error());
    auto side = read_side_files(p);
    if (!side) return failed(side.error());
    DemotionMap merged = std::move(file->map);
    // The first entry wins: the demotions file over side files, and both over the record passed
    // in.
    for (auto& [id, value] : side->map) merged.emplace(id, value);
    merged.emplace(identity, record);
    {
        auto guard = demotions_lock_.lock();
        // A poisoned map is left untouched, but the merge still goes on to the file.
        if (!guard.poisoned())
            for (const auto& [id, value] : merged) demotions_.emplace(id, value);
    }
    sweep_stale_temporaries(p);
    const auto written = write_whole(p, "write", demotions_text(merged), file->attributes, p);
    if (!written) return failed(p.string() + " cannot be written: " + written.error());
    // Side files go only after the merged file is in place, since until then they may hold the
    // only copy on disk. One that cannot be removed does no harm: merging it again adds no new
    // identity.
    for (const auto& done : side->paths) {
        std::error_code ignored;
        fs::remove(done, ignored);
    }
    return Update{};
}

DemotionStore& demotion_store() {
    // The variable is read once, at the first call; changing it later has no effect on the store.
    static DemotionStore store([]() -> std::optional<std::string> {
        const char* value = std::getenv("VOP_LANDSCAPE_DEMOTIONS");
        if (!value) return std::nullopt;
        return std::string(value);
    }());
    return store;
}

}  // namespace vop::landscape
