// What the clients of the cloud kinds (sampler-v2, native-turns, prx-circuits) share: a request
// sent with the service's headers and read as JSON with the secrets taken out, the job id a
// submit answers checked once when it is given, and the urls that carry an id. Each client
// keeps only what its service differs in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "transport/curl.hpp"

namespace vop::qpu {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The request with `headers` after its own, sent once and read as JSON; every error has the
// secrets taken out.
ProviderOr<Json> service_exchange(const CurlTransport& transport, HttpRequest request, const HeaderList& headers,
                                  std::span<const std::string> secrets);

// The id member `member` of a submit's answer. An id no url can carry ("", "." or "..") fails
// as an Answer saying that the job is at the provider under an id this system cannot ask
// about, so its record is closed at once instead of left waiting for ever.
ProviderOr<std::string> submitted_job_id(const Json& answer, const std::string& member);

// `prefix` + the id as one path piece + `tail`; an id no url can carry is refused.
ProviderOr<std::string> job_url(const std::string& prefix, const std::string& job, const std::string& tail = "");

}  // namespace vop::qpu
