/*
 * Walks a parsed routine document from its envelope down through the nested routines and stops at
 * the first thing out of form. The envelope check hands the program to check_routine, which runs
 * one shared list check over ports and resources, calls itself for each child, and then tests
 * connections and the remaining members. Port names travel upward as the success value, so that a
 * parent can resolve connection ends written child.port. Paths grow on the way down and place each
 * problem in the tree. No state is kept between calls.
 */
#include "estimate/routine/check.hpp"

#include <algorithm>
#include <utility>

#include "core/quoted_character.hpp"
#include "core/unicode_props.hpp"

namespace vop::estimate {

namespace {

// Null means that the member is absent or that the value is not an object at all, so callers can
// probe any JSON value without testing its kind first. A member holding JSON null still gives a
// real pointer. The pointer looks into the document and is good only while the document lives
// unchanged.
const Json* routine_check_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Present and not null.
const Json* routine_check_given(const Json& object, const char* name) {
    const Json* value = routine_check_member(object, name);
    return value && !value->is_null() ? value : nullptr;
}

// Keeps empty pieces: "a..b" gives "a", "" and "b", and empty text gives one empty piece. This is
// what lets is_identifier refuse doubled, leading or trailing stops. The pieces are views into the
// argument, whose characters must outlive them.
std::vector<std::string_view> split_points(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t point = text.find('.', start);
        parts.push_back(text.substr(start, point == std::string_view::npos ? std::string_view::npos : point - start));
        if (point == std::string_view::npos) return parts;
        start = point + 1;
    }
}

bool dotted_name(std::string_view text) {
    const auto parts = split_points(text);
    return std::all_of(parts.begin(), parts.end(), is_identifier);
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string string_or_empty(const Json& object, const char* name) {
    const Json* value = routine_check_member(object, name);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

using ChildPorts = std::vector<std::pair<std::string, std::vector<std::string>>>;

// One piece must be a port of the routine itself; two must be a child and one of that child's
// ports. With a child adder that has a port x, "adder.x" resolves, while "adder" alone does so
// only if the routine has a port of that name. Deeper ends such as "a.b.c" are refused.
bool end_resolves(std::string_view end, const std::vector<std::string>& ports, const ChildPorts& children) {
    const auto parts = split_points(end);
    if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), is_identifier)) return false;
    if (parts.size() == 1) return contains(ports, parts[0]);
    const auto child = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.first == parts[0]; });
    return child != children.end() && contains(child->second, parts[1]);
}

// Needs the finished port lists of the routine and of all its children, so check_routine calls it
// after both have been gathered.
Status check_connections(const Json& routine, const std::string& path, const std::vector<std::string>& ports,
                         const ChildPorts& children) {
    const Json* connections = routine_check_given(routine, "connections");
    if (!connections) return {};
    if (!connections->is_array()) return fail(path + ": `connections` is a list [QE07]");
    for (const Json& connection : *connections) {
        std::string source, target;
        if (connection.is_string()) {
            const std::string& text = connection.get_ref<const std::string&>();
            // The first arrow splits the text: "a -> b.c" gives "a" and "b.c" once trimmed. A
            // second arrow stays in the target, which then fails as a name.
            const std::size_t arrow = text.find("->");
            if (arrow == std::string::npos) {
                return fail(path + ": a connection written as text is \"source -> target\", not " + quoted_debug_text(text) +
                            " [QE07]");
            }
            source = std::string(trim_white_space(std::string_view(text).substr(0, arrow)));
            target = std::string(trim_white_space(std::string_view(text).substr(arrow + 2)));
        } else if (connection.is_object()) {
            // A missing or non-string end becomes empty text, which is no identifier, so the loop
            // below refuses it without a separate test here.
            source = string_or_empty(connection, "source");
            target = string_or_empty(connection, "target");
        } else {
            return fail(path + ": a connection is \"source -> target\" or {\"source\", \"target\"} [QE07]");
        }
        for (const std::string* end : {&source, &target}) {
            if (!end_resolves(*end, ports, children)) {
                return fail(path + ": the connection " + source + " -> " + target + " ends at " + *end +
                            ", which is neither a port of the routine nor child.port of one of its children [QE07]");
            }
        }
    }
    return {};
}

}  // namespace

bool is_identifier(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Callers first make sure that the value is an array, since iterating an object would test its
// values instead. An empty list passes.
bool is_name_list(const Json& list) {
    return std::all_of(list.begin(), list.end(),
                       [](const Json& e) { return e.is_string() && dotted_name(e.get_ref<const std::string&>()); });
}

bool is_link_list(const Json& list) {
    return std::all_of(list.begin(), list.end(), [](const Json& link) {
        const Json* source = routine_check_member(link, "source");
        const Json* targets = routine_check_member(link, "targets");
        if (!link.is_object() || !source || !source->is_string() || !targets || !targets->is_array()) return false;
        const std::string& s = source->get_ref<const std::string&>();
        // A source such as "n" or "adder.n" passes and "a.b.c" does not, whereas a target may go
        // deeper but needs at least one stop. Only the form is tested: the names are not looked up
        // among parameters or children.
        if (split_points(s).size() > 2 || !dotted_name(s)) return false;
        return std::all_of(targets->begin(), targets->end(), [](const Json& t) {
            return t.is_string() && t.get_ref<const std::string&>().find('.') != std::string::npos &&
                   dotted_name(t.get_ref<const std::string&>());
        });
    });
}

std::string routine_path(std::string_view parent, std::string_view name) {
    std::string path(parent);
    // The top has no leading stop: "" and "main" give "main", then "main" and "adder" give
    // "main.adder".
    if (!path.empty()) path.push_back('.');
    path.append(name);
    return path;
}

Status check_port(const Json& port, std::string_view path) {
    const Json* direction = routine_check_member(port, "direction");
    const bool known = direction && direction->is_string() &&
                       (*direction == "input" || *direction == "output" || *direction == "through");
    if (!known) return fail(std::string(path) + ": a port's `direction` is input, output or through [QE07]");
    // Null and absence differ here: a null size passes, a missing one is refused. Text passes
    // without being parsed, so whether it is a usable number is decided when the counts are read.
    const Json* size = routine_check_member(port, "size");
    if (!size || !(size->is_number() || size->is_string() || size->is_null())) {
        return fail(std::string(path) + ": a port's `size` is a number, an expression or null [QE07]");
    }
    return {};
}

Status check_resource(const Json& resource, std::string_view path) {
    const Json* type = routine_check_member(resource, "type");
    const bool known = type && type->is_string() &&
                       (*type == "additive" || *type == "multiplicative" || *type == "qubits" || *type == "other");
    if (!known) return fail(std::string(path) + ": a resource's `type` is additive, multiplicative, qubits or other [QE07]");
    const Json* value = routine_check_member(resource, "value");
    if (!value || !(value->is_number() || value->is_string() || value->is_null())) {
        return fail(std::string(path) + ": a resource's `value` is a number, an expression or null [QE07]");
    }
    return {};
}

// Each element must be an object, then have a well-formed name, then a name not yet seen, and only
// then does the element check run, because the path it receives is built from that name. The names
// come back in document order.
Result<std::vector<std::string>> check_named_list(const Json& routine, std::string_view member_name,
                                                  std::string_view path, ElementCheck check) {
    std::vector<std::string> names;
    // The lookup wants null-terminated text, which a string_view does not promise. The temporary
    // string lives to the end of this statement, which is long enough because the returned pointer
    // refers to the document and not to the key.
    const Json* list = routine_check_given(routine, std::string(member_name).c_str());
    if (!list) return names;
    const std::string p(path), m(member_name);
    if (!list->is_array()) return fail(p + ": `" + m + "` is a list [QE07]");
    for (const Json& element : *list) {
        if (!element.is_object()) return fail(p + ": each of `" + m + "` is an object [QE07]");
        const Json* name = routine_check_member(element, "name");
        if (!name || !name->is_string() || !is_identifier(name->get_ref<const std::string&>())) {
            return fail(p + ": each of `" + m + "` has a `name` of letters, digits and `_`, not starting with a digit [QE07]");
        }
        const std::string& text = name->get_ref<const std::string&>();
        if (contains(names, text)) return fail(p + ": two of `" + m + "` are named " + text + " [QE07]");
        if (auto checked = check(element, routine_path(path, text)); !checked) return fail(checked.error());
        names.push_back(text);
    }
    return names;
}

Result<std::vector<std::string>> check_routine(const Json& routine, std::string_view parent_path) {
    const std::string parent(parent_path);
    if (!routine.is_object()) return fail(parent + ": a routine is an object [QE07]");
    const Json* name = routine_check_member(routine, "name");
    if (!name || !name->is_string() || !is_identifier(name->get_ref<const std::string&>())) {
        return fail(parent + ": a routine has a `name` of letters, digits and `_`, not starting with a digit [QE07]");
    }
    // Until the name has passed, messages can carry only the parent's path; from here on they
    // carry the routine's own.
    const std::string path = routine_path(parent, name->get_ref<const std::string&>());
    if (const Json* type = routine_check_member(routine, "type"); type && !type->is_string() && !type->is_null()) {
        return fail(path + ": `type` is a string [QE07]");
    }
    auto ports = check_named_list(routine, "ports", path, check_port);
    if (!ports) return fail(ports.error());
    if (auto resources = check_named_list(routine, "resources", path, check_resource); !resources) {
        return fail(resources.error());
    }

    ChildPorts children;
    if (const Json* list = routine_check_given(routine, "children")) {
        if (!list->is_array()) return fail(path + ": `children` is a list [QE07]");
        for (const Json& child : *list) {
            // The recursion must come before the name is read below: its success proves that the
            // child is an object with a string name, so indexing the const value cannot miss.
            auto child_ports = check_routine(child, path);
            if (!child_ports) return fail(child_ports.error());
            const std::string& child_name = child["name"].get_ref<const std::string&>();
            // Names must be unique among siblings because end_resolves takes the first child that
            // matches.
            const bool repeated = std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.first == child_name; });
            if (repeated) return fail(path + ": two children are named " + child_name + " [QE07]");
            children.emplace_back(child_name, std::move(*child_ports));
        }
    }
    // Every child's ports are known by now, so ends may refer to children in any order.
    if (auto connected = check_connections(routine, path, *ports, children); !connected) return fail(connected.error());

    if (const Json* params = routine_check_given(routine, "input_params"); params && !(params->is_array() && is_name_list(*params))) {
        return fail(path + ": `input_params` is a list of names [QE07]");
    }
    if (const Json* locals = routine_check_given(routine, "local_variables")) {
        // Iterating an object visits its values, so the keys are not tested. An empty object
        // passes.
        const bool expressions = locals->is_object() && std::all_of(locals->begin(), locals->end(),
                                                                    [](const Json& v) { return v.is_string(); });
        if (!expressions) return fail(path + ": `local_variables` maps names to expressions [QE07]");
    }
    if (const Json* links = routine_check_given(routine, "linked_params"); links && !(links->is_array() && is_link_list(*links))) {
        return fail(path + ": `linked_params` is a list of {\"source\", \"targets\"} [QE07]");
    }
    if (const Json* meta = routine_check_member(routine, "meta"); meta && !meta->is_object() && !meta->is_null()) {
        return fail(path + ": `meta` is an object [QE07]");
    }
    return std::move(*ports);
}

Status check_routine_document(const Json& document) {
    const Json* version = routine_check_member(document, "version");
    // A document that is not an object also gives a null pointer here, so it gets the same message
    // as a wrong version.
    if (!version || *version != "v1") return fail("a routine document is {\"version\": \"v1\", \"program\": routine} [QE07]");
    const Json* program = routine_check_member(document, "program");
    if (!program) return fail("a routine document has a `program` [QE07]");
    // The empty parent path makes every path below begin with the program's own name.
    if (auto checked = check_routine(*program, ""); !checked) return fail(checked.error());
    return {};
}

}  // namespace vop::estimate
