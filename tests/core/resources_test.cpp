/*
 * Reads text through a Resources opened on a temporary folder, then checks the path rule by itself
 * on a table. The fixture lays out its files before it opens the folder, and the tests tell a
 * refused path from a missing file by the log line.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/resources/asset_path.h"
#include "engine/resources/resources.h"
#include "tests/core/recorder.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

namespace fs = std::filesystem;

class ResourcePaths : public ::testing::Test {
protected:
    ResourcePaths() {
        write_text(dir / "resources" / u8"隐私政策清单文本" / u8"权限清单.txt", text);
        write_text(dir / "secret.txt", "outside");
        // The link lies inside the folder but its target does not, so nothing in the path "link"
        // itself shows why it must be refused.
        fs::create_symlink(dir / "secret.txt", dir / "resources" / "link.txt");
        resources.emplace(dir / "resources", log);
    }
    const std::string text = "第一行\n权限：相机、存储\n";
    // Order matters here: dir is taken from folder, and log must outlive capture and resources.
    TempFolder folder{"res"};
    const fs::path dir = folder.path();
    Log log;
    LogCapture capture{log};
    std::optional<Resources> resources;
};

TEST_F(ResourcePaths, ChinesePathIsReadIntact) {
    auto got = resources->load_text("隐私政策清单文本/权限清单");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, text);
    EXPECT_EQ(capture.errors(), 0);
}

TEST_F(ResourcePaths, PathsLeavingTheFolderAreRefused) {
    for (const char* path :
         {"../secret", "/etc/passwd", "隐私政策清单文本\\权限清单", "./隐私政策清单文本/权限清单",
          "隐私政策清单文本/../../secret", "a//b", "", "link", "C:/x"}) {
        SCOPED_TRACE(path);
        // Without this, the line of an earlier refusal would satisfy the check.
        capture.clear();
        EXPECT_FALSE(resources->load_text(path).has_value());
        EXPECT_TRUE(capture.contains_part("is refused")) << path;
    }
    capture.clear();
    EXPECT_FALSE(resources->load_text("隐私政策清单文本/missing").has_value());
    EXPECT_TRUE(capture.contains_part("not found"));
}

}  // namespace
}  // namespace viza::test

namespace viza {
namespace {

TEST(AssetPath, OnlyPathsThatStayInsideTheFolder) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Dots are fine within a name, as in "c..d"; a whole segment of "." or ".." is not.
    const Case cases[] = {
        {"animators/player.json", true},
        {"sounds/step.wav", true},
        {"隐私政策清单文本/权限清单", true},
        {"a.b/c..d", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"a\\b", false},
        {"c:/x", false},
        {".", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_safe_asset_path(c.path), c.safe) << c.path;
    }
    // The explicit length keeps the NUL in the view; a plain C string would end at "a".
    EXPECT_FALSE(is_safe_asset_path(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace viza
