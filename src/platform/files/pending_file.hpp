// The CSV while it is written, and the file operations that differ
// between Windows and POSIX: creating it where no one sees it by the
// target's name, starting to store it, giving it the target's name, and
// removing it when the process is interrupted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace facetab {

struct PendingFile {
    std::FILE* file = nullptr;
    std::string path;       // its temporary name; empty while it has none
    int cleanup_slot = -1;  // its entry among the files an interrupt removes
    // The name the file takes when committed: the target, or, where the
    // target is a symbolic link, the file the link leads to, so that the
    // link stays a link.
    std::string final_name;
    // The target itself, open for writing: a device, a FIFO, a socket or
    // a pipe, which takes the bytes in order as they come and is never
    // replaced. There is no temporary file and nothing to rename.
    bool direct = false;
};

// Opens the file the CSV is written into, as `target`, links followed,
// names it:
// - a regular file, or nothing: a new file in the directory the final
//   name lies in, unnamed where the system allows it (Linux, O_TMPFILE),
//   so that nothing is left behind whatever ends the process; else under
//   an unpredictable temporary name, created exclusively, which an
//   interrupt removes (remove_pending_files). Each named file holds a slot
//   of the cleanup table, waiting for one while they are all taken.
// - anything else that takes bytes (a device, a FIFO, a pipe): the target
//   itself, `direct`.
// - a directory: an error (EISDIR).
// `target` is not empty (PendingCsv::open sees to it).
bool open_pending_file(const std::string& target, PendingFile& pending,
                       std::error_code& error);

// Hands what was written to the file so far to the system and asks it to
// start storing it, without waiting. Some file systems store a file all
// at once when it replaces another one, which would otherwise stall the
// final move. Starting early is only a hint (nothing where it is not
// supported); false, with the error, when handing the bytes over failed.
bool start_storing(std::FILE* file, std::error_code& error) noexcept;

// For a file flushed and checked by the caller: takes over the permission
// bits of a file at `target`, closes it and gives it the name `target`
// (its final name), replacing that file in one step. Not for a direct
// file, which its owner only closes. An unnamed file that no file stands in
// the way of is linked to `target` directly; one that replaces a file is
// linked to a temporary name first, listed for the handlers before it
// exists, and renamed over `target`.
bool commit_pending_file(PendingFile& pending, const std::string& target,
                         std::error_code& error);

// Flushes the file, cuts it back to its first `size` bytes and goes on
// writing from there: what was written after them is taken back.
bool cut_pending_file(std::FILE* file, std::uint64_t size,
                      std::error_code& error) noexcept;

// Closes and removes a file that is not to be committed.
void discard_pending_file(PendingFile& pending) noexcept;

// Removes every temporary file still pending, with async-signal-safe calls
// only: for a signal or console handler, as the process ends. On POSIX
// systems, which name files in naming steps (cleanup_table.hpp), it first
// stops new ones and waits for those under way, so that no name outlives
// it. On Windows it keeps the other threads from creating or committing a
// file from then on, for a console handler that ends the process next.
void remove_pending_files() noexcept;

}  // namespace facetab
