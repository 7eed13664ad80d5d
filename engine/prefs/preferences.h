#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/service.h"
#include "engine/prefs/prefs_codec.h"

namespace viza {

class Engine;

// The game's preference store: 32-bit ints and byte strings under byte-string keys, kept in one
// file, `folder`/prefs.bin (format in prefs_codec.h). Keys and values may hold any bytes.
//
// Changes live in memory until save_if_dirty(), which the frame loop calls at the end of every
// frame. A save replaces the file atomically (temporary file in the same folder, fsync, rename,
// fsync of the folder): a crash, or a power cut on storage that honours fsync, at any moment
// leaves either the previous complete file or the new one, never a mix.
//
// A file that cannot be read (bad magic, unsupported version, bad checksum, cut short,
// unreadable) is renamed to prefs.bin.corrupt-<n> in the same folder (n = the first unused
// number from 1), kept for inspection, reported as an error line naming both paths, and the
// store starts empty. If even that rename fails, the file is left where it is and no save
// replaces it until a later save manages to move it aside first.
//
// Errors never throw: they are error lines in `log`, which must outlive the store. One store per
// folder at a time; two stores on the same folder overwrite each other's saves. Single-threaded.
// The store does not write on its own: whoever owns it calls save_at_shutdown() before it goes,
// or the changes not yet saved are lost.
//
// As the engine's service (Preferences::of) it saves at the end of every frame, after the scene
// change of that frame, and with save_at_shutdown when the engine stops, after every scene has
// closed. The one exception is the engine's first frame: what it changes (the main menu's coins
// for the start) is written at the end of the second, so that the first picture does not wait
// for two fsyncs. A crash before then loses those changes and nothing else (the file is the one
// from before the start); a run of a single frame still saves them when it stops.
class Preferences : public Service {
public:
    // Creates `folder` (and its parents) when missing, removes a temporary file left by a save
    // that was cut short, and reads the file. A folder that cannot be created, that is a file,
    // or that may not be read is an error line and access() == none: the store then starts
    // empty and its saves fail. One that can be read but not written is an error line warning
    // that progress will not be kept, and access() == read_only.
    Preferences(std::filesystem::path folder, Log& log);
    Preferences(const Preferences&) = delete;
    // The engine's store; std::logic_error when the engine was built without one.
    static Preferences& of(Engine& engine);
    void frame_end() override {
        if (frames_ended_++ > 0) {
            save_if_dirty();
        }
    }
    void engine_stopped() override { save_at_shutdown(); }
    Preferences& operator=(const Preferences&) = delete;

    // What the profile folder allows, found when the store opened it.
    enum class Access { full, read_only, none };
    Access access() const { return access_; }
    // Why access() is not full: one sentence naming the folder ("" when it is).
    const std::string& access_problem() const { return access_problem_; }
    // The same judgement of a folder before any store opens it (creating it when missing, as
    // the store would); `problem` as access_problem().
    static Access probe_folder(const std::filesystem::path& folder, std::string& problem);

    // $XDG_DATA_HOME/viza when that variable holds an absolute path, else $HOME/.local/share/viza
    // (the home folder from the user database when HOME is unset; a relative .local/share/viza
    // when even that is unknown). Android passes its app files folder to the constructor instead.
    static std::filesystem::path default_folder();

    // The fallback is returned when the key is absent or holds the other type.
    int get_int(std::string_view key, int fallback = 0) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;

    // Replace whatever the key held, of either type. Setting the value a key already holds
    // changes nothing and leaves the store clean. A key or string longer than prefs_max_bytes
    // is refused with an error line.
    void set_int(std::string_view key, int value);
    void set_string(std::string_view key, std::string_view value);

    bool has_key(std::string_view key) const;
    // Deleting an absent key, or everything from an empty store, changes nothing.
    void delete_key(std::string_view key);
    void delete_all();

    // True while the store holds changes that are not in the file.
    bool is_dirty() const { return dirty_; }

    // Writes the file when the store changed since the last good write and no retry pause is
    // running; does nothing otherwise. A failed write is one error line naming the step that
    // failed (create, write, flush to disk, close, rename, folder sync) and the reason; the
    // previous file is left intact and the store stays dirty. The next call (the next frame end)
    // tries again, and from then on the pause between tries doubles from retry_first_pause up
    // to retry_max_pause, whether or not more changes come, so a full disk is not hammered
    // while a fault that clears loses nothing. A success after failures is an info line.
    // Returns false only when this call tried to write and failed. A write costs two fsyncs
    // (file and folder), about half a millisecond on a desktop SSD (bench/prefs_bench.cpp);
    // a call with nothing to write costs nothing.
    bool save_if_dirty();

    // The last save of a run: like save_if_dirty but never waits for a pause. When it still
    // cannot save, it says so on stderr as well as in the log (which may be switched off by
    // then), naming the file and the reason, since those changes are now lost.
    bool save_at_shutdown();

    static constexpr double retry_first_pause = 0.25;  // seconds
    static constexpr double retry_max_pause = 30.0;

    // Seconds on a steady clock, for the retry pauses; the default reads the system's monotonic
    // clock. Tests step their own.
    void set_clock(std::function<double()> now) { now_ = std::move(now); }

    // How many saves in a row have failed (0 after a good one).
    int failed_saves() const { return failures_; }

    // `folder`/prefs.bin.
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    // Renames the file to the first free prefs.bin.corrupt-<n> (set in `aside`); 0 or errno.
    int move_aside(std::filesystem::path& aside);
    bool write_file(const std::string& bytes);
    bool attempt_save();
    bool check_size(std::string_view what, std::size_t size);
    void changed();

    Log& log_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::filesystem::path temp_;
    PrefEntries entries_;
    bool dirty_ = false;
    bool unreadable_kept_ = false;  // an unreadable file could not be moved aside yet
    Access access_ = Access::full;
    std::string access_problem_;
    int failures_ = 0;        // failed saves in a row
    long frames_ended_ = 0;   // frames the engine has ended since the store became its service
    double retry_at_ = 0;     // no try before this time (after a failure)
    std::string last_error_;  // why the last try failed
    std::function<double()> now_;
};

}  // namespace viza
