// Scene files come from disk: any bytes must either load or fail with a SceneError, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/scene_loading.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_file.h"
#include "engine/standard/standard_engine.h"
#include "game/game_types.h"

// Parses the input as a scene, builds it in an engine created on the first call and kept for later
// inputs, then discards each root so that built objects do not carry over into the next run. A
// SceneError ends an input normally, while an exception of another type leaves the function and
// stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static viza::Engine* engine = [] {
        viza::register_game_types(viza::TypeRegistry::global());
        return new viza::StandardEngine();
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        viza::SceneDesc desc = viza::parse_scene(text, "fuzz.json", viza::TypeRegistry::global());
        auto roots = viza::build_scene(*engine, desc);
        for (viza::GameObject* r : roots) {
            viza::SceneLoading(*engine).discard_detached(*r);
        }
    } catch (const viza::SceneError&) {
    }
    return 0;
}
