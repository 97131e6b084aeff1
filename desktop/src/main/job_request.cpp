#include "main/job_request.hpp"

#include "main/target_commands.hpp"
#include "registry/stamp.hpp"
#include "target_store.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"
#include "targets/resolve.hpp"

namespace vop::desktop {

Status resolve_job_target(Json& request) {
    if (!request.is_object()) return {};
    auto it = request.find("target");
    if (it == request.end() || !it->is_string()) return {};
    const std::string name = it->get<std::string>();
    auto stored = store::read_stored_target(name);
    if (!stored) return fail(stored.error());
    // The engine loads the built-in targets by name itself; one the user keeps under the same
    // name shadows it and goes in as its document.
    if (!*stored && targets::builtin_target(name)) return {};
    auto target = find_target(name);
    if (!target) return fail(target.error());
    *it = targets::target_to_json(*target);
    return {};
}

Result<Json> parse_job_request(std::string_view text) {
    std::optional<std::string> wide;
    auto value = read_json_text(text, wide);
    if (!value) return fail("the job is not JSON: " + value.error());
    // An integer no receipt binds is refused here, where its text is still seen: past 64 bits
    // the value holds only a double, which a member reading whole numbers would not know.
    if (wide) return wide_integer_refusal(*wide);
    if (auto resolved = resolve_job_target(*value); !resolved) return std::move(resolved).take_error();
    return value;
}

}  // namespace vop::desktop
