#include "lib/answer_json.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vop::qpu {

namespace {

constexpr std::size_t kDeepest = 128;

std::atomic<std::size_t>& answer_json_trees_bound() {
    static std::atomic<std::size_t> bound{kAnswerTreeFactor * (std::size_t{256} << 20)};
    return bound;
}

std::atomic<std::size_t>& answer_json_trees_held() {
    static std::atomic<std::size_t> held{0};
    return held;
}

// What an allocation of `n` bytes takes from the heap, counted high: a 16-byte header, rounded to
// 16 bytes, at least 32 (the common allocator's chunks).
std::size_t answer_json_heap(std::size_t n) {
    if (n == 0) return 0;
    return std::max<std::size_t>(32, (n + 16 + 15) / 16 * 16);
}

// A string's own buffer, beyond the 15 characters kept inside it.
std::size_t answer_json_text_heap(const std::string& s) { return s.capacity() > 15 ? answer_json_heap(s.capacity() + 1) : 0; }

// The bytes one reading's tree holds, taken from the bound all readings share and given back
// when the reading ends.
class TreeCharge {
public:
    TreeCharge() = default;
    TreeCharge(const TreeCharge&) = delete;
    TreeCharge& operator=(const TreeCharge&) = delete;
    ~TreeCharge() { answer_json_trees_held().fetch_sub(held_); }
    bool take(std::size_t bytes) {
        auto& held = answer_json_trees_held();
        if (held.fetch_add(bytes) + bytes > answer_json_trees_bound().load()) {
            held.fetch_sub(bytes);
            return false;
        }
        held_ += bytes;
        most_ = std::max(most_, held_);
        return true;
    }
    void give(std::size_t bytes) {
        bytes = std::min(bytes, held_);
        answer_json_trees_held().fetch_sub(bytes);
        held_ -= bytes;
    }
    std::size_t most() const { return most_; }

private:
    std::size_t held_ = 0;
    std::size_t most_ = 0;
};

class LinearBuilder final : public nlohmann::json_sax<Json> {
public:
    Json root;
    std::string failure;
    bool past_bound = false;
    TreeCharge charge;

    bool null() override { return place(Json(nullptr)); }
    bool boolean(bool v) override { return place(Json(v)); }
    bool number_integer(number_integer_t v) override { return place(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return place(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return place(Json(v)); }
    bool string(string_t& v) override { return place(Json(std::move(v))); }
    bool binary(binary_t&) override {
        failure = "binary values are not JSON text";
        return false;
    }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        // The lexer's buffer grows by doubling: a key of 64 characters would keep room for 120.
        if (stack_.back().key.capacity() > 15) stack_.back().key.shrink_to_fit();
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        failure = e.what();
        return false;
    }

private:
    // The places of an object's members by the hash of their keys, open addressing at most half
    // full: four bytes a slot, the keys themselves read from the members.
    class KeyIndex {
    public:
        using Members = Json::object_t::Container;
        // The slots counted before they are taken: a new table beside the old while it is filled.
        bool room_for(std::size_t place, LinearBuilder& builder) {
            if ((place + 1) * 2 <= slots_.size()) return true;
            const std::size_t wider = std::max<std::size_t>(16, slots_.size() * 2);
            return builder.charged(answer_json_heap(wider * sizeof(std::uint32_t)));
        }
        // The member's place, or none when the key is new (then it is taken as `place`).
        std::optional<std::size_t> find_or_take(const Members& members, const std::string& key, std::size_t place) {
            if ((place + 1) * 2 > slots_.size()) grow(members);
            std::size_t at = std::hash<std::string>{}(key) & (slots_.size() - 1);
            while (slots_[at] != 0) {
                if (members[slots_[at] - 1].first == key) return slots_[at] - 1;
                at = (at + 1) & (slots_.size() - 1);
            }
            slots_[at] = static_cast<std::uint32_t>(place + 1);
            return std::nullopt;
        }

    private:
        void grow(const Members& members) {
            std::vector<std::uint32_t> wider(std::max<std::size_t>(16, slots_.size() * 2), 0);
            for (std::size_t i = 0; i < members.size(); ++i) {
                std::size_t at = std::hash<std::string>{}(members[i].first) & (wider.size() - 1);
                while (wider[at] != 0) at = (at + 1) & (wider.size() - 1);
                wider[at] = static_cast<std::uint32_t>(i + 1);
            }
            const std::size_t before = answer_json_heap(slots_.size() * sizeof(std::uint32_t));
            slots_ = std::move(wider);
            given_back += before;
        }

    public:
        // The bytes of the tables given up, for the builder to give back.
        std::size_t given_back = 0;

    private:
        std::vector<std::uint32_t> slots_;
    };

    struct Frame {
        Json* value = nullptr;
        KeyIndex keys;  // objects only
        std::string key;
        std::size_t key_heaps = 0;  // what the members' keys hold beyond their members
    };

    bool charged(std::size_t bytes) {
        if (charge.take(bytes)) return true;
        failure = answer_tree_too_large(answer_json_trees_bound().load());
        past_bound = true;
        return false;
    }

    // Room for one more item, the list grown by half (not doubled) so that it holds at most half
    // again its items; the old and new lists are both counted while the items move, and so is
    // `copied`, what the move copies (a member's key is const: it is copied, not moved).
    template <typename List>
    bool room_for_one(List& list, std::size_t copied = 0) {
        if (list.size() < list.capacity()) return true;
        const std::size_t item = sizeof(typename List::value_type);
        const std::size_t wider = std::max<std::size_t>(4, list.capacity() + list.capacity() / 2);
        // Taking a tree down moves the values of a list to a list of their own, grown by
        // doubling: up to three times the values while it grows.
        const std::size_t teardown = 3 * answer_json_heap(wider * sizeof(Json));
        if (teardown > teardown_) {
            if (!charged(teardown - teardown_)) return false;
            teardown_ = teardown;
        }
        if (!charged(answer_json_heap(wider * item) + copied)) return false;
        const std::size_t before = answer_json_heap(list.capacity() * item);
        list.reserve(wider);
        charge.give(before + copied);
        return true;
    }

    // What a value holds beyond its place in a list: a string's or a container's own allocation
    // (a long string with what the lexer held beside it while it read it: the half its last
    // growth let go, and its record of the token's characters).
    bool charged_value(const Json& v) {
        if (v.is_string()) {
            const std::size_t text = answer_json_text_heap(v.get_ref<const std::string&>());
            const std::size_t lexer = text + text / 8;
            if (!charged(answer_json_heap(sizeof(std::string)) + text + lexer)) return false;
            charge.give(lexer);
            return true;
        }
        if (v.is_object()) return charged(answer_json_heap(sizeof(Json::object_t)));
        if (v.is_array()) return charged(answer_json_heap(sizeof(Json::array_t)));
        return true;
    }

    // The value put where the reader stands; a pointer to it where it rests.
    Json* put(Json&& v) {
        if (!charged_value(v)) return nullptr;
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& f = stack_.back();
        if (f.value->is_array()) {
            auto& items = f.value->get_ref<Json::array_t&>();
            if (!room_for_one(items)) return nullptr;
            items.push_back(std::move(v));
            return &items.back();
        }
        auto& members = static_cast<KeyIndex::Members&>(f.value->get_ref<Json::object_t&>());
        if (!f.keys.room_for(members.size(), *this)) return nullptr;
        const bool repeated = f.keys.find_or_take(members, f.key, members.size()).has_value();
        charge.give(std::exchange(f.keys.given_back, 0));
        if (repeated) {
            // Readers disagree on which of two members counts (the last, or both added): the
            // answer is refused rather than read one way here and another by its sender.
            failure = "the key " + first_characters(Json(f.key).dump(-1, ' ', false, Json::error_handler_t::replace), 64) +
                      " stands twice in one object; an answer gives each key once";
            return nullptr;
        }
        const std::size_t key_heap = answer_json_text_heap(f.key);
        if (!charged(key_heap) || !room_for_one(members, f.key_heaps)) return nullptr;
        f.key_heaps += key_heap;
        members.emplace_back(std::move(f.key), std::move(v));
        return &members.back().second;
    }
    bool place(Json&& v) { return put(std::move(v)) != nullptr; }
    bool open(Json&& empty) {
        if (stack_.size() >= kDeepest) {
            failure = "nesting deeper than 128 levels";
            return false;
        }
        Json* at = put(std::move(empty));
        if (!at) return false;
        stack_.push_back(Frame{at, {}, {}, 0});
        return true;
    }

    std::vector<Frame> stack_;
    std::size_t teardown_ = 0;
};

}  // namespace

void set_answer_trees_bound(std::size_t bytes) { answer_json_trees_bound().store(bytes); }
std::size_t answer_trees_bound() { return answer_json_trees_bound().load(); }

std::string answer_tree_too_large(std::size_t bound) {
    return "the provider's answer would take more than " + std::to_string(bound >> 20) +
           " MiB to read, and was not read: its values are read into at most " + std::to_string(kAnswerTreeFactor) +
           " times the largest answer this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits, for all the answers "
           "read at once";
}

Result<Json> parse_answer_json(std::string_view text, std::size_t* held, bool* past_bound) {
    LinearBuilder builder;
    bool read = false;
    try {
        read = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
    if (held) *held = builder.charge.most();
    if (past_bound) *past_bound = builder.past_bound;
    if (!read) return Error{builder.failure.empty() ? std::string("the answer did not read as JSON") : builder.failure};
    return std::move(builder.root);
}

}  // namespace vop::qpu
