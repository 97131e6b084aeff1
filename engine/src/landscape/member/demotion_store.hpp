// The demotion store: every demotion of a member kept for the process and, when
// VOP_LANDSCAPE_DEMOTIONS names a file, in that file, shared by processes. A demotion is
// first written whole into a side file of its own, then merged into the demotions file under
// an exclusive lock; when the lock stays busy for 5 s the side file waits for a later merge.
// The store remembers its first failure, says so once on standard error, and answers every
// later demotion with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/member/capacity.hpp"

namespace vop::landscape {

// A mutex that marks itself poisoned when a holder leaves by an exception; the data behind a
// poisoned lock is not used.
class PoisonMutex {
public:
    class Guard {
    public:
        explicit Guard(PoisonMutex& m) : mutex_(m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {}
        ~Guard() {
            if (std::uncaught_exceptions() > exceptions_) mutex_.poisoned_ = true;
        }
        bool poisoned() const { return mutex_.poisoned_; }
        void unlock() { lock_.unlock(); }

    private:
        PoisonMutex& mutex_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };
    Guard lock() { return Guard(*this); }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
};

// The clock of the lock wait, a parameter so that a wait can be tested without waiting.
struct StoreClock {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(std::chrono::milliseconds)> sleep;
};

class DemotionStore {
public:
    // `configured` is the variable's value; unset or empty keeps demotions in memory only.
    explicit DemotionStore(std::optional<std::string> configured,
                           std::function<void(const std::string&)> error_line = nullptr, StoreClock clock = {});

    // Nothing when the demotion is kept, or why it is not kept past this process.
    std::optional<std::string> record_demotion(const std::string& identity, const std::string& why,
                                               const DeclaredCapacity& capacity);
    // Remembers the first failure, writes its line once, and answers the message.
    std::string remember_failure(const std::string& message);

    const std::optional<std::filesystem::path>& path() const { return path_; }
    std::map<std::string, nlohmann::ordered_json> demotions();
    std::optional<std::string> failure();

    // Test hooks: poison a lock as a holder leaving by an exception would.
    void poison_demotions_lock();
    void poison_failure_lock();

private:
    enum class UpdateEnd { written, timed_out, failed };
    struct Update {
        UpdateEnd end = UpdateEnd::written;
        std::string message;
    };
    Update update_file(const std::filesystem::path& p, const std::string& identity,
                       const nlohmann::ordered_json& record);
    void line(const std::string& text) const;

    std::optional<std::filesystem::path> path_;
    std::function<void(const std::string&)> error_line_;
    StoreClock clock_;
    PoisonMutex demotions_lock_;
    std::map<std::string, nlohmann::ordered_json> demotions_;
    PoisonMutex failure_lock_;
    std::optional<std::string> failure_;
};

// The process's store, made on first use from VOP_LANDSCAPE_DEMOTIONS.
DemotionStore& demotion_store();

// The demotions file's path with links read through (at most 40), or why it cannot be.
Result<std::filesystem::path> resolve_links(const std::filesystem::path& configured);

// The demotion record: the why cut to 1,024 bytes at a character boundary, and the capacity.
nlohmann::ordered_json demotion_record(const std::string& why, const DeclaredCapacity& capacity);

}  // namespace vop::landscape
