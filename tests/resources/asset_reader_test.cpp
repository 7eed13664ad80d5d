// Every reader of game data goes through the one asset reader: folders, devices, named pipes,
// oversized files and links out of the assets folder are refused with one error line naming
// the file, and nothing blocks or reads without end.
#include "engine/resources/asset_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A bad file put where a reader expects one: `make` builds it at the given path.
struct Bad {
    // Shown in the trace, and also compared in the test to pick out the "missing" and "link out"
    // cases, so a rename changes what is checked.
    const char* name;
    // `outside` is a path beyond the assets folder; only the link that leaves the folder uses it.
    std::function<void(const fs::path& at, const fs::path& outside)> make;
    const char* reason;  // part of the error line
};

std::vector<Bad> bad_files(AssetKind kind) {
    // The limit depends on the kind, so the list is built per kind. The lambda below copies this
    // value because it runs after the function has returned.
    const std::uintmax_t too_big = asset_size_limit(kind) + 1;
    return {
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at); },
         "is a folder, not a file"},
        {"named pipe",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a named pipe, not a file"},
        {"link to a device",
         [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
         "/dev/zero"},
        {"too large",
         [too_big](const fs::path& at, const fs::path&) {
             // resize_file needs an existing file. The temporary stream closes at the end of this
             // statement, before the size changes.
             std::ofstream(at, std::ios::binary).put('x');
             fs::resize_file(at, too_big);  // sparse: costs no disk
         },
         "more than the"},
        {"link out of the assets folder",
         [](const fs::path& at, const fs::path& outside) {
             // The target exists and is readable, so the refusal must come from where it lies and
             // not from a dangling link.
             std::ofstream(outside, std::ios::binary) << "{}";
             fs::create_symlink(outside, at);
         },
         "outside"},
        {"missing", [](const fs::path&, const fs::path&) {}, "does not exist"},
    };
}

// Gives each test an engine over its own temporary assets folder, with the engine's log captured
// so that error lines can be counted.
class AssetReaders : public ::testing::Test {
protected:
    AssetReaders() {
        // Creates the assets folder as well as the one inside it, before the engine is given the
        // path.
        fs::create_directories(assets() / "resources");
        EngineConfig config;
        config.assets_dir = assets();
        // The engine is optional because its config is only ready here, in the constructor body.
        // The capture needs the engine's log, so it comes second.
        engine_.emplace(std::move(config));
        capture_.emplace(engine_->log());
    }
    // Lets go of the capture while the engine whose log it was given is still alive.
    ~AssetReaders() override { capture_.reset(); }
    fs::path assets() const { return folder_.path() / "assets"; }
    // Exactly one error line, naming the file and the reason.
    void expect_one_error(const std::string& file, const char* reason) {
        // A failed ASSERT leaves only this helper, so the clear below is skipped. The test's loop
        // therefore clears the capture itself before each read.
        ASSERT_EQ(capture_->errors(), 1);
        // The error must also be the last line logged, as only that line is compared.
        const std::string& line = capture_->lines().back().text;
        EXPECT_THAT(line, HasSubstr(file));
        EXPECT_THAT(line, HasSubstr(reason));
        capture_->clear();
    }

    // Declared first and so destroyed last: the folder outlives the engine that reads from it.
    TempFolder folder_{"assets"};
    std::optional<StandardEngine> engine_;
    std::optional<LogCapture> capture_;
};

// Runs every reader against every kind of bad file and expects the same outcome: a refusal and one
// error line.
TEST_F(AssetReaders, ControllersSoundsTextsAndScenesRefuseWhatIsNotAPlainFileInside) {
    struct Reader {
        const char* name;
        AssetKind kind;
        std::string path;  // below the assets folder
        // Makes the read and checks the refusal in that reader's own form: false for controllers
        // and scenes, no value for text, and for sounds a clip that exists but is empty.
        std::function<void(Engine&, const std::string& path)> read;
    };
    const std::vector<Reader> readers = {
        {"controller", AssetKind::controller, "animators/bad.json",
         [](Engine& e, const std::string& p) {
             GameObject& go = e.create_object("Animated");
             EXPECT_FALSE(go.add_component<Animator>().set_controller(p));
             e.destroy(&go);
             e.frame();
         }},
        {"sound", AssetKind::sound, "sounds/bad.wav",
         [](Engine& e, const std::string& p) { EXPECT_TRUE(AudioSystem::of(e).clip(p)->empty()); }},
        {"text", AssetKind::text, "resources/bad.txt",
         [](Engine& e, const std::string& p) {
             // Text is asked for by bare name, without folder or extension: "resources/bad-13.txt"
             // is loaded as "bad-13".
             const std::string name = fs::path(p).stem().string();
             EXPECT_FALSE(Resources::of(e).load_text(name).has_value());
         }},
        {"scene", AssetKind::scene, "scenes/bad.json",
         [this](Engine& e, const std::string& p) {
             // This call takes a path on disk, so the assets folder is put in front.
             EXPECT_FALSE(SceneManager::of(e).load_file_now(assets() / p));
         }},
    };
    int n = 0;
    for (const Reader& reader : readers) {
        for (const Bad& bad : bad_files(reader.kind)) {
            SCOPED_TRACE(std::string(reader.name) + ": " + bad.name);
            // A new name each time: readers remember what failed.
            fs::path rel = reader.path;
            // The counter runs on across readers: the first controller is "animators/bad-1.json"
            // and the first sound "sounds/bad-7.wav".
            rel.replace_filename(rel.stem().string() + "-" + std::to_string(++n) +
                                 rel.extension().string());
            const std::string path = rel.generic_string();
            const fs::path at = assets() / rel;
            fs::create_directories(at.parent_path());
            // "outside.txt" lies beside the assets folder, not below it.
            bad.make(at, folder_.path() / "outside.txt");
            if (reader.kind == AssetKind::scene && std::string(bad.name).starts_with("link out")) {
                // A scene file is named by the game, not by game data: only the other rules hold.
                fs::remove_all(at);
                continue;
            }
            // Lines left from before would upset the count of exactly one error.
            capture_->clear();
            reader.read(*engine_, path);
            // Text is looked up by name, so a missing one gives a different message from a missing
            // path.
            const bool missing_text =
                reader.kind == AssetKind::text && bad.name == std::string("missing");
            // The text error is matched on the bare name, since that is all the caller passed in.
            expect_one_error(reader.kind == AssetKind::text ? rel.stem().string() : path,
                             missing_text ? "not found" : bad.reason);
            // Removes a link itself and not its target, takes a folder with its contents, and does
            // nothing for the "missing" case.
            fs::remove_all(at);
        }
    }
}

TEST_F(AssetReaders, LinksInsideTheFolderAndPlainFilesAreRead) {
    // Uses the reader directly, without a subsystem in between, so results and error text are
    // checked at the source.
    const AssetReader reader(assets());
    std::ofstream(assets() / "resources" / "real.txt", std::ios::binary) << "inside";
    fs::create_directories(assets() / "texts");
    // A link is judged by where it ends: this one has an absolute target, but the target is inside
    // the assets folder.
    fs::create_symlink(assets() / "resources" / "real.txt", assets() / "texts" / "alias.txt");
    std::string error;
    EXPECT_EQ(reader.read("texts/alias.txt", AssetKind::text, error), "inside") << error;
    EXPECT_EQ(reader.read("resources/real.txt", AssetKind::text, error), "inside") << error;
    // An empty file is a valid result, distinct from a failure. It also lies outside the assets
    // folder, which read_file accepts because it is given no root.
    const auto empty = folder_.path() / "empty.json";
    std::ofstream(empty, std::ios::binary).flush();
    EXPECT_EQ(AssetReader::read_file(empty, AssetKind::scene, error), "") << error;
}

TEST_F(AssetReaders, ABackgroundSceneLoadRefusesAPipeWithoutBlocking) {
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would hang
    // here; that the test ends at all is part of the check.
    ASSERT_EQ(::mkfifo((folder_.path() / "pipe.json").c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(AssetReader::find_file(folder_.path() / "pipe.json", AssetKind::scene, error));
    EXPECT_THAT(error, HasSubstr("named pipe"));
    // A file swapped for a pipe after it was accepted is refused when a part is read.
    const fs::path file = folder_.path() / "swap.json";
    std::ofstream(file, std::ios::binary) << "{}";
    // Accepted while it is still a plain file; the swap happens between this step and the read.
    const auto found = AssetReader::find_file(file, AssetKind::scene, error);
    ASSERT_TRUE(found);
    // mkfifo fails when the path already exists, so the file has to go first.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::string out;
    // 0 and 2 fit the two bytes of the accepted file, so the range gives no other cause for
    // refusal.
    EXPECT_FALSE(AssetReader::read_part(*found, AssetKind::scene, 0, 2, out, error));
    EXPECT_THAT(error, HasSubstr("named pipe"));
}

}  // namespace
}  // namespace viza::test
