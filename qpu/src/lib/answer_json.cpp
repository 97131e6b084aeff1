#include "lib/answer_json.hpp"

#include <unordered_map>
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
    bool binary(binary_t& v) override { return place(Json::binary(std::move(v))); }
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
    struct Frame {
        Json* value = nullptr;
        std::unordered_map<std::string, std::size_t> keys;  // objects only: key to place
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
        auto& members = static_cast<Json::object_t::Container&>(f.value->get_ref<Json::object_t&>());
        auto [at, fresh] = f.keys.try_emplace(f.key, members.size());
        if (!fresh) {
            members[at->second].second = std::move(v);
            return &members[at->second].second;
        }
        members.emplace_back(std::move(f.key), std::move(v));
        return &members.back().second;
    }
    bool place(Json&& v) {
        put(std::move(v));
        return true;
    }
    bool open(Json&& empty) {
        if (stack_.size() >= kDeepest) {
            failure = "nesting deeper than 128 levels";
            return false;
        }
        Json* at = put(std::move(empty));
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
