// The number tests callers run before digesting: canonicalisation passes every number through a
// double, so an integer that no double holds would otherwise change silently.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"
#include "receipt/sealed_numbers.hpp"

namespace vop {

namespace {

constexpr std::int64_t kMaxSafe = (std::int64_t(1) << 53) - 1;

// Depth-first walk in document order; stops at the first number `bad` picks, leaving its path.
// The open arrays and objects are held on a stack of its own, so no nesting a document can hold
// exhausts the call stack.
struct OpenContainer {
    const Json* container;
    std::size_t next;
    std::size_t path_mark;  // the path's length at the container
};

template <class Bad>
bool walk_numbers(const Json& root, std::string& path, const Bad& bad) {
    std::vector<OpenContainer> open;
    auto visit = [&](const Json& value) {
        if (value.is_number()) return bad(value);
        if (value.is_array() || value.is_object()) open.push_back({&value, 0, path.size()});
        return false;
    };
    if (visit(root)) return true;
    while (!open.empty()) {
        OpenContainer& top = open.back();
        path.resize(top.path_mark);
        if (top.next == top.container->size()) {
            open.pop_back();
            continue;
        }
        const std::size_t index = top.next++;
        const Json* child = nullptr;
        if (top.container->is_array()) {
            char buf[24];
            path += '[';
            path.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, index).ptr - buf));
            path += ']';
            child = &(*top.container->get_ptr<const Json::array_t*>())[index];
        } else {
            const JsonMember& member =
                *(top.container->get_ptr<const Json::object_t*>()->begin() + static_cast<std::ptrdiff_t>(index));
            path += '.';
            path += member.first;
            child = &member.second;
        }
        if (visit(*child)) return true;  // may grow `open`, so `top` is not used after this
    }
    return false;
}

template <class T>
std::string decimal(T v) {
    char buf[24];
    return std::string(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

// Whether canonicalising the integer changes it beyond what its nearest double holds.
bool unsigned_changes(std::uint64_t u) {
    const double d = static_cast<double>(u);
    if (d < 18446744073709551616.0 && static_cast<std::uint64_t>(d) == u) return false;
    return canonical_number(d) != decimal(u);
}

bool negative_changes(std::int64_t i) {
    const double d = static_cast<double>(i);
    if (static_cast<std::int64_t>(d) == i) return false;  // d is never below -2^63
    return canonical_number(d) != decimal(i);
}

// The written text of a number: an integer's decimal digits, a double's canonical text.
std::string numbers_number_text(const Json& v) {
    if (v.is_number_unsigned()) return decimal(*v.get_ptr<const Json::number_unsigned_t*>());
    if (v.is_number_integer()) return decimal(*v.get_ptr<const Json::number_integer_t*>());
    return canonical_number(*v.get_ptr<const Json::number_float_t*>());
}

double number_double(const Json& v) {
    if (v.is_number_unsigned()) return static_cast<double>(*v.get_ptr<const Json::number_unsigned_t*>());
    if (v.is_number_integer()) return static_cast<double>(*v.get_ptr<const Json::number_integer_t*>());
    return *v.get_ptr<const Json::number_float_t*>();
}

}  // namespace

std::optional<std::string> inexact_number_path(const Json& value) {
    std::string path;
    const bool found = walk_numbers(value, path, [](const Json& v) {
        if (v.is_number_unsigned()) return *v.get_ptr<const Json::number_unsigned_t*>() > std::uint64_t(kMaxSafe);
        if (v.is_number_integer()) {
            const auto i = *v.get_ptr<const Json::number_integer_t*>();
            return i > kMaxSafe || i < -kMaxSafe;
        }
        return false;
    });
    if (!found) return std::nullopt;
    return path.substr(std::min(path.find_first_not_of('.'), path.size()));
}

std::string unsealable_number_text(std::string_view what) {
    return std::string(what) +
           ": an integer past 2^53 - 1 in size, which a seal cannot tell from its neighbours; "
           "give one from -9007199254740991 to 9007199254740991";
}

std::optional<std::string> unsealable_number_message(const Json& value, std::string_view top) {
    auto path = inexact_number_path(value);
    if (!path) return std::nullopt;
    return unsealable_number_text(path->empty() ? top : std::string_view(*path));
}

bool changed_number_walk(const Json& value, std::string& path) {
    return walk_numbers(value, path, [](const Json& v) {
        if (v.is_number_unsigned()) return unsigned_changes(*v.get_ptr<const Json::number_unsigned_t*>());
        if (v.is_number_integer()) {
            const auto i = *v.get_ptr<const Json::number_integer_t*>();
            return i >= 0 ? unsigned_changes(static_cast<std::uint64_t>(i)) : negative_changes(i);
        }
        return false;
    });
}

bool exact_number_text(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;  // not an integer text
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc()) return false;  // beyond the largest double
    char exact[400];
    const int n = std::snprintf(exact, sizeof exact, "%.0f", d);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof exact && std::string_view(exact, static_cast<std::size_t>(n)) == text)
        return true;
    return canonical_number(d) == text;
}

bool json_numbers_canonical(const Json& value) {
    std::string path;
    return !walk_numbers(value, path, [](const Json& v) {
        return !exact_number_text(numbers_number_text(v)) || !exact_number_text(canonical_number(number_double(v)));
    });
}

}  // namespace vop
