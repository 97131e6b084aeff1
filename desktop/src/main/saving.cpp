/*
 * Saves text sent by the page as a new file: the folder is found or made, the wanted name is cut
 * to a bare file name, and the bytes go under the first free variant of it. Both commands share
 * one body, which answers the path or, when the folder or the write fails, an error document.
 */
#include "main/saving.hpp"

#include <cstdlib>

#include "main/dispatcher.hpp"
#include "shell/files.hpp"

namespace vop::desktop {

Result<std::string> save_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) home = std::getenv("USERPROFILE");
    if (home == nullptr) return fail("no home folder to save in");
    const std::string folder = std::string(home) + "/Documents/Caldra";
    std::string failed;
    if (const int code = shell::make_folders(folder, 0777, &failed); code != 0) {
        return fail(folder + ": " + shell::errno_text(code));
    }
    return folder;
}

std::string saved_file_name(std::string_view name) {
    const auto cut = name.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    // With no separator a drive prefix is still there to cut: "C:notes.txt" becomes "notes.txt".
    // In "C:\a\notes.txt" the drive has already gone with the folders.
    if (cut == std::string_view::npos && last.size() >= 2 && last[1] == ':' &&
        ((last[0] >= 'A' && last[0] <= 'Z') || (last[0] >= 'a' && last[0] <= 'z'))) {
        last.remove_prefix(2);
    }
    // A name ending in a separator, such as "jobs/", leaves nothing after the cut.
    if (last.empty() || last == "." || last == "..") return "untitled";
    return std::string(last);
}

Result<std::string> save_file_name(const std::string& folder, std::string_view name, std::string_view bytes) {
    const std::string file = saved_file_name(name);
    // The last dot splits the name, so a taken "a.tar.gz" is tried next as "a.tar-2.gz".
    const auto dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    auto candidate = [&](unsigned long at) {
        // Attempt 0 is the plain name and attempt 1 gives "-2", hence the added one.
        return at == 0 ? folder + "/" + file : folder + "/" + stem + "-" + std::to_string(at + 1) + extension;
    };
    std::string path;
    const int code = shell::publish_under_first_free(candidate, bytes, 0666, path);
    if (code != 0) return fail(path + ": " + shell::errno_text(code));
    return path;
}

namespace {

shell::CommandReply save_command(const CallArgs& args) {
    auto folder = save_folder();
    if (!folder) return {true, error_reply(folder.error())};
    auto path = save_file_name(*folder, args.text(0), args.text(1));
    if (!path) return {true, error_reply(path.error())};
    Json reply = Json::object();
    reply["path"] = std::move(*path);
    return {true, compact_json_text(reply)};
}

}  // namespace

shell::CommandReply save_job_command(Caldra&, const CallArgs& args) { return save_command(args); }
shell::CommandReply save_program_command(Caldra&, const CallArgs& args) { return save_command(args); }

}  // namespace vop::desktop
