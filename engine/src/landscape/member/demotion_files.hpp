// The files of the demotion store: the demotions file, its lock file, side files holding one
// demotion not yet merged, and temporary files through which every other file is written
// whole. Every operation works on one resolved path of a demotions file; the only state kept
// is the process-wide temporary-name counter.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::landscape {

using DemotionMap = std::map<std::string, nlohmann::ordered_json>;

struct StoreNames {
    std::string name;              // N
    std::filesystem::path folder;  // F
};
StoreNames store_names(const std::filesystem::path& path);
std::filesystem::path lock_file_path(const std::filesystem::path& path);

enum class StoreFileClass { side, temporary, other };
StoreFileClass classify_store_name(const std::string& name, const std::string& entry);

// A 64-bit number unpredictable and different between calls, threads and processes.
std::uint64_t random_name_word(std::uint64_t n);

// An open descriptor; closing it ends its lock.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();
    int fd() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

struct LockedTemporary {
    std::filesystem::path path;
    FileHandle handle;
};
// Created new and locked whole; an error is the system's own text.
Result<LockedTemporary> create_locked_temporary(const std::filesystem::path& path, const std::string& kind);

// Writes through a locked temporary, flushed and renamed onto the target; the file mode
// stands for the attributes. A failure leaves the target as it was and no temporary behind.
Status write_whole(const std::filesystem::path& path, const std::string& kind, const std::string& bytes,
                   std::optional<mode_t> attributes, const std::filesystem::path& target);

// The pretty form: two-space indents, members sorted by identity; "{}" when empty.
std::string demotions_text(const DemotionMap& map);

struct DemotionsFile {
    DemotionMap map;
    std::optional<mode_t> attributes;  // absent when the file does not exist
};
Result<DemotionsFile> read_demotions_file(const std::filesystem::path& path);

struct SideFiles {
    DemotionMap map;
    std::vector<std::filesystem::path> paths;
};
Result<SideFiles> read_side_files(const std::filesystem::path& path);

// Removes temporaries last written 10 s or more before `now` that no living writer holds.
void sweep_stale_temporaries(const std::filesystem::path& path);
void sweep_stale_temporaries(const std::filesystem::path& path, std::filesystem::file_time_type now);

}  // namespace vop::landscape
