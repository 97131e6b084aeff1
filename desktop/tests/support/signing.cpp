/*
 * Drives the minisign program through the shell and hands back its key and signature files as
 * base64. make_update_key must come before sign_file with the same folder and name, since the
 * secret key is found by that name. config_with then puts the public key into a configuration
 * text.
 */
#include "support/signing.hpp"

#include "shell/minisign.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vop::testing {

namespace {

// The arguments go through the shell quoted; the test names every one of them.
std::string quoted(const std::string& text) {
    // Inside single quotes the shell expands nothing, and a quote in the text closes, escapes and
    // reopens them: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::string base64(const std::string& bytes) { return shell::encode_base64(bytes); }

bool have_minisign() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

std::string make_update_key(const TempFolder& folder, const std::string& name) {
    // -W makes a key without a password, so nothing waits for typing; -f replaces an earlier pair
    // of that name.
    run("minisign -G -W -f -p " + quoted(folder.file(name + ".pub")) + " -s " + quoted(folder.file(name + ".sec")));
    return base64(read_file(folder.file(name + ".pub")));
}

std::string sign_file(const TempFolder& folder, const std::string& file, const std::string& trusted_comment,
                      const std::string& name, bool legacy) {
    // The signature stays beside the signed file, so signing it again replaces it.
    const std::string sig = file + ".minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(folder.file(name + ".sec")) + " -m " +
        quoted(file) + " -x " + quoted(sig) + " -t " + quoted(trusted_comment));
    return base64(read_file(sig));
}

std::string config_with(const std::string& version, const std::string& endpoint, const std::string& key) {
    // The braces around `endpoint` make a list of one address.
    nlohmann::ordered_json config = {
        {"version", version},
        {"plugins", {{"updater", {{"endpoints", {endpoint}}, {"pubkey", key}, {"requireSignedVersion", true}}}}}};
    return config.dump(2);
}

}  // namespace vop::testing
