#include "engine/prefs/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <variant>

#include "engine/prefs/prefs_codec.h"
#include "engine/standard/standard_engine.h"
#include "tests/prefs/temp_folder.h"

namespace viza {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;

// Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once. For example,
// index 37 gives 259 % 256 = 3.
std::string all_bytes_repeated(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>(i * 7 % 256);
    }
    return s;
}

// The error line that names `text`, if any.
std::optional<std::string> error_naming(const LogCapture& capture, const std::string& text) {
    // The earliest matching error wins, and its text is returned as a copy, so clearing the
    // capture later does not affect it.
    for (const LogLine& line : capture.lines()) {
        if (line.level == LogLevel::error && line.text.find(text) != std::string::npos) {
            return line.text;
        }
    }
    return std::nullopt;
}

// Gives each test its own folder, log and capture. Tests open their own stores, since many need
// two or more on the same folder.
class PreferencesTest : public ::testing::Test {
protected:
    fs::path file() const { return folder_.path() / "prefs.bin"; }

    TempFolder folder_;
    Log log_;
    // Built from log_, so it must stay declared after it; members are built in this order and
    // destroyed in reverse.
    LogCapture capture_{log_};
};

TEST_F(PreferencesTest, AwkwardKeysAndValuesRoundTripExactly) {
    using namespace std::string_literals;
    // The s suffix keeps embedded NULs: "nul\0inside"s is 10 bytes, while the bare literal would
    // stop at 3. The empty key and the one-byte NUL key are therefore different entries. Writing
    // std::int32_t out picks the integer side of the variant.
    const std::vector<std::pair<std::string, PrefValue>> table = {
        {"plain", "value"s},
        {"", ""s},
        {"quotes \"'` and \\backslash", "line one\nline two\r\n\ttab"s},
        {"nul\0inside"s, "\0\0\0"s},
        {"\0"s, "trailing nul\0"s},
        {"金币", "中文的值"s},
        {"bad utf-8 \xff\xfe\x80", "\xc3\x28 \xed\xa0\x80"s},
        {"one megabyte", all_bytes_repeated(1 << 20)},
        {"int min", std::int32_t{INT_MIN}},
        {"int max", std::int32_t{INT_MAX}},
        {"minus one", std::int32_t{-1}},
        {"zero", std::int32_t{0}},
        {"\n", std::int32_t{42}},
    };
    {
        Preferences prefs(folder_.path(), log_);
        for (const auto& [key, value] : table) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                prefs.set_int(key, *i);
            } else {
                prefs.set_string(key, std::get<std::string>(value));
            }
        }
        // Saved before the block ends, so the second store below can get its values from the file
        // alone.
        ASSERT_TRUE(prefs.save_if_dirty());
    }
    Preferences fresh(folder_.path(), log_);
    for (const auto& [key, value] : table) {
        SCOPED_TRACE("key of " + std::to_string(key.size()) + " bytes: " + key.substr(0, 20));
        ASSERT_TRUE(fresh.has_key(key));
        // No integer in the table is 12345, so a fallback returned by mistake cannot pass for the
        // stored value.
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            EXPECT_EQ(fresh.get_int(key, 12345), *i);
        } else {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing the megabyte value in
            // full.
            EXPECT_TRUE(fresh.get_string(key, "fallback") == std::get<std::string>(value));
        }
    }
    // This is the part of the "nul\0inside" key before its NUL; finding it would mean that a key
    // had been cut there.
    EXPECT_FALSE(fresh.has_key("nul"));
    EXPECT_EQ(capture_.errors(), 0);
}

TEST_F(PreferencesTest, AbsentKeysAndTheOtherTypeGiveTheFallback) {
    Preferences prefs(folder_.path(), log_);
    EXPECT_EQ(prefs.get_int("missing"), 0);
    EXPECT_EQ(prefs.get_int("missing", 7), 7);
    EXPECT_EQ(prefs.get_string("missing"), "");
    EXPECT_EQ(prefs.get_string("missing", "dflt"), "dflt");
    EXPECT_FALSE(prefs.has_key("missing"));

    prefs.set_string("text", "12");
    prefs.set_int("number", 3);
    // The text "12" is not parsed as a number: the type of the entry decides, and the other getter
    // returns its fallback.
    EXPECT_EQ(prefs.get_int("text", -5), -5);
    EXPECT_EQ(prefs.get_string("number", "dflt"), "dflt");

    // A set of the other type replaces the entry, and that survives a reload.
    prefs.set_int("text", 9);
    prefs.set_string("number", "three");
    ASSERT_TRUE(prefs.save_if_dirty());
    Preferences fresh(folder_.path(), log_);
    EXPECT_EQ(fresh.get_int("text"), 9);
    EXPECT_EQ(fresh.get_string("text", "dflt"), "dflt");
    EXPECT_EQ(fresh.get_string("number"), "three");
    EXPECT_EQ(fresh.get_int("number", -1), -1);
}

TEST_F(PreferencesTest, DeletedKeysStayDeletedAfterReload) {
    {
        Preferences prefs(folder_.path(), log_);
        prefs.set_int("a", 1);
        prefs.set_int("b", 2);
        prefs.set_string("c", "three");
        ASSERT_TRUE(prefs.save_if_dirty());
        // The file already holds b at this point, so the second save has to take it out again, not
        // just leave it unwritten.
        prefs.delete_key("b");
        ASSERT_TRUE(prefs.save_if_dirty());
    }
    {
        Preferences prefs(folder_.path(), log_);
        EXPECT_EQ(prefs.get_int("a"), 1);
        EXPECT_FALSE(prefs.has_key("b"));
        EXPECT_EQ(prefs.get_string("c"), "three");
        prefs.delete_all();
        ASSERT_TRUE(prefs.save_if_dirty());
    }
    Preferences prefs(folder_.path(), log_);
    EXPECT_FALSE(prefs.has_key("a"));
    EXPECT_FALSE(prefs.has_key("c"));
    // Saving an emptied store leaves a file with no entries; it does not remove the file.
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(PreferencesTest, OnlyRealChangesMakeTheStoreDirty) {
    Preferences prefs(folder_.path(), log_);
    EXPECT_FALSE(prefs.is_dirty());
    // True here means that nothing failed, not that something was written.
    EXPECT_TRUE(prefs.save_if_dirty());
    EXPECT_FALSE(fs::exists(file())) << "a clean store has nothing to write";

    prefs.set_int("coins", 200);
    prefs.set_string("name", "Ann");
    EXPECT_TRUE(prefs.is_dirty());
    ASSERT_TRUE(prefs.save_if_dirty());
    EXPECT_FALSE(prefs.is_dirty());

    // Each row repeats the state just saved (coins 200, name Ann), so the store must compare with
    // what it holds and stay clean.
    const std::vector<std::pair<const char*, std::function<void()>>> no_ops = {
        {"same int", [&] { prefs.set_int("coins", 200); }},
        {"same string", [&] { prefs.set_string("name", "Ann"); }},
        {"delete absent key", [&] { prefs.delete_key("nobody"); }},
    };
    for (const auto& [name, op] : no_ops) {
        op();
        EXPECT_FALSE(prefs.is_dirty()) << name;
    }
    // A clean store must not write: a removed file stays removed.
    fs::remove(file());
    EXPECT_TRUE(prefs.save_if_dirty());
    EXPECT_FALSE(fs::exists(file()));

    // The order of the rows matters. "level" is made by the first row and deleted by the sixth,
    // coins goes from 200 to 201 to the string "201", and the last row still has coins and name to
    // delete. The loop saves after each row, so the next one starts clean.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"new int", [&] { prefs.set_int("level", 1); }},
        {"changed int", [&] { prefs.set_int("coins", 201); }},
        {"int to string of the same digits", [&] { prefs.set_string("coins", "201"); }},
        {"changed string", [&] { prefs.set_string("name", "Bob"); }},
        {"empty string over a string", [&] { prefs.set_string("name", ""); }},
        {"delete present key", [&] { prefs.delete_key("level"); }},
        {"delete all", [&] { prefs.delete_all(); }},
    };
    for (const auto& [name, op] : changes) {
        op();
        EXPECT_TRUE(prefs.is_dirty()) << name;
        ASSERT_TRUE(prefs.save_if_dirty()) << name;
        EXPECT_FALSE(prefs.is_dirty()) << name;
    }
    // The last row left the store empty, so this call has nothing to change.
    prefs.delete_all();
    EXPECT_FALSE(prefs.is_dirty()) << "delete all on an empty store";

    // Values read back from the file compare equal too.
    prefs.set_string("name", "Cy");
    ASSERT_TRUE(prefs.save_if_dirty());
    Preferences fresh(folder_.path(), log_);
    EXPECT_FALSE(fresh.is_dirty());
    fresh.set_string("name", "Cy");
    EXPECT_FALSE(fresh.is_dirty());
}

TEST_F(PreferencesTest, CreatesMissingFolderAndRemovesAnUnfinishedSave) {
    // Two levels are missing, so creating just the last folder would not be enough.
    const fs::path nested = folder_.path() / "a" / "b";
    {
        Preferences prefs(nested, log_);
        EXPECT_EQ(prefs.file(), nested / "prefs.bin");
        prefs.set_int("kept", 5);
        ASSERT_TRUE(prefs.save_if_dirty());
    }
    // Planted between two stores, where a process that died during a save would leave it. Opening
    // must remove this file and still read prefs.bin beside it.
    write_bytes(nested / "prefs.bin.tmp", "half a save");
    Preferences prefs(nested, log_);
    EXPECT_FALSE(fs::exists(nested / "prefs.bin.tmp"));
    EXPECT_EQ(prefs.get_int("kept"), 5);
    EXPECT_EQ(capture_.errors(), 0);
}

// One way to spoil a saved file. apply runs after the store that wrote the file is gone, and
// reason must appear in the error logged by the next open.
struct Damage {
    const char* name;
    std::function<void(const fs::path& file)> apply;
    const char* reason;  // part of the error line
};

// The checksum is not computed again after the edit, so a changed body byte shows up as a
// mismatch.
void edit_bytes(const fs::path& file, const std::function<void(std::string&)>& edit) {
    std::string bytes = read_bytes(file);
    edit(bytes);
    write_bytes(file, bytes);
}

// A header and one entry whose key length runs far past the end, under a valid checksum.
std::string lying_length_file() {
    // The length 17 is passed because the literal contains NULs; without it the string would end
    // after five bytes. The last four bytes, low byte first, are the key length 0xFFFFFFF0, about
    // 4.29 billion, with no key bytes after them.
    std::string bytes("VZPF\x01\x00\x00\x00\x01\x00\x00\x00\x01\xF0\xFF\xFF\xFF", 17);
    const std::uint32_t crc = prefs_crc32(bytes);
    // Appends the checksum low byte first: 0x12345678 would be stored as 78 56 34 12. It covers
    // all the bytes before it, so the reader gets past the checksum and has to catch the length
    // itself.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((crc >> shift) & 0xFF));
    }
    return bytes;
}

TEST_F(PreferencesTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The reasons also fix the order of the reader's checks. The magic and version rows leave a
    // stale checksum yet must be reported by their own names, so both are tested before the
    // checksum. A cut to 10 bytes ends inside the header and counts as truncated, while a cut in
    // half is long enough to reach the checksum test.
    const std::vector<Damage> table = {
        {"bad magic", [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b[0] = 'X'; }); },
         "bad magic"},
        {"newer version",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b[4] = 2; }); },
         "unsupported version 2"},
        {"one bit flipped in a value",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b[b.size() / 2] ^= 0x10; }); },
         "checksum mismatch"},
        {"cut in half",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b.resize(b.size() / 2); }); },
         "checksum mismatch"},
        {"last byte missing",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b.pop_back(); }); },
         "checksum mismatch"},
        {"cut after the header",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b.resize(10); }); },
         "truncated"},
        {"empty", [](const fs::path& f) { write_bytes(f, ""); }, "empty file"},
        {"byte appended",
         [](const fs::path& f) { edit_bytes(f, [](std::string& b) { b.push_back('\0'); }); },
         "checksum mismatch"},
        {"length past the end under a valid checksum",
         [](const fs::path& f) { write_bytes(f, lying_length_file()); }, "truncated"},
        {"a folder where the file should be",
         [](const fs::path& f) {
             // The file has to go first, because create_directory fails when a regular file has
             // that name.
             fs::remove(f);
             fs::create_directory(f);
         },
         "read error"},
    };
    for (const Damage& damage : table) {
        SCOPED_TRACE(damage.name);
        // A new folder for each row keeps the number of the moved file at 1.
        TempFolder folder;
        const fs::path f = folder.path() / "prefs.bin";
        {
            Preferences prefs(folder.path(), log_);
            prefs.set_int("coins", 200);
            // The 300 bytes make up most of the file, so its middle, where one row flips a bit,
            // lies inside this value.
            prefs.set_string("name", std::string(300, 'n'));
            ASSERT_TRUE(prefs.save_if_dirty());
        }
        damage.apply(f);
        // Taken before the store is opened again, since opening moves the file away. The folder
        // row has no bytes to compare, so there just the move is checked.
        const bool damaged_is_file = fs::is_regular_file(f);
        const std::string damaged = damaged_is_file ? read_bytes(f) : "";
        capture_.clear();

        Preferences prefs(folder.path(), log_);
        EXPECT_FALSE(prefs.has_key("coins"));
        EXPECT_FALSE(prefs.has_key("name"));
        // Starting empty after damage is not a change to save, so no new prefs.bin appears until
        // something is set.
        EXPECT_FALSE(prefs.is_dirty());
        const fs::path aside = folder.path() / "prefs.bin.corrupt-1";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_FALSE(fs::exists(f));
        if (damaged_is_file) {
            EXPECT_TRUE(read_bytes(aside) == damaged) << "kept exactly as found";
        }
        EXPECT_EQ(capture_.errors(), 1);
        const auto line = error_naming(capture_, aside.string());
        ASSERT_TRUE(line.has_value());
        // The space after the path matters: prefs.bin is also the beginning of
        // prefs.bin.corrupt-1, which the same line names.
        EXPECT_NE(line->find(f.string() + " "), std::string::npos) << *line;
        EXPECT_NE(line->find(damage.reason), std::string::npos) << *line;

        // The empty store works normally from here on.
        prefs.set_int("coins", 1);
        ASSERT_TRUE(prefs.save_if_dirty());
        EXPECT_EQ(Preferences(folder.path(), log_).get_int("coins"), 1);
    }
}

TEST_F(PreferencesTest, EveryUnreadableFileIsKept) {
    // Each open moves the garbage aside and frees the name prefs.bin for the next round. Round 2
    // finds corrupt-1 taken and must use corrupt-2 without overwriting it.
    for (int n = 1; n <= 3; ++n) {
        write_bytes(file(), "garbage " + std::to_string(n));
        Preferences prefs(folder_.path(), log_);
    }
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(read_bytes(folder_.path() / ("prefs.bin.corrupt-" + std::to_string(n))),
                  "garbage " + std::to_string(n));
    }
    EXPECT_EQ(capture_.errors(), 3);
}

// One way to make saves fail, and how to undo it. previous_file_survives is false where the fault
// itself destroys the old file, so its bytes are not compared.
struct WriteFault {
    const char* name;
    std::function<bool(const fs::path& folder)> break_it;  // false: cannot be set up here
    std::function<void(const fs::path& folder)> repair;
    bool previous_file_survives;
};
// Saves fail here until `repair` runs; each case also says whether the old file can survive it.
std::vector<WriteFault> write_faults() {
    return {
        {"temporary file blocked by a folder",
         [](const fs::path& d) {
             // The inner folder keeps prefs.bin.tmp from being empty, so a plain remove cannot
             // clear it out of the way.
             fs::create_directories(d / "prefs.bin.tmp" / "inside");
             return true;
         },
         [](const fs::path& d) { fs::remove_all(d / "prefs.bin.tmp"); }, true},
        {"folder read-only",
         [](const fs::path& d) {
             if (::geteuid() == 0) {
                 return false;  // permissions do not stop root
             }
             // Without write permission no file can be created or renamed in the folder, but the
             // old one can still be read for the comparison.
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
             return true;
         },
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); }, true},
        {"folder vanished", [](const fs::path& d) { return fs::remove_all(d) > 0; },
         [](const fs::path& d) { fs::create_directory(d); }, false},
    };
}

// A failure on the last change of a run must not wait for another change: the store tries
// again at the next frame end, then with a doubling pause, and lands the change once the fault
// is gone.
TEST_F(PreferencesTest, FailedWriteKeepsTheOldFileAndIsRetriedWithAGrowingPause) {
    for (const WriteFault& fault : write_faults()) {
        SCOPED_TRACE(fault.name);
        TempFolder parent;
        // A subfolder, so that the vanishing row can delete it and later create it again inside a
        // parent that stays.
        const fs::path folder = parent.path() / "profile";
        const fs::path f = folder / "prefs.bin";
        double now = 100;
        Preferences prefs(folder, log_);
        // The store reads now by reference, so adding to the variable is all it takes to let time
        // pass.
        prefs.set_clock([&] { return now; });
        prefs.set_int("coins", 200);
        ASSERT_TRUE(prefs.save_if_dirty());
        const std::string first = read_bytes(f);
        if (!fault.break_it(folder)) {
            fault.repair(folder);
            continue;
        }
        capture_.clear();

        prefs.set_int("coins", 210);
        EXPECT_FALSE(prefs.save_if_dirty());
        EXPECT_TRUE(prefs.is_dirty());
        EXPECT_EQ(capture_.errors(), 1);
        EXPECT_TRUE(error_naming(capture_, f.string()).has_value());
        if (fault.previous_file_survives) {
            EXPECT_TRUE(read_bytes(f) == first);
        }
        // The next frame end tries again without any further change.
        EXPECT_FALSE(prefs.save_if_dirty());
        EXPECT_EQ(capture_.errors(), 2);
        // Then the pauses: a quarter second, half a second, one second ...
        const std::vector<double> pauses = {0.25, 0.5, 1.0, 2.0};
        // For the first pause, the clock goes to 100.225, where no try may happen, then to just
        // past 100.25, where one must. The extra 1e-6 covers rounding in the sum. That try fails
        // too and starts the next, doubled pause.
        for (double pause : pauses) {
            SCOPED_TRACE(pause);
            const int errors = capture_.errors();
            now += pause * 0.9;
            EXPECT_TRUE(prefs.save_if_dirty()) << "no try inside the pause";
            // Stores 25, 50, 100 and 200 in turn, so a change made during a pause must neither cut
            // it short nor get lost.
            prefs.set_int("changes during the pause", static_cast<int>(pause * 100));
            EXPECT_TRUE(prefs.save_if_dirty()) << "nor for a change";
            EXPECT_EQ(capture_.errors(), errors);
            now += pause * 0.1 + 1e-6;
            EXPECT_FALSE(prefs.save_if_dirty());
            EXPECT_EQ(capture_.errors(), errors + 1);
        }
        // Two failures came before the pauses and one at the end of each of the four.
        EXPECT_EQ(prefs.failed_saves(), 6);
        fault.repair(folder);
        // Far longer than the pause begun by the sixth failure, so the next call must try.
        now += 1000;
        EXPECT_TRUE(prefs.save_if_dirty());
        EXPECT_FALSE(prefs.is_dirty());
        EXPECT_EQ(prefs.failed_saves(), 0);
        EXPECT_TRUE(capture_.contains("prefs: saved " + f.string() + " after 6 failed tries"));
        EXPECT_FALSE(fs::exists(folder / "prefs.bin.tmp"));
        Preferences fresh(folder, log_);
        EXPECT_EQ(fresh.get_int("coins"), 210);
        // The value set in the last pause, 2.0 * 100.
        EXPECT_EQ(fresh.get_int("changes during the pause"), 200);
    }
}

TEST_F(PreferencesTest, TheLongestPauseBetweenTriesIsCapped) {
    const fs::path blocker = folder_.path() / "prefs.bin.tmp" / "inside";
    double now = 0;
    Preferences prefs(folder_.path(), log_);
    prefs.set_clock([&] { return now; });
    // Put in place after the store is opened, because opening cleans up prefs.bin.tmp.
    fs::create_directories(blocker);
    prefs.set_int("coins", 1);
    for (int tries = 0; tries < 40; ++tries) {
        // Each step is exactly the longest pause, so each call must make a try and fail. Without a
        // cap the doubling would soon outgrow the step, and save_if_dirty would return true from
        // inside a pause.
        now += Preferences::retry_max_pause;
        EXPECT_FALSE(prefs.save_if_dirty()) << "try " << tries;
    }
    EXPECT_EQ(prefs.failed_saves(), 40);
}

// At shutdown the store tries once more whatever the pause says; if that fails too, a line on
// stderr says so even with the log switched off, since nothing else will.
TEST_F(PreferencesTest, ShutdownSavesWhatFailedBeforeOrSaysOnStderrThatItIsLost) {
    for (const bool fault_clears : {true, false}) {
        SCOPED_TRACE(fault_clears ? "fault cleared" : "fault lasts");
        TempFolder folder;
        const fs::path blocker = folder.path() / "prefs.bin.tmp";
        double now = 0;
        Preferences prefs(folder.path(), log_);
        prefs.set_clock([&] { return now; });
        prefs.set_int("coins", 200);
        ASSERT_TRUE(prefs.save_if_dirty());
        fs::create_directories(blocker / "inside");
        prefs.set_int("coins", 210);
        EXPECT_FALSE(prefs.save_if_dirty());
        // The second failure starts the first pause, and now stays at 0, so an ordinary save would
        // not try again.
        EXPECT_FALSE(prefs.save_if_dirty());
        if (fault_clears) {
            fs::remove_all(blocker);
        }
        // With the log off, whatever the capture collects was written to stderr directly. The log
        // goes back on before the next store is opened.
        log_.set_enabled(false);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(prefs.save_at_shutdown(), fault_clears) << "inside a retry pause";
        const std::string err = ::testing::internal::GetCapturedStderr();
        log_.set_enabled(true);
        // When the fault lasts, the file must still hold the 200 from the first save.
        EXPECT_EQ(Preferences(folder.path(), log_).get_int("coins"), fault_clears ? 210 : 200);
        if (fault_clears) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find("preference changes are lost"), std::string::npos) << err;
            EXPECT_NE(err.find((folder.path() / "prefs.bin").string()), std::string::npos) << err;
            // The message must also name the step that failed and the path it failed on.
            EXPECT_NE(err.find("create " + blocker.string()), std::string::npos) << err;
        }
        // Does nothing when the blocker is already gone, so it serves both rounds.
        fs::remove_all(blocker);
    }
}

// As the engine's service the store writes what a frame changed at that frame's end, but the
// first frame's changes (the menu's coins for the start) at the end of the second; a run that
// stops after one frame still saves them.
TEST_F(PreferencesTest, TheEngineSavesEachFrameExceptTheFirstWhichWaitsOneFrame) {
    const auto on_disk = [&] {
        return fs::exists(file()) ? Preferences(folder_.path(), log_).get_int("coins", -1) : -1;
    };
    {
        EngineConfig config;
        config.profile_dir = folder_.path();
        StandardEngine engine(std::move(config));
        Preferences::of(engine).set_int("coins", 200);
        engine.frame();
        EXPECT_EQ(on_disk(), -1) << "the first frame writes nothing";
        engine.frame();
        EXPECT_EQ(on_disk(), 200);
        Preferences::of(engine).set_int("coins", 250);
        engine.frame();
        EXPECT_EQ(on_disk(), 250) << "later frames write at their own end";
    }
    {
        EngineConfig config;
        config.profile_dir = folder_.path();
        StandardEngine engine(std::move(config));
        Preferences::of(engine).set_int("coins", 450);
        engine.frame();
        EXPECT_EQ(on_disk(), 250);
    }
    EXPECT_EQ(on_disk(), 450) << "saved when the engine stopped";
}

// The store opens its file while the engine is built, before a runner can attach its output:
// what it reports then must still reach every sink added afterwards.
TEST_F(PreferencesTest, ErrorsWhileTheEngineIsBuiltReachTheSinksAddedLater) {
    write_bytes(file(), "not a preference file");
    EngineConfig config;
    config.profile_dir = folder_.path();
    StandardEngine engine(std::move(config));
    LogCapture later(engine.log());
    std::vector<std::string> ordinary;
    // A second sink shows that the early error goes to each sink added later, not just to the
    // first.
    engine.log().add_sink([&](const LogLine& l) { ordinary.push_back(l.text); });
    EXPECT_TRUE(fs::exists(folder_.path() / "prefs.bin.corrupt-1"));
    EXPECT_EQ(later.errors(), 1);
    EXPECT_TRUE(later.contains_part("prefs: cannot read " + file().string()));
    ASSERT_EQ(ordinary.size(), 1u);
    EXPECT_EQ(ordinary.front(), later.lines().front().text);
}

TEST(PreferencesAccess, FoldersThatCannotBeUsedOrWritten) {
    TempFolder folder;
    write_bytes(folder.path() / "a_file", "x");
    std::string problem;
    // Probing creates the missing folders, both levels of them, and leaves problem empty on
    // success.
    EXPECT_EQ(Preferences::probe_folder(folder.path() / "new" / "profile", problem),
              Preferences::Access::full);
    EXPECT_TRUE(fs::is_directory(folder.path() / "new" / "profile"));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(Preferences::probe_folder(folder.path() / "a_file", problem),
              Preferences::Access::none);
    EXPECT_NE(problem.find("is not a folder"), std::string::npos);
    EXPECT_EQ(Preferences::probe_folder("", problem), Preferences::Access::none);

    Log log;
    LogCapture capture(log);
    Preferences prefs(folder.path() / "a_file", log);
    EXPECT_EQ(prefs.access(), Preferences::Access::none);
    EXPECT_EQ(capture.errors(), 1);
    // The quotation mark in the searched text is the one that closes the path in the message.
    EXPECT_TRUE(capture.contains_part("a_file\" is not a folder"));
    // The change is accepted in memory even though the store has no usable folder; the save then
    // reports the failure.
    prefs.set_int("coins", 1);
    EXPECT_FALSE(prefs.save_if_dirty());
}

TEST(PreferencesDefaultFolder, FollowsTheDataHomeVariables) {
    // Copies the value, because a later setenv may invalidate the pointer from getenv. nullopt
    // stands for unset, which differs from set but empty.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) {
            ::setenv(name, v->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const auto xdg = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        fs::path expected;
    };
    // An absolute XDG_DATA_HOME is used with viza appended. Unset, empty and relative values all
    // fall back to .local/share/viza under HOME.
    const std::vector<Case> table = {
        {"/data/home", "/home/ann", "/data/home/viza"},
        {nullptr, "/home/ann", "/home/ann/.local/share/viza"},
        {"", "/home/ann", "/home/ann/.local/share/viza"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/viza"},
    };
    for (const Case& c : table) {
        restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        ::setenv("HOME", c.home, 1);
        // EXPECT rather than ASSERT, so a failed row does not return early and skip the restoring
        // below.
        EXPECT_EQ(Preferences::default_folder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // The environment belongs to the whole process, so values left behind would reach the tests
    // that run after this one.
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
}  // namespace viza
