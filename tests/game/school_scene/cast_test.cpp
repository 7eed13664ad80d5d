#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object_path.h"
#include "engine/core/type_registry.h"
#include "engine/model/model.h"
#include "engine/render/bone_attachment.h"
#include "engine/render/model_renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "game/game_types.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

EngineConfig config() {
    return real_game_config();
}

// Every model the scenes name loads, has a clip for every state its controller draws with, and
// has every bone something is attached to; nothing says an error while all of it is posed.
class Cast : public ::testing::TestWithParam<const char*> {};

TEST_P(Cast, EveryModelLoadsWithTheClipsAndBonesTheSceneAsksFor) {
    StandardEngine engine(config());
    LogCapture log(engine.log());
    ASSERT_TRUE(SceneManager::of(engine).load_now(GetParam()));
    engine.frame();
    int models = 0, attachments = 0;
    std::set<std::string> people;
    engine.for_each_object([&](GameObject& go) {
        const std::string where = object_path(go);
        if (auto* r = go.get_component<ModelRenderer>()) {
            ++models;
            const Model* m = r->loaded();
            ASSERT_TRUE(m) << where << ": " << r->model;
            const auto* animator = go.get_component<Animator>();
            if (animator && animator->controller()) {
                people.insert(r->model);
                for (const auto& state : animator->controller()->layers[0].states) {
                    std::vector<std::string> clips;
                    if (!state.clip.empty()) {
                        clips.push_back(state.clip);
                    }
                    for (const auto& p : state.blend.points) {
                        clips.push_back(p.clip);
                    }
                    EXPECT_FALSE(clips.empty()) << where << " state " << state.name;
                    for (const std::string& c : clips) {
                        EXPECT_GE(m->find_clip(c), 0)
                            << where << ": " << r->model << " lacks " << c;
                    }
                }
            }
            EXPECT_FALSE(r->node_matrices().empty());
        }
        if (auto* a = go.get_component<BoneAttachment>()) {
            ++attachments;
            EXPECT_TRUE(a->world_matrix()) << where << " on " << a->bone;
        }
    });
    EXPECT_GT(models, 0);
    EXPECT_GT(attachments, 0);
    // The scenes' own diagnostics (a school without the menu's progress store) are not the
    // cast's: only lines about models and attachments count.
    for (const LogLine& line : log.lines()) {
        const bool cast = line.text.find("model") != std::string::npos ||
                          line.text.find("BoneAttachment") != std::string::npos;
        EXPECT_FALSE(line.level == LogLevel::error && cast) << line.text;
    }
    if (GetParam() == std::string("MainScene")) {
        // Viza in each uniform, the three clubs, the teacher and the four named characters.
        EXPECT_EQ(people.size(), 4u + 3u + 1u + 4u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Cast, ::testing::Values("MainScene", "MainMenuScene"));

}  // namespace
}  // namespace viza::test
