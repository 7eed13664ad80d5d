#include "app/scenario/scenario_runner.h"

#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "app/run/game_setup.h"
#include "app/scenario/scenario_anim_steps.h"
#include "app/scenario/scenario_audio_steps.h"
#include "app/scenario/scenario_checks.h"
#include "app/scenario/scenario_layout_steps.h"
#include "app/scenario/scenario_log_checks.h"
#include "app/scenario/scenario_nav_steps.h"
#include "app/scenario/scenario_steps.h"
#include "app/scenario/scenario_ui_steps.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"

namespace viza {

bool split_scenario_line(const std::string& line, ScenarioRunner::Args& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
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

ScenarioRunner::ScenarioRunner(Options options, std::ostream& out)
    : options_(std::move(options)), out_(out) {
    if (options_.profile.empty()) {
        // A scenario starts from an empty profile of its own, kept across `restart`: a fresh
        // folder that nobody else can have made or linked, since mkdtemp creates it.
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "viza-scenario-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot make a scenario profile folder like " + tmpl);
        }
        profile_ = tmpl;
        own_profile_ = true;
    } else {
        profile_ = options_.profile;
    }
    add_step("expect", [this](const Args& a) { return expect(a); });
    add_step("until", [this](const Args& a) { return until(a); });
    add_builtin_steps(*this);
    add_object_checks(*this);
    add_log_checks(*this);
    add_audio_steps(*this);
    add_ui_steps(*this);
    add_layout_steps(*this);
    add_anim_steps(*this);
    add_nav_steps(*this);
}

ScenarioRunner::~ScenarioRunner() {
    engine_.reset();
    if (own_profile_) {
        std::error_code ec;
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
    o.scene = scene;
    GameStart how;
    how.configure = [this](EngineConfig& config) {
        config.clock = std::make_unique<SimulatedClock>(frame_time_);
        config.screen_width = screen_w_;
        config.screen_height = screen_h_;
        return std::string();
    };
    how.attach = [this](Engine& engine) {
        engine.log().add_sink([this](const LogLine& l) { lines_.push_back(l); }, Log::Sink::always);
        return std::string();
    };
    bool refused = false;
    how.profile_refused = &refused;
    std::string error;
    engine_ = start_game(o, std::move(how), error);
    if (refused) {
        run_stopped_ = error;
    }
    return error;
}

void ScenarioRunner::stop() {
    engine_.reset();
}

std::string ScenarioRunner::run_frames(long count) {
    if (auto e = need_engine(); !e.empty()) {
        return e;
    }
    for (long i = 0; i < count && !Application::of(*engine_).quit_requested(); ++i) {
        engine_->frame();
    }
    return "";
}

void ScenarioRunner::set_frame_time(double seconds) {
    frame_time_ = seconds;
    if (engine_) {
        if (auto* sim = dynamic_cast<SimulatedClock*>(&engine_->clock())) {
            sim->set_step(seconds);
        }
    }
}

void ScenarioRunner::set_screen(int width, int height) {
    screen_w_ = width;
    screen_h_ = height;
    if (engine_) {
        Application::of(*engine_).set_screen_size(width, height);
    }
}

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

std::string ScenarioRunner::field_at(const std::string& path, const std::string& type_dot_field,
                                     Component*& component, const FieldInfo*& field) {
    std::string error;
    GameObject* go = object_at(path, error);
    if (!go) {
        return error;
    }
    const auto dot = type_dot_field.find('.');
    if (dot == std::string::npos) {
        return "expected Type.field, got " + type_dot_field;
    }
    const std::string type = type_dot_field.substr(0, dot);
    component = nullptr;
    for (const auto& c : go->components()) {
        if (c->type_info() && c->type_info()->name == type) {
            component = c.get();
            break;
        }
    }
    if (!component) {
        return "\"" + path + "\" has no " + type;
    }
    field = component->type_info()->field(type_dot_field.substr(dot + 1));
    return field ? "" : "no field " + type_dot_field;
}

bool ScenarioRunner::log_mark(const std::string& name, std::size_t& position,
                              std::string& error) const {
    auto m = marks_.find(name);
    if (m == marks_.end()) {
        error = "no mark \"" + name + "\"";
        return false;
    }
    position = m->second;
    return true;
}

void ScenarioRunner::mark(const std::string& name) {
    marks_[name] = lines_.size();
    for (const MarkFn& hook : mark_hooks_) {
        hook(name);
    }
}

std::string ScenarioRunner::expect(const Args& a) {
    if (a.empty()) {
        return "usage: expect KIND ...";
    }
    auto it = checks_.find(a[0].text);
    if (it == checks_.end()) {
        return "unknown check \"" + a[0].text + "\"";
    }
    return it->second(Args(a.begin() + 1, a.end()));
}

std::string ScenarioRunner::until(const Args& a) {
    const char* usage = "usage: until KIND ARGS... [max SECONDS]";
    double max_seconds = default_until_seconds;
    Args check = a;
    if (check.size() >= 2 && !check[check.size() - 2].quoted &&
        check[check.size() - 2].text == "max") {
        if (!scenario_number(check.back(), max_seconds) || max_seconds < 0 ||
            max_seconds / frame_time_ > max_run_frames) {
            return usage;
        }
        check.resize(check.size() - 2);
    }
    if (check.empty()) {
        return usage;
    }
    if (checks_.find(check[0].text) == checks_.end()) {
        return "unknown check \"" + check[0].text + "\"";
    }
    if (auto e = need_engine(); !e.empty()) {
        return e;
    }
    const long frames = std::lround(std::ceil(max_seconds / frame_time_ - 1e-9));
    std::string result = expect(check);
    for (long i = 0; i < frames && !result.empty(); ++i) {
        // A mistake in the check itself, or a game that ended, will not mend by waiting.
        if (result.rfind("usage:", 0) == 0 || !engine_ ||
            Application::of(*engine_).quit_requested()) {
            return result;
        }
        engine_->frame();
        result = expect(check);
    }
    if (result.empty()) {
        return "";
    }
    std::ostringstream s;
    s << "still not so after " << max_seconds << " s: " << result;
    return s.str();
}

int ScenarioRunner::run_text(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int steps = 0;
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
        ++steps;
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
        if (!run_stopped_.empty()) {
            // Nothing of the game can run: the one line, as every other way to run it says it.
            out_ << "viza: " << run_stopped_ << "\n";
            return 1;
        }
        const bool check = word == "expect" || word == "until";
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
    if (steps == 0 && !broken) {
        out_ << name << ": the scenario holds no step\n";
        broken = true;
    }
    out_ << passed_ << " passed, " << failed_ << " failed\n";
    return failed_ == 0 && !broken ? 0 : 1;
}

int ScenarioRunner::run_file(const std::filesystem::path& file) {
    // Only a regular file of a sane size: a folder reads as empty, a device or a pipe would
    // never end.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    std::string why;
    if (ec) {
        why = ec.message();
    } else if (!std::filesystem::exists(status)) {
        why = "no such file";
    } else if (!std::filesystem::is_regular_file(status)) {
        why = std::filesystem::is_directory(status) ? "a folder, not a scenario file"
                                                    : "not a regular file";
    }
    std::uintmax_t size = 0;
    if (why.empty()) {
        size = std::filesystem::file_size(file, ec);
        if (ec) {
            why = ec.message();
        } else if (size > max_file_size) {
            why = "larger than " + std::to_string(max_file_size >> 20) + " MiB";
        }
    }
    std::ifstream in;
    if (why.empty()) {
        in.open(file, std::ios::binary);
        if (!in) {
            why = "cannot open it";
        }
    }
    std::string text;
    if (why.empty()) {
        // Bounded again while reading: the file may grow after the size was taken.
        text.resize(static_cast<std::size_t>(size) + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            why = "cannot read it";
        } else if (text.size() > size) {
            why = "it changed while it was read";
        }
    }
    if (!why.empty()) {
        out_ << file.string() << ": cannot read the scenario: " << why << "\n";
        return 1;
    }
    return run_text(text, file.string());
}

}  // namespace viza
