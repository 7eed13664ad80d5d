// Model files come from disk: any bytes load or give an error, never crash; a model that loads
// can be posed by any of its clips at any time and its images decoded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/model/gltf_loader.h"
#include "engine/model/pose.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto model = viza::load_glb(std::span(data, size), "fuzz.glb", error);
    if (!model) {
        return 0;
    }
    viza::Pose pose, other;
    std::vector<glm::mat4> world, skin;
    viza::rest_pose(*model, pose);
    for (const viza::ModelClip& clip : model->clips) {
        other = pose;
        for (float t : {-1.0f, 0.0f, clip.duration * 0.37f, clip.duration, clip.duration + 1}) {
            viza::sample_clip(clip, t, other);
        }
        viza::blend_pose(pose, other, 0.5f);
    }
    viza::world_matrices(*model, pose, world);
    for (const viza::ModelSkin& s : model->skins) {
        viza::skinning_matrices(s, world, skin);
    }
    std::vector<std::uint8_t> rgba;
    for (const viza::ModelImage& image : model->images) {
        int w = 0, h = 0;
        viza::decode_model_image(image, w, h, rgba, error);
    }
    return 0;
}
