#include "engine/scene/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/core/type_registry.h"
#include "engine/resources/json_depth.h"

namespace viza {

std::pair<int, int> line_and_column(std::string_view text, std::size_t offset) {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

namespace {

// A value for an error message: short, whatever the file holds.
std::string brief(const Json& j) {
    constexpr std::size_t most = 120;
    std::string text = j.dump();
    // 120 bytes pass whole; anything longer comes out as 123 with the dots.
    if (text.size() > most) {
        text.resize(most);
        text += "...";
    }
    return text;
}

// A name for an error message: whole when short, else its start (cut between UTF-8 sequences).
std::string cut_name(const std::string& name) {
    constexpr std::size_t most = 120;
    if (name.size() <= most) {
        return name;
    }
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end) + "... (" + std::to_string(name.size()) + " bytes)";
}

// The first string (or key) in `j` longer than `limit` bytes, if any. The depth was checked
// before, so the recursion is bounded.
const std::string* long_string(const Json& j, std::size_t limit) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        return s.size() > limit ? &s : nullptr;
    }
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key().size() > limit) {
                return &it.key();
            }
            if (const std::string* s = long_string(*it, limit)) {
                return s;
            }
        }
    } else if (j.is_array()) {
        for (const Json& v : j) {
            if (const std::string* s = long_string(v, limit)) {
                return s;
            }
        }
    }
    return nullptr;
}

double largest_abs(Vec3 v) {
    return std::max({std::abs(static_cast<double>(v.x)), std::abs(static_cast<double>(v.y)),
                     std::abs(static_cast<double>(v.z))});
}

double length(Vec3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The largest length a component's float and vector3 fields hold (0 when none), and which field.
// Values beyond the float range are left to the builder, which names them as such.
double largest_length(const ComponentDesc& c, std::string& field) {
    double most = 0;
    const auto consider = [&](const Json& v, const std::string& name) {
        const double d = v.is_number() ? std::abs(v.get<double>()) : 0;
        if (d > most && d <= static_cast<double>(std::numeric_limits<float>::max())) {
            most = d;
            field = name;
        }
    };
    for (const FieldValue& fv : c.fields) {
        const FieldInfo& f = *fv.field;
        if (f.kind != std::string_view("float") && f.kind != std::string_view("vector3")) {
            continue;
        }
        if (fv.value->is_array()) {
            for (const Json& v : *fv.value) {
                consider(v, f.name);
            }
        } else {
            consider(*fv.value, f.name);
        }
    }
    return most;
}

std::string units(double d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", d);
    return text;
}

// How far from the origin the object and its components can reach: `reach` bounds the distance
// of the parent's origin, `scale` the parent's largest stretch (rotations keep lengths, so the
// product of the largest scale axes bounds any chain). Depth is bounded by the parser.
void check_geometry(const ObjectDesc& o, const std::string& file, const std::string& parent_path,
                    double reach, double scale) {
    const std::string path = parent_path.empty() ? o.name : parent_path + "/" + o.name;
    const auto refuse = [&](const std::string& what) {
        throw SceneError(file + ": object \"" + cut_name(path) + "\": " + what + ", beyond the " +
                         std::to_string(static_cast<long>(scene_max_coordinate)) +
                         " world units from the origin a scene may use");
    };
    reach += scale * length(o.position);
    scale *= largest_abs(o.scale);
    if (!(reach <= scene_max_coordinate)) {
        refuse("its position can lie " + units(reach) + " units out");
    }
    if (!(scale <= scene_max_coordinate)) {
        refuse("its scale stretches " + units(scale) + " times");
    }
    for (const ComponentDesc& c : o.components) {
        std::string field;
        const double out = reach + scale * largest_length(c, field);
        if (!(out <= scene_max_coordinate)) {
            refuse("its " + c.type->name + "." + field + " reaches " + units(out) + " units out");
        }
    }
    for (const ObjectDesc& child : o.children) {
        check_geometry(child, file, path, reach, scale);
    }
}

class Parser {
public:
    Parser(const std::string& file, const TypeRegistry& registry, const Json& templates)
        : file_(file), registry_(registry), templates_(templates) {}

    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw SceneError(file_ + ": object \"" + cut_name(path) + "\": " + what);
    }

    Vec3 vec3(const Json& j, const std::string& path, const char* key) const {
        // The order counts: elements are looked at only once the value is known to be an array of
        // three.
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number()) {
            fail(path, std::string("field \"") + key + "\": expected [x, y, z], got " + brief(j));
        }
        // 1e39 is a valid JSON number but no float: it would place the object at infinity (and
        // converting it is undefined behaviour).
        float v[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const double d = j[i].get<double>();
            // The negated form would refuse a NaN too, since every comparison with NaN is false.
            if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
                fail(path, std::string("field \"") + key +
                               "\": expected finite numbers within the float range, got " +
                               brief(j));
            }
            v[i] = static_cast<float>(d);
        }
        return {v[0], v[1], v[2]};
    }

    ComponentDesc component(const Json& j, const std::string& path) const {
        if (!j.is_object()) {
            fail(path, "a component must be an object with a \"type\", got " + brief(j));
        }
        auto type_it = j.find("type");
        if (type_it == j.end() || !type_it->is_string()) {
            fail(path, "a component has no \"type\"");
        }
        const std::string& type_name = type_it->get_ref<const std::string&>();
        ComponentDesc c;
        c.type = registry_.find(type_name);
        if (!c.type || !c.type->create) {
            fail(path, "unknown component type \"" + type_name + "\"");
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") {
                continue;
            }
            if (it.key() == "enabled") {
                if (!it->is_boolean()) {
                    fail(path, type_name + ".enabled: expected true or false");
                }
                c.enabled = it->get<bool>();
                continue;
            }
            const FieldInfo* f = c.type->field(it.key());
            if (!f) {
                fail(path, "unknown field \"" + it.key() + "\" of " + type_name);
            }
            // The object's keys come in name order, once each: the list stays sorted.
            c.fields.push_back({f, &*it});
        }
        return c;
    }

    // Sets `field` of `c` to `value` (an override's, over what the template gave), keeping the
    // list in name order.
    static void set_field(ComponentDesc& c, const FieldInfo& field, const Json& value) {
        const auto at = std::lower_bound(
            c.fields.begin(), c.fields.end(), field.name,
            [](const FieldValue& fv, const std::string& name) { return fv.field->name < name; });
        if (at != c.fields.end() && at->field == &field) {
            at->value = &value;
        } else {
            c.fields.insert(at, {&field, &value});
        }
    }

    // An object's keys, found in one walk over them (a scene has hundreds of objects, and a
    // lookup by name each costs string compares); `unknown` is the first key that is none of them.
    struct ObjectKeys {
        // These point into the JSON object instead of copying from it, so they are valid as long
        // as it is. Null means that the key is absent.
        const Json* name = nullptr;
        const Json* tag = nullptr;
        const Json* layer = nullptr;
        const Json* active = nullptr;
        const Json* position = nullptr;
        const Json* rotation = nullptr;
        const Json* scale = nullptr;
        const Json* tmpl = nullptr;
        const Json* components = nullptr;
        const Json* children = nullptr;
        const Json* fields = nullptr;
        const std::string* unknown = nullptr;
    };
    static ObjectKeys object_keys(const Json& j) {
        ObjectKeys k;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view key = it.key();
            const Json* v = &*it;
            const Json** slot = key == "name"         ? &k.name
                                : key == "tag"        ? &k.tag
                                : key == "layer"      ? &k.layer
                                : key == "active"     ? &k.active
                                : key == "position"   ? &k.position
                                : key == "rotation"   ? &k.rotation
                                : key == "scale"      ? &k.scale
                                : key == "template"   ? &k.tmpl
                                : key == "components" ? &k.components
                                : key == "children"   ? &k.children
                                : key == "fields"     ? &k.fields
                                                      : nullptr;
            if (slot) {
                *slot = v;
            } else if (!k.unknown) {
                // Just remembered here, because this function has no object path for a message;
                // object() reports it once the name is settled.
                k.unknown = &it.key();
            }
        }
        return k;
    }

    // `chain` holds the templates being expanded, to catch cycles. `instance_name` names the
    // object a template is expanded for, so that messages about the template's content name it.
    // `depth` counts the objects above this one (0 for a root).
    ObjectDesc object(const Json& j, const std::string& parent_path,
                      std::vector<std::string>& chain, int depth,
                      const std::string* instance_name = nullptr) {
        if (!j.is_object()) {
            fail(parent_path.empty() ? "(root)" : parent_path,
                 "an object must be a JSON object, got " + brief(j));
        }
        if (depth >= scene_max_object_depth) {
            fail(parent_path, "objects nested more than " + std::to_string(scene_max_object_depth) +
                                  " levels deep (templates included)");
        }
        if (!instance_name && ++objects_ > scene_max_objects) {
            fail(parent_path.empty() ? "(root)" : parent_path,
                 "more than " + std::to_string(scene_max_objects) +
                     " objects in the scene (templates expanded)");
        }
        ObjectDesc o;
        const ObjectKeys keys = object_keys(j);
        std::string name_guess = instance_name ? *instance_name
                                 : keys.name && keys.name->is_string()
                                     ? keys.name->get<std::string>()
                                     : std::string("?");
        std::string path = parent_path.empty() ? name_guess : parent_path + "/" + name_guess;

        if (keys.tmpl) {
            o = expand_template(*keys.tmpl, parent_path, chain, depth, name_guess);
            if (name_guess == "?") {
                name_guess = o.name.empty() ? keys.tmpl->get<std::string>() : o.name;
                path = parent_path.empty() ? name_guess : parent_path + "/" + name_guess;
            }
        }
        read_own_keys(keys, path, name_guess, o);
        if (const Json* v = keys.components) {
            if (!v->is_array()) {
                fail(path, "field \"components\": expected an array");
            }
            for (const Json& c : *v) {
                o.components.push_back(component(c, path));
            }
        }
        if (const Json* v = keys.children) {
            if (!v->is_array()) {
                fail(path, "field \"children\": expected an array");
            }
            for (const Json& c : *v) {
                o.children.push_back(object(c, path, chain, depth + 1));
            }
        }
        if (const Json* v = keys.fields) {
            if (!v->is_object()) {
                fail(path, "field \"fields\": expected an object of \"Type.field\" overrides");
            }
            for (auto it = v->begin(); it != v->end(); ++it) {
                override_field(o, path, it.key(), *it);
            }
        }
        return o;
    }

    // The object a template expands to for an instance at `parent_path`, named `name_guess`
    // when the instance has a name ("?" when not). `chain` catches cycles and long chains.
    ObjectDesc expand_template(const Json& t, const std::string& parent_path,
                               std::vector<std::string>& chain, int depth,
                               const std::string& name_guess) {
        const std::string path = parent_path.empty() ? name_guess : parent_path + "/" + name_guess;
        if (!t.is_string()) {
            fail(path, "field \"template\": expected a template name");
        }
        const std::string& tname = t.get_ref<const std::string&>();
        if (!templates_.contains(tname)) {
            fail(path, "template \"" + tname + "\" does not exist");
        }
        if (std::find(chain.begin(), chain.end(), tname) != chain.end()) {
            std::string cycle;
            for (const auto& c : chain) {
                cycle += c + " -> ";
            }
            fail(path, "templates form a cycle: " + cycle + tname);
        }
        if (chain.size() >= static_cast<std::size_t>(scene_max_template_chain)) {
            fail(path, "templates expand templates more than " +
                           std::to_string(scene_max_template_chain) + " deep (from \"" +
                           chain.front() + "\" to \"" + tname + "\")");
        }
        chain.push_back(tname);
        const Json& tmpl = templates_[tname];
        const bool named = tmpl.is_object() && tmpl.contains("name") && tmpl["name"].is_string();
        const std::string hint = name_guess != "?" ? name_guess
                                 : named           ? tmpl["name"].get<std::string>()
                                                   : tname;
        ObjectDesc o = object(tmpl, parent_path, chain, depth, &hint);
        chain.pop_back();
        return o;
    }

    // The object's own keys over what a template gave it: name, tag, layer, active flag and
    // transform.
    void read_own_keys(const ObjectKeys& keys, const std::string& path,
                       const std::string& name_guess, ObjectDesc& o) const {
        if (keys.unknown) {
            fail(path, "unknown key \"" + *keys.unknown + "\"");
        }
        if (const Json* v = keys.name) {
            if (!v->is_string()) {
                fail(path, "field \"name\": expected a string");
            }
            o.name = v->get<std::string>();
            if (o.name.size() > scene_max_name_bytes) {
                fail(path,
                     "its name is longer than " + std::to_string(scene_max_name_bytes) + " bytes");
            }
        } else if (o.name.empty()) {
            o.name = name_guess == "?" ? "GameObject" : name_guess;
        }
        if (const Json* v = keys.tag) {
            if (!v->is_string()) {
                fail(path, "field \"tag\": expected a string");
            }
            o.tag = v->get<std::string>();
            if (o.tag.size() > scene_max_name_bytes) {
                fail(path, "field \"tag\": longer than " + std::to_string(scene_max_name_bytes) +
                               " bytes");
            }
        }
        if (const Json* v = keys.layer) {
            if (!v->is_number_integer() || v->get<std::int64_t>() < 0 ||
                v->get<std::int64_t>() > 31) {
                fail(path, "field \"layer\": expected a whole number from 0 to 31");
            }
            o.layer = v->get<int>();
        }
        if (const Json* v = keys.active) {
            if (!v->is_boolean()) {
                fail(path, "field \"active\": expected true or false");
            }
            o.active = v->get<bool>();
        }
        if (const Json* v = keys.position) {
            o.position = vec3(*v, path, "position");
        }
        if (const Json* v = keys.rotation) {
            o.rotation = vec3(*v, path, "rotation");
        }
        if (const Json* v = keys.scale) {
            o.scale = vec3(*v, path, "scale");
        }
    }

    // "Type.field" sets a field of the object's component of that type; "Child/Path/Type.field"
    // reaches a descendant.
    void override_field(ObjectDesc& o, const std::string& path, const std::string& key,
                        const Json& value) {
        const auto slash = key.rfind('/');
        ObjectDesc* target = &o;
        std::string rest = key;
        if (slash != std::string::npos) {
            std::string_view child_path(key.data(), slash);
            rest = key.substr(slash + 1);
            while (!child_path.empty()) {
                auto cut = child_path.find('/');
                std::string_view head = child_path.substr(0, cut);
                auto it = std::find_if(target->children.begin(), target->children.end(),
                                       [&](const ObjectDesc& c) { return c.name == head; });
                if (it == target->children.end()) {
                    fail(path, "override \"" + key + "\": no child \"" + std::string(head) + "\"");
                }
                target = &*it;
                child_path =
                    cut == std::string_view::npos ? std::string_view{} : child_path.substr(cut + 1);
            }
        }
        const auto dot = rest.find('.');
        if (dot == std::string::npos) {
            fail(path, "override \"" + key + "\": expected \"Type.field\"");
        }
        const std::string type = rest.substr(0, dot);
        const std::string field = rest.substr(dot + 1);
        for (ComponentDesc& c : target->components) {
            if (c.type->name == type) {
                if (field == "enabled") {
                    if (!value.is_boolean()) {
                        fail(path, key + ": expected true or false");
                    }
                    c.enabled = value.get<bool>();
                    return;
                }
                const FieldInfo* f = c.type->field(field);
                if (!f) {
                    fail(path, "unknown field \"" + field + "\" of " + type);
                }
                set_field(c, *f, value);
                return;
            }
        }
        fail(path, "override \"" + key + "\": the object has no " + type + " component");
    }

private:
    const std::string& file_;
    const TypeRegistry& registry_;
    const Json& templates_;
    // Runs on over all objects and prefabs of the scene, since parse_scene uses one Parser for
    // both.
    std::size_t objects_ = 0;
};

// One entry of the "prefabs" section. A prefab is named by its key; a "name" inside that says
// otherwise, or an "active": false that its copies would never honour, is a mistake.
ObjectDesc prefab(Parser& parser, SceneDesc& scene, const std::string& file,
                  const std::string& name, const Json& j) {
    const std::string where = file + ": prefab \"" + name + "\": ";
    if (name.empty() || name.find('/') != std::string::npos) {
        throw SceneError(where + "a prefab's name is not empty and holds no '/'");
    }
    if (!j.is_object()) {
        throw SceneError(where + "expected an object, got " + std::string(j.type_name()));
    }
    if (auto n = j.find("name"); n != j.end() && *n != name) {
        throw SceneError(where + "it is named " + n->dump() + " inside; leave the name out");
    }
    if (auto a = j.find("active"); a != j.end() && *a != true) {
        throw SceneError(where + "copies of a prefab are always active; leave \"active\" out");
    }
    // Parsed as an object named by its key: a named copy, kept with the scene for the field
    // values that point into it.
    auto object = std::make_shared<Json>(j);
    (*object)["name"] = name;
    scene.documents.push_back(object);
    std::vector<std::string> chain;
    try {
        ObjectDesc desc = parser.object(*object, "", chain, 0);
        desc.active = true;  // also when a template it uses is parked
        return desc;
    } catch (const SceneError& e) {
        throw SceneError(std::string(e.what()) + " (in the prefabs section)");
    }
}

}  // namespace

namespace {

// The text as JSON, checked for the nesting depth and string lengths every later walk relies on.
Json read_json(std::string_view text, const std::string& file) {
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        auto [line, column] = line_and_column(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        if (auto cut = what.find("parse error"); cut != std::string::npos) {
            what = what.substr(cut);
        }
        throw SceneError(file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": malformed JSON: " + what);
    } catch (const Json::exception& e) {
        // A number too large for a double ("1e400") is refused without a position.
        throw SceneError(file + ": malformed JSON: " + e.what());
    }
    if (!root.is_object()) {
        throw SceneError(file + ": a scene file must hold a JSON object");
    }
    // Copying a value, printing it in a message and building objects from it all recurse, so
    // depth is checked once here, before anything else walks the document.
    if (const int depth = json_nesting_depth(root, scene_max_value_depth);
        depth > scene_max_value_depth) {
        throw SceneError(file + ": values nested more than " +
                         std::to_string(scene_max_value_depth) +
                         " levels deep (arrays and objects inside each other)");
    }
    if (const std::string* s = long_string(root, scene_max_string_bytes)) {
        throw SceneError(file + ": a string of " + std::to_string(s->size()) +
                         " bytes, more than the " + std::to_string(scene_max_string_bytes) +
                         " a scene file may hold (\"" + cut_name(*s) + "\")");
    }
    return root;
}

void check_navigation(const Json& section, const std::string& file) {
    if (!section.is_object()) {
        throw SceneError(file +
                         ": field \"navigation\": expected an object of navigation settings");
    }
    for (const SceneNavigationBound& bound : scene_navigation_bounds) {
        const auto it = section.find(bound.key);
        if (it == section.end()) {
            continue;
        }
        const std::string field = "field \"navigation." + std::string(bound.key) + "\": ";
        if (!it->is_number()) {
            throw SceneError(file + ": " + field + "expected a number, got " + brief(*it));
        }
        const double v = it->get<double>();
        if (!(v > 0 && v <= bound.max)) {
            throw SceneError(file + ": " + field + units(v) +
                             " is outside the bound: above 0 and at most " + units(bound.max) +
                             " " + std::string(bound.unit));
        }
    }
}

// The top-level keys: the scene's name, the templates and prefabs sections (returned for the
// object parse), and every other section kept for the services, the navigation one checked.
void read_sections(const Json& root, const std::string& file, SceneDesc& scene,
                   const Json*& templates, const Json*& prefabs) {
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& key = it.key();
        if (key == "scene") {
            if (!it->is_string()) {
                throw SceneError(file + ": field \"scene\": expected the scene's name");
            }
            scene.name = it->get<std::string>();
        } else if (key == "templates") {
            if (!it->is_object()) {
                throw SceneError(file + ": field \"templates\": expected an object of templates");
            }
            templates = &*it;
        } else if (key == "prefabs") {
            if (!it->is_object()) {
                throw SceneError(file + ": field \"prefabs\": expected an object of prefabs");
            }
            prefabs = &*it;
        } else if (key != "objects") {
            if (key == "navigation") {
                check_navigation(*it, file);
            }
            scene.extra[key] = *it;
        }
    }
}

}  // namespace

SceneDesc parse_scene(std::string_view text, const std::string& file,
                      const TypeRegistry& registry) {
    auto document = std::make_shared<const Json>(read_json(text, file));
    const Json& root = *document;
    SceneDesc scene;
    scene.file = file;
    scene.documents.push_back(document);
    static const Json no_templates = Json::object();
    const Json* templates = &no_templates;
    const Json* prefabs = nullptr;
    read_sections(root, file, scene, templates, prefabs);
    Parser parser(file, registry, *templates);
    if (auto objects = root.find("objects"); objects != root.end()) {
        if (!objects->is_array()) {
            throw SceneError(file + ": field \"objects\": expected an array");
        }
        for (const Json& o : *objects) {
            std::vector<std::string> chain;
            scene.objects.push_back(parser.object(o, "", chain, 0));
        }
    }
    if (prefabs) {
        for (auto it = prefabs->begin(); it != prefabs->end(); ++it) {
            scene.prefabs.push_back(prefab(parser, scene, file, it.key(), *it));
        }
    }
    for (const ObjectDesc& o : scene.objects) {
        check_geometry(o, file, "", 0, 1);
    }
    for (const ObjectDesc& o : scene.prefabs) {
        try {
            check_geometry(o, file, "", 0, 1);
        } catch (const SceneError& e) {
            throw SceneError(std::string(e.what()) + " (in the prefabs section)");
        }
    }
    return scene;
}

}  // namespace viza
