// Cost of a frame that changed a preference: one save_if_dirty() of a 10-key store. The save
// fsyncs the file and its folder, so the figure is mostly the storage's flush latency; the
// encode-only benchmark shows the share that is ours. The folder is made under $TMPDIR (or
// /tmp): point TMPDIR at the storage you want to measure.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_codec.h"

namespace {

namespace fs = std::filesystem;

constexpr int key_count = 10;

std::string key(int i) {
    return "key " + std::to_string(i);
}

// Five ints and five strings of 64 bytes: about the size of the game's own settings.
void fill(viza::Preferences& prefs) {
    for (int i = 0; i < key_count; ++i) {
        if (i % 2 == 0) {
            prefs.set_int(key(i), i * 1000);
        } else {
            prefs.set_string(key(i), std::string(64, static_cast<char>('a' + i)));
        }
    }
}

// A filled, saved store in a fresh temp folder, removed afterwards.
struct BenchStore {
    explicit BenchStore(benchmark::State& state) {
        std::string tmpl = (fs::temp_directory_path() / "viza_prefs_bench_XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            state.SkipWithError("cannot make a temp folder");
            return;
        }
        folder = tmpl;
        prefs.emplace(folder, log);
        fill(*prefs);
        prefs->save_if_dirty();
    }
    ~BenchStore() {
        prefs.reset();
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }
    viza::Log log;
    fs::path folder;
    std::optional<viza::Preferences> prefs;
};

void BM_FrameEndSave(benchmark::State& state) {
    BenchStore store(state);
    if (!store.prefs) {
        return;
    }
    {
        viza::Preferences& prefs = *store.prefs;
        int coins = 0;
        for (auto _ : state) {
            prefs.set_int(key(0), ++coins);
            if (!prefs.save_if_dirty()) {
                state.SkipWithError("save failed");
                break;
            }
        }
    }
}
BENCHMARK(BM_FrameEndSave)->Unit(benchmark::kMicrosecond);

// The common frame: nothing changed, nothing written.
void BM_CleanFrameEnd(benchmark::State& state) {
    BenchStore store(state);
    if (!store.prefs) {
        return;
    }
    {
        viza::Preferences& prefs = *store.prefs;
        for (auto _ : state) {
            benchmark::DoNotOptimize(prefs.save_if_dirty());
        }
    }
}
BENCHMARK(BM_CleanFrameEnd);

void BM_EncodeOnly(benchmark::State& state) {
    viza::PrefEntries entries;
    for (int i = 0; i < key_count; ++i) {
        if (i % 2 == 0) {
            entries.emplace(key(i), std::int32_t{i * 1000});
        } else {
            entries.emplace(key(i), std::string(64, static_cast<char>('a' + i)));
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(viza::encode_prefs(entries));
    }
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
