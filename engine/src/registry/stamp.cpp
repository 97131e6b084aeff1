/*
 * Helpers around a request and its result document. On the way in, the request's numbers are
 * checked; on the way out, the document is stamped and the components are written through the
 * registry's component_json. No state is kept between calls.
 */
#include "registry/stamp.hpp"

#include "receipt/receipt.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop {

void stamp_engine(Json& document, std::string_view tag) {
    if (!document.is_object()) return;
    document["engine"] = Json{{"name", "vop-quantum"}, {"version", "0.9.0"}};
    document["schema"] = std::string(tag);
}

Error wide_integer_refusal(std::string_view path) {
    std::string where(path);
    // A path such as ".options.fusion" loses its leading dot, so the message names
    // "options.fusion".
    if (!where.empty() && where.front() == '.') where.erase(0, 1);
    return fail(qasm::with_code(
        "J005", "`" + where +
                    "`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every "
                    "JSON reader reads it alike and the receipt binds it"));
}

Status check_receipt_numbers(const Json& request) {
    // This check goes first because its refusal can name the path; the one below cannot say where
    // the number stands.
    if (auto path = inexact_number_path(request)) return wide_integer_refusal(*path);
    if (!json_numbers_canonical(request)) {
        return fail(qasm::with_code(
            "J005", std::string("a number here is one no double holds as it is written, so the receipt could not bind it")));
    }
    return {};
}

Json list_components(const std::vector<const registry::Component*>& entries) {
    Json out = Json::array();
    for (const registry::Component* entry : entries) out.push_back(registry::component_json(*entry));
    return out;
}

bool component_listed(const registry::Component& entry, const std::vector<const registry::Component*>& list) {
    for (const registry::Component* other : list) {
        // Kind, name and version are compared before the digest, whose first read may have to work
        // it out.
        if (other->kind == entry.kind && other->name == entry.name && other->version == entry.version &&
            other->digest.text() == entry.digest.text() && other->origin == entry.origin) {
            return true;
        }
    }
    return false;
}

}  // namespace vop
