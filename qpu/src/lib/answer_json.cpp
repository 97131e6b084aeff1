#include "lib/answer_json.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vop::qpu {

namespace {

constexpr std::size_t kDeepest = 128;

class LinearBuilder final : public nlohmann::json_sax<Json> {
public:
    Json root;
    std::string failure;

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
            slots_ = std::move(wider);
        }
        std::vector<std::uint32_t> slots_;
    };

    struct Frame {
        Json* value = nullptr;
        KeyIndex keys;  // objects only
        std::string key;
    };

    // The value put where the reader stands; a pointer to it where it rests.
    Json* put(Json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& f = stack_.back();
        if (f.value->is_array()) {
            auto& items = f.value->get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        auto& members = static_cast<KeyIndex::Members&>(f.value->get_ref<Json::object_t&>());
        if (f.keys.find_or_take(members, f.key, members.size())) {
            // Readers disagree on which of two members counts (the last, or both added): the
            // answer is refused rather than read one way here and another by its sender.
            failure = "the key " + first_characters(Json(f.key).dump(-1, ' ', false, Json::error_handler_t::replace), 64) +
                      " stands twice in one object; an answer gives each key once";
            return nullptr;
        }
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
        stack_.push_back(Frame{at, {}, {}});
        return true;
    }

    std::vector<Frame> stack_;
};

}  // namespace

Result<Json> parse_answer_json(std::string_view text) {
    LinearBuilder builder;
    bool read = false;
    try {
        read = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
    if (!read) return Error{builder.failure.empty() ? std::string("the answer did not read as JSON") : builder.failure};
    return std::move(builder.root);
}

}  // namespace vop::qpu
