// Start-up of the headless game, from its engine to the first frame of the main menu, as viza
// --headless runs it: BM_StartToFirstMenuFrame times the whole and reports its parts (the engine
// with its services, the main menu's file read and parsed, its objects built and placed, the
// first frame) in microseconds; the engine's shutdown is not timed. BM_ProcessStartToFirstMenuFrame
// runs the real executable, so it adds what no in-process figure shows: starting the process,
// loading and linking its libraries, and everything done the first time in a fresh process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/run/game_setup.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"

extern char** environ;

namespace viza {
namespace {

using Clock = std::chrono::steady_clock;

double us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_StartToFirstMenuFrame(benchmark::State& state) {
    double engine_us = 0, load_us = 0, frame_us = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Options options;
        EngineConfig config = game_config(options);
        config.profile_dir.clear();  // a fresh temporary profile
        auto engine = make_game_engine(std::move(config), options);
        const auto t1 = Clock::now();
        if (!SceneManager::of(*engine).load_now("MainMenuScene")) {
            state.SkipWithError("the main menu did not load");
            break;
        }
        const auto t2 = Clock::now();
        engine->frame();
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        engine_us += us(t1 - t0);
        load_us += us(t2 - t1);
        frame_us += us(t3 - t2);
        engine->log().set_enabled(false);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_us"] = engine_us / n;
    state.counters["menu_load_us"] = load_us / n;
    state.counters["first_frame_us"] = frame_us / n;
}
BENCHMARK(BM_StartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Parsing the main menu's file alone (a part of menu_load_us above).
void BM_MenuSceneParse(benchmark::State& state) {
    Options options;
    EngineConfig config = game_config(options);
    const std::filesystem::path file = config.assets_dir / "scenes" / "MainMenuScene.json";
    auto engine = make_game_engine(std::move(config), options);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        SceneDesc desc = parse_scene(text, file.string(), TypeRegistry::global());
        benchmark::DoNotOptimize(desc);
    }
}
BENCHMARK(BM_MenuSceneParse)->Unit(benchmark::kMicrosecond);

// Spawns `viza --headless --frames 1` and times it to the first byte of its summary line, which
// it prints right after that frame (the figure: process start to the first frame of the main
// menu), and to its exit (counter to_exit_ms). The spawn itself is measured with /bin/true
// (counter spawn_true_ms): what any program costs to start here.
void BM_ProcessStartToFirstMenuFrame(benchmark::State& state) {
    const std::string viza = VIZA_EXECUTABLE;
    const std::string profile =
        (std::filesystem::temp_directory_path() / "viza_startup_bench_profile").string();
    std::vector<std::string> args = {viza, "--headless", "--frames", "1", "--profile", profile};
    auto spawn = [&](std::vector<std::string>& a, int out, pid_t& pid) {
        std::vector<char*> argv;
        for (std::string& s : a) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_adddup2(&io, out, 1);
        posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid, a[0].c_str(), &io, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&io);
        return rc == 0;
    };
    double exit_ms = 0, true_ms = 0;
    std::vector<std::string> true_args = {"/bin/true"};
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        pid_t pid = 0;
        const auto t0 = Clock::now();
        if (!spawn(args, fds[1], pid)) {
            state.SkipWithError("cannot start viza");
            break;
        }
        ::close(fds[1]);
        char c = 0;
        const bool said = ::read(fds[0], &c, 1) == 1;
        const auto t1 = Clock::now();
        char rest[256];
        while (::read(fds[0], rest, sizeof rest) > 0) {
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto t2 = Clock::now();
        ::close(fds[0]);
        if (!said || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("viza failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        exit_ms += std::chrono::duration<double, std::milli>(t2 - t0).count();
        const int null_fd = ::open("/dev/null", O_WRONLY);
        const auto t3 = Clock::now();
        if (spawn(true_args, null_fd, pid)) {
            ::waitpid(pid, &status, 0);
        }
        true_ms += std::chrono::duration<double, std::milli>(Clock::now() - t3).count();
        ::close(null_fd);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["to_exit_ms"] = exit_ms / n;
    state.counters["spawn_true_ms"] = true_ms / n;
    std::error_code ec;
    std::filesystem::remove_all(profile, ec);
}
BENCHMARK(BM_ProcessStartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace viza
