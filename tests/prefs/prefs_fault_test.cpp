// Saves while the disk misbehaves: creating, writing, flushing, closing and renaming the file
// fail (or write only part) at random moments of a running game, through the fault shim.
//
// After every frame the file on disk must be complete and hold either what it held before the
// frame or what the store holds now (a folder sync that fails comes after the rename); every
// failure is one error line naming the step that failed; the game keeps running; and once the
// faults stop, the last change is on disk without any further change.
//
// VIZA_PREFS_FAULTS=N sets how many faults are injected (CI: 2,000; README has the longer form).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_codec.h"
#include "engine/standard/standard_engine.h"
#include "tests/prefs/fault_shim.h"
#include "tests/prefs/temp_folder.h"

namespace viza {
namespace {

namespace fs = std::filesystem;
using test::faults::Fault;

int fault_count() {
    const char* v = std::getenv("VIZA_PREFS_FAULTS");
    char* end = nullptr;
    const long n = v && *v ? std::strtol(v, &end, 10) : 0;
    return v && *v && *end == '\0' && n > 0 && n <= 10'000'000 ? static_cast<int>(n) : 1000;
}

// The step an error line must name for each fault that makes a save fail.
const char* step_named(Fault f) {
    switch (f) {
        case Fault::open_file:
            return ": create ";
        case Fault::write_error:
        case Fault::disk_full:
            return ": write ";
        case Fault::fsync_file:
            return ": flush to disk (fsync) ";
        case Fault::close_file:
            return ": close ";
        case Fault::rename_file:
            return ": rename to ";
        case Fault::open_folder:
        case Fault::fsync_folder:
            return "cannot sync folder ";
        case Fault::short_write:
        case Fault::none:
            break;
    }
    return nullptr;
}

// The coin count in the file, -1 when there is no file, -2 when it does not decode.
int coins_on_disk(const fs::path& file) {
    if (!fs::exists(file)) {
        return -1;
    }
    std::string error;
    const auto entries = decode_prefs(test::read_bytes(file), error);
    if (!entries) {
        return -2;
    }
    const auto it = entries->find("SavedCoins");
    const auto* v = it == entries->end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return v ? *v : -3;
}

TEST(PreferencesFaults, SavesSurviveFailingWritesFlushesAndRenames) {
    const int wanted = fault_count();
    test::TempFolder folder;
    const fs::path file = folder.path() / "prefs.bin";
    EngineConfig config;
    config.profile_dir = folder.path();
    auto engine = std::make_unique<StandardEngine>(std::move(config));
    Preferences& prefs = Preferences::of(*engine);
    auto capture_owner = std::make_unique<LogCapture>(engine->log());
    const LogCapture& capture = *capture_owner;
    // Every frame end may try: the retry pauses are tested on their own.
    double now = 0;
    prefs.set_clock([&] { return now; });
    test::faults::watch(folder.path());

    std::mt19937 rng(20261224u);
    std::uniform_int_distribution<int> kind(1, test::faults::fault_kinds);
    std::uniform_int_distribution<int> skip(0, 1);
    std::uniform_int_distribution<int> coins(0, 1'000'000);
    prefs.set_int("SavedCoins", 0);
    engine->frame();
    engine->frame();  // the first frame's change goes out at the end of the second
    ASSERT_EQ(coins_on_disk(file), 0);

    int saved = 0;  // what the file held after the last frame
    int lost = 0;
    int faulty_frames = 0;
    int failed_saves = 0;
    int unnamed = 0;
    std::string first_problem;
    const auto problem = [&](const std::string& what) {
        ++lost;
        if (first_problem.empty()) {
            first_problem = what;
        }
    };
    for (int frame = 0; test::faults::injected() < wanted && frame < wanted * 4; ++frame) {
        now += Preferences::retry_max_pause;
        // Most frames change something; some only carry a failed save over.
        const bool change = frame % 4 != 3 || !prefs.is_dirty();
        const int value = coins(rng);
        if (change) {
            prefs.set_int("SavedCoins", value);
            // A wide value so that a save takes more than one piece of a partial write.
            prefs.set_string("Wardrobe", std::string(static_cast<std::size_t>(value % 5000), 'w'));
        }
        const int expected = prefs.get_int("SavedCoins");
        const Fault f = static_cast<Fault>(kind(rng));
        test::faults::arm(f, skip(rng));
        const std::size_t lines_before = capture.lines().size();
        engine->frame();
        const bool fired = test::faults::fired();
        test::faults::disarm();
        faulty_frames += fired ? 1 : 0;

        const int on_disk = coins_on_disk(file);
        if (on_disk != saved && on_disk != expected) {
            problem("frame " + std::to_string(frame) + " (" + test::faults::name(f) +
                    "): the file holds " + std::to_string(on_disk) + ", expected " +
                    std::to_string(saved) + " or " + std::to_string(expected));
        }
        saved = on_disk;
        if (!prefs.is_dirty()) {
            if (on_disk != expected) {
                problem("frame " + std::to_string(frame) + ": a save was reported but the file " +
                        "holds " + std::to_string(on_disk));
            }
        } else {
            ++failed_saves;
            const char* step = fired ? step_named(f) : nullptr;
            bool named = false;
            int errors = 0;
            for (std::size_t i = lines_before; i < capture.lines().size(); ++i) {
                const LogLine& line = capture.lines()[i];
                errors += line.level == LogLevel::error ? 1 : 0;
                named = named || (step && line.text.find(step) != std::string::npos &&
                                  line.text.find(file.string()) != std::string::npos);
            }
            if (errors != 1 || (step && !named)) {
                ++unnamed;
                if (first_problem.empty()) {
                    first_problem = "frame " + std::to_string(frame) + " (" +
                                    test::faults::name(f) + "): " + std::to_string(errors) +
                                    " error lines, step named: " + (named ? "yes" : "no");
                }
            }
        }
        if (fs::exists(folder.path() / "prefs.bin.tmp")) {
            problem("frame " + std::to_string(frame) + ": a temporary file was left behind");
        }
    }
    // The faults stop: the next frame end saves what the last change left unsaved.
    const int last = prefs.get_int("SavedCoins");
    const bool dirty_at_end = prefs.is_dirty();
    now += Preferences::retry_max_pause;
    engine->frame();
    EXPECT_FALSE(prefs.is_dirty());
    EXPECT_EQ(coins_on_disk(file), last);
    capture_owner.reset();
    engine.reset();
    EXPECT_EQ(coins_on_disk(file), last);
    Log quiet;
    EXPECT_EQ(Preferences(folder.path(), quiet).get_int("SavedCoins"), last);

    const int injected = test::faults::injected();
    std::printf(
        "%d faults injected over %d frames (%d saves failed, %s at the end), %d lost or "
        "wrong saves, %d failures not named\n",
        injected, faulty_frames, failed_saves, dirty_at_end ? "unsaved" : "saved", lost, unnamed);
    EXPECT_GE(injected, wanted);
    EXPECT_GT(failed_saves, injected / 2) << "most faults must make a save fail";
    EXPECT_EQ(lost, 0) << first_problem;
    EXPECT_EQ(unnamed, 0) << first_problem;
    test::faults::watch({});
}

// The last change of a run fails to save and nothing changes after it: shutting the game down
// must still land it.
TEST(PreferencesFaults, AChangeThatFailedToSaveIsSavedAtShutdown) {
    test::TempFolder folder;
    const fs::path file = folder.path() / "prefs.bin";
    {
        EngineConfig config;
        config.profile_dir = folder.path();
        StandardEngine engine(std::move(config));
        Preferences::of(engine).set_int("SavedCoins", 200);
        engine.run_frames(2);  // the first frame's change goes out at the end of the second
        test::faults::watch(folder.path());
        test::faults::arm(Fault::rename_file);
        Preferences::of(engine).set_int("SavedCoins", 210);
        engine.frame();
        ASSERT_TRUE(test::faults::fired());
        EXPECT_EQ(coins_on_disk(file), 200);
        test::faults::watch({});
    }
    EXPECT_EQ(coins_on_disk(file), 210);
}

// The shim itself: each kind of fault reaches the call it is meant for, and only in the watched
// folder, so the test above cannot pass by faulting nothing.
TEST(PreferencesFaults, EveryKindOfFaultReachesTheStore) {
    for (int k = 1; k <= test::faults::fault_kinds; ++k) {
        const Fault f = static_cast<Fault>(k);
        SCOPED_TRACE(test::faults::name(f));
        test::TempFolder folder;
        Log log;
        LogCapture capture(log);
        Preferences prefs(folder.path(), log);
        test::faults::watch(folder.path());
        test::faults::arm(f);
        prefs.set_int("SavedCoins", 5);
        const bool ok = prefs.save_if_dirty();
        EXPECT_TRUE(test::faults::fired());
        EXPECT_EQ(test::faults::injected(), 1);
        if (const char* step = step_named(f)) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(capture.errors(), 1);
            EXPECT_NE(capture.lines().back().text.find(step), std::string::npos)
                << capture.lines().back().text;
        } else {
            EXPECT_TRUE(ok) << "a short write is carried on";
            EXPECT_EQ(coins_on_disk(folder.path() / "prefs.bin"), 5);
        }
        test::faults::watch({});
    }
}

}  // namespace
}  // namespace viza
