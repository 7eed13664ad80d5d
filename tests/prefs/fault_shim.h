#pragma once

#include <filesystem>
#include <string>

// Makes the C library's file calls fail on purpose, to test what the preference store does when
// the disk misbehaves. The shim defines open, openat, write, fsync, close and rename in the test
// program itself, so every call the engine makes reaches it first (the same interposition an
// LD_PRELOAD library gets, but it also works under the sanitizers, whose run-time must come first
// in the preload list); it hands each call to the real function unless a fault is armed.
//
// Only calls on paths inside the watched folder, and on descriptors opened there, are counted
// and faulted; everything else (GoogleTest's output, the test's own reads) passes untouched.
// Single-threaded, like the store.
namespace viza::test::faults {

enum class Fault {
    none,
    open_file,     // creating the temporary file fails (EACCES, EMFILE or ENOSPC by turns)
    write_error,   // a write fails with EIO
    short_write,   // a write takes only part of the bytes (not an error: the rest must follow)
    disk_full,     // a write takes part of the bytes, the next one fails with ENOSPC
    fsync_file,    // flushing the file to disk fails with EIO
    close_file,    // closing the file reports EIO (the descriptor is closed all the same)
    rename_file,   // the rename fails (EIO, ENOSPC or EACCES by turns)
    open_folder,   // opening the folder for its sync fails with EACCES
    fsync_folder,  // syncing the folder fails with EIO
};
inline constexpr int fault_kinds = 9;  // the faults after none

// A short name for reports ("fsync_file").
const char* name(Fault f);

// Watches `folder` (and forgets any earlier one, and every armed fault).
void watch(const std::filesystem::path& folder);
// The next call of the fault's kind after `skip` others of that kind fails (once).
void arm(Fault f, int skip = 0);
void disarm();
// Whether the armed fault has fired since arm(); faults that fired since watch().
bool fired();
int injected();
// Calls of each kind seen on the watched folder since watch() (for checking the shim itself).
int calls(Fault f);

}  // namespace viza::test::faults
