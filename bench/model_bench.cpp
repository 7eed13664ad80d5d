// Loading the cast: every model the school and the main menu name, read from disk and turned into
// plain data (load_glb), with every texture decoded to RGBA8 as the window's renderer does on
// first sight (headless runs load none of it). One iteration loads them all from scratch.
// BM_PoseCharacter is one character's pose for a frame: two clips sampled, blended, and turned
// into world and skinning matrices.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/model/gltf_loader.h"
#include "engine/model/pose.h"

namespace viza {
namespace {

const std::filesystem::path assets = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The model files the scenes name, each once.
std::set<std::string> scene_models() {
    std::set<std::string> out;
    const std::regex model("\"(models/[^\"]+\\.glb)\"");
    for (const char* scene : {"scenes/MainScene.json", "scenes/MainMenuScene.json"}) {
        const std::string text = read(assets / scene);
        for (std::sregex_iterator it(text.begin(), text.end(), model), end; it != end; ++it) {
            out.insert((*it)[1]);
        }
    }
    return out;
}

void BM_LoadSceneModelsAndTextures(benchmark::State& state) {
    const std::set<std::string> files = scene_models();
    std::size_t bytes = 0, triangles = 0, textures = 0;
    for (auto _ : state) {
        bytes = triangles = textures = 0;
        std::vector<std::uint8_t> rgba;
        for (const std::string& f : files) {
            const std::string data = read(assets / f);
            bytes += data.size();
            std::string error;
            const auto m = load_glb(
                {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, f, error);
            if (!m) {
                state.SkipWithError(error.c_str());
                return;
            }
            triangles += m->triangle_count;
            for (const ModelImage& image : m->images) {
                int w = 0, h = 0;
                textures += decode_model_image(image, w, h, rgba, error) ? 1 : 0;
            }
            benchmark::DoNotOptimize(m.get());
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["textures"] = static_cast<double>(textures);
}
BENCHMARK(BM_LoadSceneModelsAndTextures)->Unit(benchmark::kMillisecond);

void BM_PoseCharacter(benchmark::State& state) {
    const std::string data = read(assets / "models/viza_default.glb");
    std::string error;
    const auto m =
        load_glb({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, "viza", error);
    if (!m) {
        state.SkipWithError(error.c_str());
        return;
    }
    Pose rest, pose, other;
    rest_pose(*m, rest);
    std::vector<glm::mat4> world, skin;
    const ModelClip& walk = m->clips[static_cast<std::size_t>(m->find_clip("Walk"))];
    const ModelClip& run = m->clips[static_cast<std::size_t>(m->find_clip("Run"))];
    float t = 0;
    for (auto _ : state) {
        t = t > 0.6f ? 0 : t + 1 / 60.0f;
        pose = rest;
        sample_clip(walk, t, pose);
        other = rest;
        sample_clip(run, t, other);
        blend_pose(pose, other, 0.4f);
        world_matrices(*m, pose, world);
        skinning_matrices(m->skins[0], world, skin);
        benchmark::DoNotOptimize(skin.data());
    }
}
BENCHMARK(BM_PoseCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza
