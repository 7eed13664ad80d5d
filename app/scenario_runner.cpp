#include "app/scenario_runner.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/game_setup.h"
#include "app/scenario_anim_steps.h"
#include "app/scenario_audio_steps.h"
#include "app/scenario_ui_steps.h"
#include "app/scenario_values.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"

namespace viza {

// Returns false only for an unclosed quote. A quote or # is special only at the start of a word,
// so `a#b` is one word; `"a"b` gives two words, and `""` gives an empty one.
bool split_scenario_line(const std::string& line, ScenarioRunner::Args& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank because getline leaves it on lines that end in CR
        // LF.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        ScenarioRunner::Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // The character after a backslash is taken as it is: \" gives a quote, and \n
                // gives the letter n, not a line break.
                if (c == '\\' && i < line.size()) {
                    w.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w.text += c;
                }
            }
            if (!closed) {
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
    }
    return true;
}

namespace {

using Args = ScenarioRunner::Args;

// A week of frames at 60 a second: more is a typing mistake, not a test.
constexpr double max_run_frames = 7 * 24 * 3600 * 60.0;

// A scene-file style value: a quoted word is a string, anything else JSON when it parses.
Json value_of(const ScenarioRunner::Word& w) {
    if (w.quoted) {
        return w.text;
    }
    try {
        return Json::parse(w.text);
    } catch (const Json::exception&) {
        return w.text;
    }
}

MessageArg message_arg(const ScenarioRunner::Word& w) {
    if (w.quoted) {
        return w.text;
    }
    if (w.text == "true" || w.text == "false") {
        return w.text == "true";
    }
    Json j = value_of(w);
    if (j.is_number_integer() && j.get<long long>() >= INT32_MIN &&
        j.get<long long>() <= INT32_MAX) {
        return static_cast<int>(j.get<long long>());
    }
    if (j.is_number()) {
        return j.get<float>();
    }
    return w.text;
}

bool compare(const Json& actual, const std::string& op, const Json& expected, double tol) {
    if (actual.is_number() && expected.is_number()) {
        return scenario_holds(actual.get<double>(), op, expected.get<double>(), tol);
    }
    if (actual.is_array() && expected.is_array() && (op == "==" || op == "!=")) {
        bool same = actual.size() == expected.size();
        for (std::size_t i = 0; same && i < actual.size(); ++i) {
            same = compare(actual[i], "==", expected[i], tol);
        }
        return op == "==" ? same : !same;
    }
    if (op == "==")
        return actual == expected;
    if (op == "!=")
        return actual != expected;
    if (actual.is_string() && expected.is_string()) {
        const auto& a = actual.get_ref<const std::string&>();
        const auto& e = expected.get_ref<const std::string&>();
        if (op == "<")
            return a < e;
        if (op == "<=")
            return a <= e;
        if (op == ">")
            return a > e;
        if (op == ">=")
            return a >= e;
    }
    return false;
}

std::string show(const Json& j) {
    return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump();
}

// Absolute "@Path" references for `set`, over every loaded scene.
class RunnerRefs : public RefResolver {
public:
    explicit RunnerRefs(Engine& e) : engine_(e) {}
    GameObject* resolve(std::string_view path, GameObject&) override {
        return engine_.find_path(path);
    }

private:
    Engine& engine_;
};

Component* component_named(GameObject& go, const std::string& type) {
    for (const auto& c : go.components()) {
        if (c->type_info() && c->type_info()->name == type) {
            return c.get();
        }
    }
    return nullptr;
}

}  // namespace

ScenarioRunner::ScenarioRunner(Options options, std::ostream& out)
    : options_(std::move(options)), out_(out) {
    if (options_.profile.empty()) {
        // A scenario starts from an empty profile of its own, kept across `restart`.
        profile_ = std::filesystem::temp_directory_path() /
                   ("viza-scenario-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                    "-" + std::to_string(std::time(nullptr)));
        std::filesystem::remove_all(profile_);
        std::filesystem::create_directories(profile_);
        own_profile_ = true;
    } else {
        profile_ = options_.profile;
    }
    add_builtin_steps();
    add_audio_steps(*this);
    add_ui_steps(*this);
    add_anim_steps(*this);
}

ScenarioRunner::~ScenarioRunner() {
    // The engine has to go first: its log sink appends to lines_, so that member must still be
    // alive, and its profile folder is removed just below.
    engine_.reset();
    if (own_profile_) {
        std::error_code ec;
        // The error_code overload is used so that a failed removal does not throw out of the
        // destructor.
        std::filesystem::remove_all(profile_, ec);
    }
}

std::string ScenarioRunner::need_engine() const {
    return engine_ ? "" : "the application is not running (add a 'start' or 'scene' step first)";
}

std::string ScenarioRunner::start(const std::string& scene) {
    if (engine_) {
        return "the application is already running (use 'restart')";
    }
    Options o = options_;
    o.profile = profile_;
    EngineConfig config = game_config(o);
    config.clock = std::make_unique<SimulatedClock>(frame_time_);
    config.screen_width = screen_w_;
    config.screen_height = screen_h_;
    engine_ = make_game_engine(std::move(config), o);
    engine_->log().add_sink([this](const LogLine& l) { lines_.push_back(l); }, Log::Sink::always);
    const std::string name = scene.empty() ? engine_->scenes().scene_name(0) : scene;
    if (!engine_->scenes().load_now(name)) {
        engine_.reset();
        return "cannot start in scene \"" + name + "\"";
    }
    return "";
}

std::string ScenarioRunner::stop() {
    engine_.reset();
    return "";
}

std::string ScenarioRunner::run_frames(long count) {
    if (auto e = need_engine(); !e.empty()) {
        return e;
    }
    for (long i = 0; i < count && !engine_->app().quit_requested(); ++i) {
        engine_->frame();
    }
    return "";
}

std::string ScenarioRunner::field_at(const std::string& path, const std::string& type_dot_field,
                                     Component*& component, const FieldInfo*& field) {
    std::string error;
    GameObject* go = object_at(path, error);
    if (!go)
        return error;
    auto dot = type_dot_field.find('.');
    if (dot == std::string::npos)
        return "expected Type.field, got " + type_dot_field;
    component = component_named(*go, type_dot_field.substr(0, dot));
    if (!component)
        return "\"" + path + "\" has no " + type_dot_field.substr(0, dot);
    field = component->type_info()->field(type_dot_field.substr(dot + 1));
    return field ? "" : "no field " + type_dot_field;
}

// error is written only when null is returned. A running engine is needed.
GameObject* ScenarioRunner::object_at(const std::string& path, std::string& error) {
    if (!engine_) {
        error = need_engine();
        return nullptr;
    }
    GameObject* go = engine_->find_path(path);
    if (!go) {
        error = "no object at \"" + path + "\"";
    }
    return go;
}

void ScenarioRunner::add_builtin_steps() {
    steps_["pref"] = [this](const Args& a) -> std::string {
        if (a.size() != 3 || (a[0].text != "int" && a[0].text != "string")) {
            return "usage: pref int KEY N | pref string KEY \"text\"";
        }
        auto apply = [&](Preferences& p) -> std::string {
            if (a[0].text == "int") {
                double v = 0;
                if (!scenario_number(a[2].text, v) || v != std::floor(v) || v < -2147483648.0 ||
                    v > 2147483647.0) {
                    return "not a 32-bit integer: " + a[2].text;
                }
                p.set_int(a[1].text, static_cast<int>(v));
            } else {
                p.set_string(a[1].text, a[2].text);
            }
            return "";
        };
        if (engine_) {
            return apply(engine_->prefs());
        }
        Log quiet;
        Preferences prefs(profile_, quiet);
        std::string err = apply(prefs);
        if (err.empty() && !prefs.save_if_dirty()) {
            err = "could not write the preference file in " + profile_.string();
        }
        return err;
    };
    steps_["start"] = [this](const Args& a) { return start(a.empty() ? "" : a[0].text); };
    steps_["restart"] = [this](const Args& a) {
        stop();
        return start(a.empty() ? "" : a[0].text);
    };
    steps_["stop"] = [this](const Args&) { return stop(); };
    steps_["scene"] = [this](const Args& a) -> std::string {
        if (a.size() != 1) {
            return "usage: scene NAME";
        }
        if (!engine_) {
            return start(a[0].text);
        }
        return engine_->scenes().load_now(a[0].text) ? ""
                                                     : "cannot load scene \"" + a[0].text + "\"";
    };
    steps_["load"] = [this](const Args& a) -> std::string {
        if (auto e = need_engine(); !e.empty())
            return e;
        if (a.size() != 1)
            return "usage: load NAME";
        return engine_->scenes().load(a[0].text)
                   ? ""
                   : "scene \"" + a[0].text + "\" is not in the build list";
    };
    steps_["frames"] = [this](const Args& a) -> std::string {
        double n = 0;
        if (a.size() != 1 || !scenario_number(a[0].text, n) || n < 0 || n != std::floor(n) ||
            n > max_run_frames) {
            return "usage: frames N";
        }
        return run_frames(static_cast<long>(n));
    };
    steps_["seconds"] = [this](const Args& a) -> std::string {
        double s = 0;
        if (a.size() != 1 || !scenario_number(a[0].text, s) || s < 0 ||
            s / frame_time_ > max_run_frames) {
            return "usage: seconds S";
        }
        return run_frames(std::lround(s / frame_time_));
    };
    steps_["frame_time"] = [this](const Args& a) -> std::string {
        double s = 0;
        if (a.size() != 1 || !scenario_number(a[0].text, s) || s <= 0) {
            return "usage: frame_time SECONDS";
        }
        frame_time_ = s;
        if (engine_) {
            if (auto* sim = dynamic_cast<SimulatedClock*>(&engine_->clock())) {
                sim->set_step(s);
            }
        }
        return "";
    };
    steps_["screen"] = [this](const Args& a) -> std::string {
        double w = 0, h = 0;
        if (a.size() != 2 || !scenario_number(a[0].text, w) || !scenario_number(a[1].text, h) ||
            w < 1 || h < 1) {
            return "usage: screen WIDTH HEIGHT";
        }
        screen_w_ = static_cast<int>(w);
        screen_h_ = static_cast<int>(h);
        if (engine_) {
            engine_->app().set_screen_size(screen_w_, screen_h_);
        }
        return "";
    };
    steps_["timescale"] = [this](const Args& a) -> std::string {
        if (auto e = need_engine(); !e.empty())
            return e;
        double s = 0;
        if (a.size() != 1 || !scenario_number(a[0].text, s))
            return "usage: timescale X";
        return engine_->time().set_time_scale(static_cast<float>(s)) ? "" : "time scale refused";
    };
    steps_["send"] = [this](const Args& a) -> std::string {
        if (a.size() < 2 || a.size() > 3)
            return "usage: send PATH OPERATION [ARG]";
        std::string error;
        GameObject* go = object_at(a[0].text, error);
        if (!go)
            return error;
        MessageArg arg = a.size() == 3 ? message_arg(a[2]) : MessageArg{};
        return engine_->send_message(*go, a[1].text, arg) > 0
                   ? ""
                   : "nobody on \"" + a[0].text + "\" took " + a[1].text;
    };
    steps_["set"] = [this](const Args& a) -> std::string {
        if (a.size() != 3)
            return "usage: set PATH Type.field VALUE";
        Component* c = nullptr;
        const FieldInfo* f = nullptr;
        if (std::string error = field_at(a[0].text, a[1].text, c, f); !error.empty())
            return error;
        RunnerRefs refs(*engine_);
        try {
            f->read(*c, value_of(a[2]), refs);
        } catch (const std::exception& e) {
            return a[1].text + ": " + e.what();
        }
        return "";
    };
    steps_["mark"] = [this](const Args& a) -> std::string {
        if (a.size() != 1)
            return "usage: mark NAME";
        marks_[a[0].text] = lines_.size();
        return "";
    };
    steps_["expect"] = [this](const Args& a) -> std::string {
        if (a.empty())
            return "usage: expect KIND ...";
        auto it = checks_.find(a[0].text);
        if (it == checks_.end())
            return "unknown check \"" + a[0].text + "\"";
        return it->second(Args(a.begin() + 1, a.end()));
    };

    checks_["active"] = [this](const Args& a) -> std::string {
        if (a.size() != 2 || (a[1].text != "true" && a[1].text != "false")) {
            return "usage: expect active PATH true|false";
        }
        std::string error;
        GameObject* go = object_at(a[0].text, error);
        if (!go)
            return error;
        const bool want = a[1].text == "true";
        return go->active_in_hierarchy() == want
                   ? ""
                   : std::string("active is ") + (go->active_in_hierarchy() ? "true" : "false");
    };
    checks_["field"] = [this](const Args& a) -> std::string {
        if (a.size() < 4 || a.size() > 5 || !scenario_op(a[2].text)) {
            return "usage: expect field PATH Type.field OP VALUE [TOL]";
        }
        Component* c = nullptr;
        const FieldInfo* f = nullptr;
        if (std::string error = field_at(a[0].text, a[1].text, c, f); !error.empty())
            return error;
        double tol = 1e-4;
        if (a.size() == 5 && !scenario_number(a[4].text, tol))
            return "bad tolerance " + a[4].text;
        Json actual = f->write(*c);
        return compare(actual, a[2].text, value_of(a[3]), tol) ? "" : "actual " + show(actual);
    };
    auto vector_check = [this](const Args& a, bool rotation) -> std::string {
        double x, y, z, tol = rotation ? 0.1 : 1e-3;
        if (a.size() < 4 || a.size() > 5 || !scenario_number(a[1].text, x) ||
            !scenario_number(a[2].text, y) || !scenario_number(a[3].text, z) ||
            (a.size() == 5 && !scenario_number(a[4].text, tol))) {
            return rotation ? "usage: expect rotation PATH PITCH YAW ROLL [TOL]"
                            : "usage: expect position PATH X Y Z [TOL]";
        }
        std::string error;
        GameObject* go = object_at(a[0].text, error);
        if (!go)
            return error;
        Vec3 want{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        std::ostringstream actual;
        if (rotation) {
            const float off = math::angle(go->transform().rotation(), math::euler(want));
            Vec3 e = go->transform().euler_angles();
            actual << "actual (" << e.x << ", " << e.y << ", " << e.z << "), " << off
                   << " degrees off";
            return off <= tol ? "" : actual.str();
        }
        Vec3 p = go->transform().position();
        actual << "actual (" << p.x << ", " << p.y << ", " << p.z << ")";
        return math::magnitude(p - want) <= tol ? "" : actual.str();
    };
    checks_["position"] = [vector_check](const Args& a) { return vector_check(a, false); };
    checks_["rotation"] = [vector_check](const Args& a) { return vector_check(a, true); };
    auto number_check = [](const Args& a, double actual, const char* usage) -> std::string {
        std::string op = "==";
        std::string value;
        if (a.size() == 1) {
            value = a[0].text;
        } else if (a.size() == 2 && scenario_op(a[0].text)) {
            op = a[0].text;
            value = a[1].text;
        } else {
            return usage;
        }
        double want = 0;
        if (!scenario_number(value, want))
            return usage;
        std::ostringstream s;
        s << "actual " << actual;
        return compare(Json(actual), op, Json(want), 1e-4) ? "" : s.str();
    };
    checks_["timescale"] = [this, number_check](const Args& a) -> std::string {
        if (auto e = need_engine(); !e.empty())
            return e;
        return number_check(a, engine_->time().time_scale(), "usage: expect timescale [OP] X");
    };
    checks_["scene"] = [this, number_check](const Args& a) -> std::string {
        if (auto e = need_engine(); !e.empty())
            return e;
        return number_check(a, engine_->scenes().active_scene_index(),
                            "usage: expect scene [OP] INDEX");
    };
    checks_["pref"] = [this](const Args& a) -> std::string {
        if (auto e = need_engine(); !e.empty())
            return e;
        if (a.size() != 3 || !scenario_op(a[1].text))
            return "usage: expect pref KEY OP VALUE";
        Preferences& p = engine_->prefs();
        if (!p.has_key(a[0].text))
            return "no preference \"" + a[0].text + "\"";
        Json want = value_of(a[2]);
        Json actual = want.is_string() ? Json(p.get_string(a[0].text)) : Json(p.get_int(a[0].text));
        return compare(actual, a[1].text, want, 0) ? "" : "actual " + show(actual);
    };
    auto contains = [](const LogLine& l, const std::string& text) {
        return l.text.find(text) != std::string::npos;
    };
    checks_["log"] = [this, contains](const Args& a) -> std::string {
        if (a.size() != 1)
            return "usage: expect log \"text\"";
        for (const LogLine& l : lines_) {
            if (contains(l, a[0].text))
                return "";
        }
        return "no line contains it";
    };
    checks_["nolog"] = [this, contains](const Args& a) -> std::string {
        if (a.size() != 1)
            return "usage: expect nolog \"text\"";
        for (const LogLine& l : lines_) {
            if (contains(l, a[0].text))
                return "found the line \"" + l.text + "\"";
        }
        return "";
    };
    checks_["count"] = [this, contains](const Args& a) -> std::string {
        double n = 0;
        if ((a.size() != 3 && a.size() != 5) || !scenario_op(a[1].text) ||
            !scenario_number(a[2].text, n) || (a.size() == 5 && a[3].text != "since")) {
            return "usage: expect count \"text\" OP N [since MARK]";
        }
        std::size_t from = 0;
        if (a.size() == 5) {
            auto m = marks_.find(a[4].text);
            if (m == marks_.end())
                return "no mark \"" + a[4].text + "\"";
            from = m->second;
        }
        int count = 0;
        for (std::size_t i = from; i < lines_.size(); ++i) {
            count += contains(lines_[i], a[0].text) ? 1 : 0;
        }
        return compare(Json(count), a[1].text, Json(n), 0) ? "" : "actual " + std::to_string(count);
    };
    checks_["order"] = [this, contains](const Args& a) -> std::string {
        if (a.size() < 2)
            return "usage: expect order \"a\" \"b\" ...";
        std::size_t next = 0;
        for (const LogLine& l : lines_) {
            if (next < a.size() && contains(l, a[next].text)) {
                ++next;
            }
        }
        return next == a.size() ? "" : "\"" + a[next].text + "\" did not follow in order";
    };
}

int ScenarioRunner::run_text(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool broken = false;
    while (std::getline(in, line)) {
        ++number;
        Args words;
        if (!split_scenario_line(line, words)) {
            out_ << name << ":" << number << ": unterminated quote\n";
            broken = true;
            continue;
        }
        if (words.empty()) {
            continue;
        }
        const std::string word = words.front().text;
        auto it = steps_.find(word);
        std::string result;
        if (it == steps_.end()) {
            result = "unknown step \"" + word + "\"";
        } else {
            try {
                result = it->second(Args(words.begin() + 1, words.end()));
            } catch (const std::exception& e) {
                result = std::string("step failed: ") + e.what();
            }
        }
        const bool check = word == "expect";
        if (result.empty()) {
            passed_ += check ? 1 : 0;
            continue;
        }
        if (check) {
            ++failed_;
            out_ << name << ":" << number << ": check failed: " << line << "\n    " << result
                 << "\n";
        } else {
            broken = true;
            out_ << name << ":" << number << ": step cannot run: " << line << "\n    " << result
                 << "\n";
        }
    }
    out_ << passed_ << " passed, " << failed_ << " failed\n";
    return failed_ == 0 && !broken ? 0 : 1;
}

int ScenarioRunner::run_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out_ << file.string() << ": cannot read the scenario\n0 passed, 0 failed\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run_text(text.str(), file.string());
}

}  // namespace viza
