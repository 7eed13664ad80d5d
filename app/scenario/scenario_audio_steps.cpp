#include "app/scenario/scenario_audio_steps.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

struct Mark {
    std::uint64_t serial;
    std::size_t position;
};

// The running engine's null back end, or nullptr with `error` set.
NullAudioBackend* record_of(ScenarioRunner& runner, std::string& error) {
    Engine* engine = runner.engine();
    if (!engine) {
        error = runner.need_engine();
        return nullptr;
    }
    NullAudioBackend* null = AudioSystem::of(*engine).null_backend();
    if (!null) {
        error = "the audio back end keeps no record (only the null back end does)";
    }
    return null;
}

using Marks = std::map<std::string, Mark>;

std::string audio_mark_step(ScenarioRunner& runner, Marks& marks, const Args& a) {
    if (a.size() != 1) {
        return "usage: audio_mark NAME";
    }
    std::string error;
    NullAudioBackend* null = record_of(runner, error);
    if (!null) {
        return error;
    }
    marks[a[0].text] = {null->serial(), null->total()};
    return "";
}

std::string expect_played(ScenarioRunner& runner, const Marks& marks, const Args& a) {
    const char* usage = "usage: expect played PATH \"CLIP\" OP N [since MARK]";
    double want = 0;
    if ((a.size() != 4 && a.size() != 6) || !scenario_op(a[2].text) ||
        !scenario_number(a[3].text, want) || (a.size() == 6 && a[4].text != "since")) {
        return usage;
    }
    std::string error;
    NullAudioBackend* null = record_of(runner, error);
    if (!null) {
        return error;
    }
    std::size_t from = 0;
    if (a.size() == 6) {
        auto m = marks.find(a[5].text);
        if (m == marks.end()) {
            return "no audio mark \"" + a[5].text + "\" (set one with mark or audio_mark)";
        }
        if (m->second.serial != null->serial()) {
            return "audio mark \"" + a[5].text + "\" was taken in an earlier run";
        }
        from = m->second.position;
    }
    if (from < null->first_position()) {
        return "the record no longer reaches back to the mark (it keeps the latest " +
               std::to_string(NullAudioBackend::record_limit) + " sounds)";
    }
    std::size_t count = 0;
    const auto& record = null->record();
    for (std::size_t i = from - null->first_position(); i < record.size(); ++i) {
        count += record[i].source == a[0].text && record[i].clip == a[1].text ? 1 : 0;
    }
    return scenario_holds(static_cast<double>(count), a[2].text, want, 0)
               ? ""
               : "actual " + std::to_string(count);
}

std::string expect_playing(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 2 || (a[1].text != "true" && a[1].text != "false")) {
        return "usage: expect playing PATH true|false";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    auto* source = go->get_component<AudioSource>();
    if (!source) {
        return "\"" + a[0].text + "\" has no AudioSource";
    }
    const bool want = a[1].text == "true";
    return source->is_playing() == want
               ? ""
               : std::string("playing is ") + (source->is_playing() ? "true" : "false");
}

std::string expect_audio_paused(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1 || (a[0].text != "true" && a[0].text != "false")) {
        return "usage: expect audio_paused true|false";
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    const bool paused = AudioSystem::of(*runner.engine()).paused();
    return paused == (a[0].text == "true")
               ? ""
               : std::string("audio_paused is ") + (paused ? "true" : "false");
}

}  // namespace

void add_audio_steps(ScenarioRunner& runner) {
    auto marks = std::make_shared<Marks>();

    // `mark NAME` takes an audio mark too, when there is a record to mark.
    runner.add_mark_hook([&runner, marks](const std::string& name) {
        if (Engine* engine = runner.engine()) {
            if (NullAudioBackend* null = AudioSystem::of(*engine).null_backend()) {
                (*marks)[name] = {null->serial(), null->total()};
                return;
            }
        }
        marks->erase(name);
    });
    runner.add_step("audio_mark",
                    [&runner, marks](const Args& a) { return audio_mark_step(runner, *marks, a); });
    runner.add_check("played",
                     [&runner, marks](const Args& a) { return expect_played(runner, *marks, a); });
    runner.add_check("playing", [&runner](const Args& a) { return expect_playing(runner, a); });
    runner.add_check("audio_paused",
                     [&runner](const Args& a) { return expect_audio_paused(runner, a); });
}

}  // namespace viza
