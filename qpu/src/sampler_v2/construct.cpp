/*
 * Builds a sampler client from a provider entry: key, crn and backend are required, and the first
 * one missing ends the build with its own message, while an endpoint or iam setting only replaces
 * a default url.
 */
#include "registry/open_provider.hpp"
#include "sampler_v2/sampler_client.hpp"

namespace vop::qpu {

Result<BuiltSampler> build_sampler_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                          CurlTransport transport) {
    SamplerSettings s;
    auto given = credential_or_env(entry, credential, "VOP_QPU_SAMPLER_API_KEY",
                                   "sampler-v2 needs its API key: --credential-stdin, or VOP_QPU_SAMPLER_API_KEY");
    if (!given) return Error{given.error()};
    s.api_key = given.value();
    auto crn = setting_or_env(entry, "crn", "VOP_QPU_SAMPLER_CRN");
    if (!crn) return Error{"sampler-v2 needs the setting crn (or VOP_QPU_SAMPLER_CRN)"};
    s.crn = *crn;
    auto backend = setting_or_env(entry, "backend", "VOP_QPU_SAMPLER_BACKEND");
    if (!backend) return Error{"sampler-v2 needs the setting backend (or VOP_QPU_SAMPLER_BACKEND)"};
    s.backend = *backend;
    if (entry.endpoint) s.base_url = *entry.endpoint;
    if (auto iam = setting_or_env(entry, "iam", "VOP_QPU_SAMPLER_IAM")) s.iam_url = *iam;
    // The key goes to the token service and the token to the service: neither in clear.
    for (const auto* url : {&s.base_url, &s.iam_url})
        if (auto ok = check_credential_url(*url); !ok) return Error{ok.error()};
    // The next statement moves the settings into the client, so the caller's copy of the key is
    // taken first; read from the settings afterwards, it could already be empty.
    std::string key = s.api_key;
    return BuiltSampler{std::make_unique<SamplerClient>(std::move(transport), std::move(s)), std::move(key)};
}

}  // namespace vop::qpu
