#include "cloud_tasks/cloud_tasks_client.hpp"

#include <cstdlib>

#include "core/utf8.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

namespace {

Error tasks_configuration(const std::string& text) { return Error{ProviderError::configuration(text).display()}; }

Result<SigningKeys> keys_from_text(const std::string& text) {
    auto first = text.find(':');
    if (first == std::string::npos || first == 0)
        return tasks_configuration("cloud-tasks takes its credential as id:secret or id:secret:token");
    SigningKeys keys;
    keys.access_key_id = text.substr(0, first);
    std::string rest = text.substr(first + 1);
    auto second = rest.find(':');
    keys.secret_access_key = rest.substr(0, second);
    if (second != std::string::npos && second + 1 < rest.size()) keys.session_token = rest.substr(second + 1);
    if (keys.secret_access_key.empty())
        return tasks_configuration("cloud-tasks takes its credential as id:secret or id:secret:token");
    return keys;
}

Result<SigningKeys> keys_from_environment() {
    const char* id = std::getenv("AWS_ACCESS_KEY_ID");
    if (!id || !*id || !utf8_valid(id))
        return tasks_configuration("cloud-tasks needs its keys: --credential-stdin, or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY");
    SigningKeys keys;
    keys.access_key_id = id;
    if (auto token = env_setting("AWS_SESSION_TOKEN")) keys.session_token = token.value();
    auto secret = env_setting("AWS_SECRET_ACCESS_KEY");
    if (!secret) return tasks_configuration(secret.error());
    keys.secret_access_key = secret.value();
    return keys;
}

}  // namespace

Result<BuiltCloudTasks> build_cloud_tasks_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                                 CurlTransport transport) {
    auto keys = credential ? keys_from_text(*credential) : keys_from_environment();
    if (!keys) return Error{keys.error()};
    auto region = setting_or_env(entry, "region", "VOP_QPU_TASKS_REGION");
    if (!region) return Error{"cloud-tasks needs the setting region (or VOP_QPU_TASKS_REGION)"};
    auto device = setting_or_env(entry, "device", "VOP_QPU_TASKS_DEVICE");
    if (!device) return Error{"cloud-tasks needs the setting device, the device's ARN (or VOP_QPU_TASKS_DEVICE)"};
    auto bucket = setting_or_env(entry, "bucket", "VOP_QPU_TASKS_BUCKET");
    if (!bucket) return Error{"cloud-tasks needs the setting bucket, your own results bucket (or VOP_QPU_TASKS_BUCKET)"};
    auto made = new_cloud_tasks_client(std::move(transport), keys.value(), *region, *device, *bucket);
    if (!made) return Error{made.error().display()};
    auto client = std::make_unique<CloudTasksClient>(std::move(made.value()));
    if (auto prefix = setting_or_env(entry, "prefix", "VOP_QPU_TASKS_PREFIX")) client->set_prefix(*prefix);
    if (auto basis = setting_or_env(entry, "basis", "VOP_QPU_TASKS_BASIS")) {
        auto parsed = parse_basis(*basis);
        if (!parsed) return Error{"no basis " + json_quoted(*basis) + ": rzsxxcz, prxcz, gpizz or prxrzxx"};
        client->set_basis(parsed);
    }
    return BuiltCloudTasks{std::move(client), std::move(keys.value())};
}

}  // namespace vop::qpu
