/*
 * Holds the steps around one service request: a submit's answer is checked for an id that later
 * requests can carry, job_url puts that id into their addresses, and service_exchange sends them,
 * while result leaves the reading to the client's own parse_result.
 */
#include "service_core/service_core.hpp"

#include "lib/percent_encode.hpp"

namespace vop::qpu {

ProviderOr<Json> service_exchange(const CurlTransport& transport, HttpRequest request, const HeaderList& headers,
                                  std::span<const std::string> secrets) {
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    return json_exchange(transport, request, secrets);
}

ProviderOr<std::string> submitted_job_id(const Json& answer, const std::string& member) {
    auto id = answer_string(answer, member);
    if (!id) return id.error();
    if (!job_id_in_url(*id.value()))
        return ProviderError::answer("the service took the job and gave it the id " + json_quoted(*id.value()) +
                                     ", which no url can carry: the job is at the provider under an id this system cannot "
                                     "ask about or cancel; look for it in the provider's own list");
    // The id goes back as the service wrote it; job_url makes its url form anew for each request.
    return *id.value();
}

ProviderOr<std::string> job_url(const std::string& prefix, const std::string& job, const std::string& tail) {
    auto id = job_id_in_url(job);
    if (!id) return id.error();
    return prefix + id.value() + tail;
}

ProviderOr<ProviderResult> ServiceClient::result(const std::string& job, const NativeProgram& program, std::uint64_t shots) {
    auto read = parse_result(job, program, shots, std::nullopt);
    if (!read) return read.error();
    // Only the copy given through result loses the source; callers of parse_result itself still
    // see it.
    read.value().counts_source.reset();
    return read;
}

}  // namespace vop::qpu
