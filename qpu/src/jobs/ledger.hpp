// The ledger of provider jobs: one record file per job, named by its handle, in the folder
// VOP_RODAVAR_PROVIDER_JOBS names, else {config}/vop/provider-jobs. A job is recorded before it
// is sent and its file is replaced whole at every change, so a later reader in any process
// finds its last known state; a final state, once written, stays. Nothing is kept in memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::qpu {

using LedgerJson = nlohmann::ordered_json;

inline constexpr std::string_view kProviderJobFormat = "vop.rodavar.provider-job/1";

// The folder, or the message naming the variables that give one. The folder is not created.
Result<std::filesystem::path> ledger_dir();

// None when the folder and every folder above it belong to `own_uid` or to root (or do not
// exist yet); else the message refusing it: another user could replace the records. Reading,
// listing and writing the ledger all refuse such a folder; writing makes each missing folder
// 0700 first.
std::optional<std::string> ledger_folder_refusal(const std::filesystem::path& folder, unsigned own_uid);

// "pj-" and 16 lower-case hexadecimal digits.
bool is_job_handle(std::string_view text);

// The message for a text that is not a handle.
std::string job_handle_message(std::string_view text);

Result<LedgerJson> read_job_record(const std::filesystem::path& folder, std::string_view handle);

// "done", "failed" and "cancelled": a record in one of these states is never written over.
bool is_final_job_state(std::string_view state);

// Replaces the record's file (named by its "handle") whole, under an advisory lock (flock) on
// the ledger folder that every writer in every process takes, so a read of the file and the
// write after it are one step. When the file already holds a final state nothing is written
// and `record` becomes what the file holds: a slower poll in another desktop never takes a
// sealed job back to "submitted".
Status save_job_record(const std::filesystem::path& folder, LedgerJson& record);
// The same, for a caller that does not need to know what stands.
Status write_job_record(const std::filesystem::path& folder, const LedgerJson& record);

struct LedgerListing {
    std::vector<LedgerJson> records;  // oldest first ("submitted_ms", then handle)
    std::vector<std::string> problems;  // job files that did not read, in folder order
};

// Never fails: a folder that does not open lists nothing; a refused one lists only the refusal.
LedgerListing list_job_records(const std::filesystem::path& folder);

// The record as its file holds it: two-space indent, one line feed at the end.
std::string job_record_text(const LedgerJson& record);

}  // namespace vop::qpu
