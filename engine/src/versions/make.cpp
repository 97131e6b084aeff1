/*
 * Grows a version history held as a vector, and finds the versions nothing descends from.
 * start_history, commit_version and merge_versions turn ids into positions and pass them to
 * make_version, which checks the limits, hashes, seals and appends. New ids come from positions,
 * so versions have to keep their place and new ones go only at the end. Because a digest takes in
 * the parents' digests, it commits to the ancestry behind it, and editing an older version breaks
 * the match for its descendants.
 */
#include "versions/make.hpp"

#include <unordered_set>

#include "receipt/did_key.hpp"
#include "receipt/digest.hpp"

namespace vop::versions {

std::string version_id(std::size_t position) {
    std::string id(1, 'v');
    id += std::to_string(position);
    return id;
}

// The id and the seal are not bound: the seal is made from this digest afterwards. An absent note
// or review is written as null, so the seven keys are present for each version. Changing a key
// here, or the form by_json and review_json give, changes the digest of versions that already
// exist.
std::string version_digest(const std::vector<std::string>& parent_digests, std::string_view source, const By& by,
                           How how, const std::optional<std::string>& note, const std::optional<Review>& review,
                           std::uint64_t at) {
    Json bound = Json::object();
    bound["parents"] = parent_digests;
    bound["source"] = std::string(source);
    bound["by"] = by_json(by);
    bound["how"] = how_name(how);
    bound["note"] = note ? Json(*note) : Json(nullptr);
    bound["review"] = review ? review_json(*review) : Json(nullptr);
    bound["at"] = at;
    std::string text;
    canonical_json(bound, text);
    Blake3 hash;
    // The tag and the byte keep this hash apart from hashes of the same text made for other uses.
    hash.update(std::string_view("vop:quantum-history-version"));
    hash.update_byte(0x01);
    hash.update(text);
    return hex_digest(hash.finish());
}

// Checks only the form of the seal and never the signature, so the answer says which key is named,
// not that it signed.
std::optional<std::string> seal_signer(const Json& seal) {
    if (!seal.is_object()) return std::nullopt;
    const auto key = seal.find("key");
    if (key == seal.end() || !key->is_string()) return std::nullopt;
    return public_key_from_hex(key->get_ref<const std::string&>());
}

Json seal_request(std::string_view digest) {
    Json out = Json::object();
    out["history_version"] = std::string(digest);
    return out;
}

Result<Version> make_version(std::vector<Version>& history, const std::vector<std::size_t>& parents, std::string source,
                             By by, How how, std::optional<std::string> note, std::optional<Review> review,
                             std::uint64_t at, const SigningKey& key) {
    if (history.size() >= max_versions) {
        return fail("a history holds at most " + std::to_string(max_versions) + " versions");
    }
    if (at > max_at) {
        return fail(std::to_string(at) + ": a time is in milliseconds, at most " + std::to_string(max_at));
    }
    // Dropped before hashing, so an empty note and no note give the same digest.
    if (note && note->empty()) note.reset();
    Version v;
    std::vector<std::string> parent_digests;
    for (std::size_t p : parents) {
        // The index is not range checked, so a position past the end is undefined behaviour.
        // Digests and ids are gathered in the order of `parents`.
        parent_digests.push_back(history[p].digest);
        v.parents.push_back(history[p].id);
    }
    // Has to run before the moves below, which empty source, by, note and review.
    v.digest = version_digest(parent_digests, source, by, how, note, review, at);
    v.seal = sign_receipt(key, seal_request(v.digest), Json::object());
    // The size before the push is the new position: with three versions held (v0 to v2), this one
    // becomes v3.
    v.id = version_id(history.size());
    v.source = std::move(source);
    v.by = std::move(by);
    v.how = how;
    v.note = std::move(note);
    v.review = std::move(review);
    v.at = at;
    history.push_back(v);
    return v;
}

Result<std::vector<Version>> start_history(std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                                           const SigningKey& key) {
    std::vector<Version> history;
    auto made = make_version(history, {}, std::move(source), std::move(by), How::start, std::move(note), std::nullopt,
                             at, key);
    if (!made) return fail(made.error());
    return history;
}

// Compares text instead of parsing the number, since a history that was read in may carry any
// string as an id.
std::optional<std::size_t> find_version(const std::vector<Version>& history, std::string_view id) {
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (history[i].id == id) return i;
    }
    return std::nullopt;
}

Result<Version> commit_version(std::vector<Version>& history, std::string_view parent, std::string source, By by,
                               std::optional<std::string> note, std::uint64_t at, const SigningKey& key) {
    auto found = find_version(history, parent);
    if (!found) return fail(std::string(parent) + ": no such version");
    // Only the named parent is compared, so returning to an older source is allowed: with "a" in
    // v0 and "b" in v1, committing "a" on v1 makes v2.
    if (history[*found].source == source) return fail("nothing changed from " + std::string(parent));
    return make_version(history, {*found}, std::move(source), std::move(by), How::edit, std::move(note), std::nullopt,
                        at, key);
}

Result<Version> merge_versions(std::vector<Version>& history, std::string_view a, std::string_view b,
                               std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                               const SigningKey& key) {
    auto first = find_version(history, a);
    if (!first) return fail(std::string(a) + ": no such version");
    auto second = find_version(history, b);
    if (!second) return fail(std::string(b) + ": no such version");
    // Positions are compared, not sources, so two versions with equal text can be merged.
    if (*first == *second) return fail(std::string(a) + " cannot be merged with itself");
    return make_version(history, {*first, *second}, std::move(source), std::move(by), How::merge, std::move(note),
                        std::nullopt, at, key);
}

// With v1 and v2 both made from v0, the heads are positions 1 and 2; after v3 merges them, only 3.
// The set holds views into the history's own strings, which stay put during the call.
std::vector<std::size_t> history_heads(const std::vector<Version>& history) {
    std::unordered_set<std::string_view> named;
    for (const Version& v : history) {
        for (const std::string& p : v.parents) named.insert(p);
    }
    std::vector<std::size_t> heads;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!named.contains(history[i].id)) heads.push_back(i);
    }
    return heads;
}

Result<Version> latest_version(const std::vector<Version>& history) {
    const auto heads = history_heads(history);
    if (heads.empty()) return fail("the history is empty");
    if (heads.size() == 1) return history[heads[0]];
    std::string ids;
    for (std::size_t i = 0; i < heads.size(); ++i) ids += (i ? ", " : "") + history[heads[i]].id;
    return fail("the history has " + std::to_string(heads.size()) + " heads (" + ids + "): name the version");
}

}  // namespace vop::versions
