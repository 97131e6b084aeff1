/*
 * Builds a cloud-tasks client from a provider entry and hands it back together with the keys it
 * was built with. The keys come either from a credential text or from the AWS environment
 * variables, and both ways end in the same size check. Region, device and bucket must then be
 * found, in that order, before the client is made; prefix and basis are applied to the finished
 * client. The first step that fails ends the build with its own message.
 */
#include "cloud_tasks/cloud_tasks_client.hpp"

#include <cstdlib>
#include <utility>

#include "core/utf8.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

namespace {

Error tasks_configuration(const std::string& text) { return Error{ProviderError::configuration(text).display()}; }

// Each key is taken out of texts on its own, so each is refused when too short for that.
Status check_key_sizes(const SigningKeys& keys, const std::string& place_of_id, const std::string& place_of_secret,
                       const std::string& place_of_token) {
    // The session token is optional, so its slot holds a null pointer when there is none and the
    // loop passes over it. The place texts are used only to say in a refusal where the key came
    // from.
    const std::pair<const std::string*, const std::string*> keys_and_places[] = {
        {&keys.access_key_id, &place_of_id},
        {&keys.secret_access_key, &place_of_secret},
        {keys.session_token ? &*keys.session_token : nullptr, &place_of_token}};
    for (const auto& [key, place] : keys_and_places)
        if (key)
            if (auto sized = check_credential_size(*key, *place); !sized) return tasks_configuration(sized.error());
    return {};
}

// Splits at the first two colons only: "AB:CD:E:F" gives the id AB, the secret CD and the token
// "E:F". A colon can therefore stand in the token but not in the id or the secret.
Result<SigningKeys> keys_from_text(const std::string& text, const std::string& place) {
    auto first = text.find(':');
    if (first == std::string::npos || first == 0)
        return tasks_configuration("cloud-tasks takes its credential as id:secret or id:secret:token");
    SigningKeys keys;
    keys.access_key_id = text.substr(0, first);
    std::string rest = text.substr(first + 1);
    auto second = rest.find(':');
    // Without a second colon, second is npos and substr takes the whole rest as the secret.
    keys.secret_access_key = rest.substr(0, second);
    // A trailing colon, as in "id:secret:", leaves the token unset instead of empty, so no empty
    // token header is signed later.
    if (second != std::string::npos && second + 1 < rest.size()) keys.session_token = rest.substr(second + 1);
    // Catches "id:" and "id::token", which pass the first colon test above.
    if (keys.secret_access_key.empty())
        return tasks_configuration("cloud-tasks takes its credential as id:secret or id:secret:token");
    if (auto sized = check_key_sizes(keys, "the access key id in " + place, "the secret access key in " + place,
                                     "the session token in " + place);
        !sized)
        return Error{sized.error()};
    return keys;
}

Result<SigningKeys> keys_from_environment(const ProviderEntry& entry) {
    const char* id = std::getenv("AWS_ACCESS_KEY_ID");
    if (!id || !*id || !utf8_valid(id))
        return tasks_configuration("cloud-tasks needs its keys: --credential-stdin, or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY");
    SigningKeys keys;
    keys.access_key_id = id;
    // A token that env_setting does not give is no error: the keys then simply carry none. The
    // secret below is required, and its failure is passed on.
    if (auto token = env_setting("AWS_SESSION_TOKEN")) keys.session_token = token.value();
    auto secret = env_setting("AWS_SECRET_ACCESS_KEY");
    if (!secret) return tasks_configuration(secret.error());
    keys.secret_access_key = secret.value();
    auto place = [&](const char* variable) {
        return credential_place(entry, CredentialSource{CredentialSource::Kind::Env, variable});
    };
    if (auto sized =
            check_key_sizes(keys, place("AWS_ACCESS_KEY_ID"), place("AWS_SECRET_ACCESS_KEY"), place("AWS_SESSION_TOKEN"));
        !sized)
        return Error{sized.error()};
    return keys;
}

}  // namespace

Result<BuiltCloudTasks> build_cloud_tasks_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                                 CurlTransport transport) {
    // A given credential wins outright; the environment is not used to fill in a part it lacks.
    auto keys =
        credential ? keys_from_text(*credential, credential_place(entry, entry.credential)) : keys_from_environment(entry);
    if (!keys) return Error{keys.error()};
    auto region = setting_or_env(entry, "region", "VOP_QPU_TASKS_REGION");
    if (!region) return Error{"cloud-tasks needs the setting region (or VOP_QPU_TASKS_REGION)"};
    auto device = setting_or_env(entry, "device", "VOP_QPU_TASKS_DEVICE");
    if (!device) return Error{"cloud-tasks needs the setting device, the device's ARN (or VOP_QPU_TASKS_DEVICE)"};
    auto bucket = setting_or_env(entry, "bucket", "VOP_QPU_TASKS_BUCKET");
    if (!bucket) return Error{"cloud-tasks needs the setting bucket, your own results bucket (or VOP_QPU_TASKS_BUCKET)"};
    // The keys are passed without a move because they are handed out again in the result at the
    // end.
    auto made = new_cloud_tasks_client(std::move(transport), keys.value(), *region, *device, *bucket);
    if (!made) return Error{made.error().display()};
    auto client = std::make_unique<CloudTasksClient>(std::move(made.value()));
    if (auto prefix = setting_or_env(entry, "prefix", "VOP_QPU_TASKS_PREFIX")) client->set_prefix(*prefix);
    // With no basis set, the client keeps the one it was made with. A name that parse_basis does
    // not know ends the build instead of falling back to that one.
    if (auto basis = setting_or_env(entry, "basis", "VOP_QPU_TASKS_BASIS")) {
        auto parsed = parse_basis(*basis);
        if (!parsed) return Error{"no basis " + json_quoted(*basis) + ": rzsxxcz, prxcz, gpizz or prxrzxx"};
        client->set_basis(parsed);
    }
    return BuiltCloudTasks{std::move(client), std::move(keys.value())};
}

}  // namespace vop::qpu
