// The ledger of provider jobs: one record file per job, named by its handle, in the folder
// VOP_RODAVAR_PROVIDER_JOBS names, else {config}/vop/provider-jobs. A job is recorded before it
// is sent and its file is replaced whole at every change, so a later reader in any process
// finds its last known state. Nothing is kept in memory.
#pragma once

#include <filesystem>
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

// "pj-" and 16 lower-case hexadecimal digits.
bool is_job_handle(std::string_view text);

// The message for a text that is not a handle.
std::string job_handle_message(std::string_view text);

Result<LedgerJson> read_job_record(const std::filesystem::path& folder, std::string_view handle);

// Replaces the record's file (named by its "handle") whole. Writes of one file from this
// process are taken one at a time.
Status write_job_record(const std::filesystem::path& folder, const LedgerJson& record);

struct LedgerListing {
    std::vector<LedgerJson> records;  // oldest first ("submitted_ms", then handle)
    std::vector<std::string> problems;  // job files that did not read, in folder order
};

// Never fails: a folder that does not open lists nothing.
LedgerListing list_job_records(const std::filesystem::path& folder);

// The record as its file holds it: two-space indent, one line feed at the end.
std::string job_record_text(const LedgerJson& record);

}  // namespace vop::qpu
