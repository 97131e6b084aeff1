/*
 * Turns a job's target value into a record: a string is looked up among the built-ins and handed
 * out shared, an object is read as a document into a new record, and a value of another kind is
 * refused.
 */
#include "targets/resolve.hpp"

#include "core/quoted_character.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"

namespace vop::targets {

Result<std::shared_ptr<const Target>> resolve_shared_target(const Json& value) {
    // A string is settled here: an unknown name fails with the list of built-ins and is not tried
    // as a document.
    if (const std::string* name = json_string(&value)) {
        if (auto target = shared_builtin_target(*name)) return target;
        return fail("no built-in target named " + quoted_debug_text(*name) + "; the built-in targets are " +
                    builtin_target_names() +
                    ". A target of your own goes in the job as its document (the command line puts the documents it "
                    "keeps there itself: vop-quantum run --target NAME)");
    }
    if (value.is_object()) {
        auto read = read_target(value);
        if (!read) return fail(read.error());
        return std::shared_ptr<const Target>(std::make_shared<const Target>(std::move(read).value()));
    }
    return fail("\"target\" is a target document (vop.rodavar.target/1) or a built-in target's name");
}

Result<Target> resolve_target(const Json& value) {
    auto shared = resolve_shared_target(value);
    if (!shared) return fail(shared.error());
    // Copies the whole record, so the caller can change its own while the shared one stays as it
    // is.
    return Target(**shared);
}

std::string no_target_message(std::string_view name) {
    return "no target " + quoted_debug_text(name) + ": not one you keep, not a built-in (" + builtin_target_names() +
           "), and not a file";
}

}  // namespace vop::targets
