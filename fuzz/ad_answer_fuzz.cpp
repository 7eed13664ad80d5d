// The ad host's answers come from Java code we do not control: any object name, operation and
// text, in any number. The input is a list of answers, each "object\0operation\0text\0"; they are
// queued as the JNI callback queues them and delivered by a frame of the real main menu (the ad
// bridge, its dialogs and the progress store are live), which must log refusals and carry on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/run/game_setup.h"
#include "app/run/options.h"
#include "engine/core/engine.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<viza::Engine> engine = [] {
        viza::Options options;
        options.headless = true;
        options.profile = std::filesystem::temp_directory_path() / "viza_ad_answer_fuzz";
        auto e = viza::start_game(options);
        e->log().set_enabled(false);
        e->run_frames(5);
        return e;
    }();
    auto* bridge = engine->service<viza::AndroidBridge>();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto next = [&rest] {
        const auto cut = rest.find('\0');
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        return part;
    };
    while (!rest.empty()) {
        const std::string_view object = next();
        const std::string_view operation = next();
        const std::string_view text = next();
        bridge->answers().push(object, operation, text);
    }
    // Answers arrive at the next frame start; a reward's time scale and dialogs run on after it.
    engine->run_frames(2);
    engine->time().set_time_scale(1);
    return 0;
}
