#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/file_access.hpp"
#include "platform/files/pending_file.hpp"
#include "platform/files/cleanup_table.hpp"
#include "platform/last_error.hpp"
#include "platform/files/real_path.hpp"

namespace facetab {

namespace {

// Names are tried until one is free: a name that exists may be someone
// else's file.
constexpr int name_attempts = 100;

// Every temporary file is marked for deletion from the moment it exists
// until the moment it is moved to its name, so that the system removes it
// when its handle closes, however the process ends (a console event, a
// crash, TerminateProcess). The mark comes off only in commit, just before
// the move. A thread holds this lock shared while it creates and marks a
// file, and while it takes the mark off and moves the file; an interrupt
// takes it exclusively and never gives it back (remove_pending_files), so the
// process ends with every temporary file marked.
SRWLOCK file_changes = SRWLOCK_INIT;

class FileChange {
public:
    FileChange() noexcept { ::AcquireSRWLockShared(&file_changes); }
    ~FileChange() { ::ReleaseSRWLockShared(&file_changes); }
    FileChange(const FileChange&) = delete;
    FileChange& operator=(const FileChange&) = delete;
};

// Sets or clears the file's delete disposition (the handle needs DELETE
// access). A file so marked is removed when its last handle closes.
bool mark_for_deletion(HANDLE handle, bool remove) noexcept
{
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Creates a new file at `path` (as system_path gives it) and marks it for
// deletion; on failure no file is left.
HANDLE create_marked(const std::wstring& path) noexcept
{
    const FileChange change;
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return handle;
    }
    if (!mark_for_deletion(handle, true)) {
        const DWORD reason = ::GetLastError();
        ::CloseHandle(handle);
        ::DeleteFileW(path.c_str());
        ::SetLastError(reason);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// A FILE stream writing through `handle`, which it then owns; null, with
// the handle closed, when there is none.
std::FILE* stream_of(HANDLE handle, std::error_code& error) noexcept
{
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        error = last_error();
        ::CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        error = last_error();
        ::_close(fd);
    }
    return file;
}

// The target itself, open for writing, when it is a device (NUL, CON) or
// a pipe; INVALID_HANDLE_VALUE when it is a file on disk, names nothing
// or cannot be opened so (which writing it as a file then reports). It is
// opened as it stands: nothing is created and nothing cut short.
HANDLE open_device(const std::wstring& path) noexcept
{
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return handle;
    }
    if (::GetFileType(handle) == FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

// Windows has no unnamed files: the CSV is written under a temporary name,
// marked for deletion until it is committed. It is shared for deletion so
// that a console handler can still remove it by name. A symbolic link is
// followed to the file it leads to, which is replaced in its place.
bool open_pending_file(const std::string& target, PendingFile& pending,
                       std::error_code& error)
{
    pending = PendingFile{};
    std::wstring system_target;
    try {
        system_target = system_path(target);
    } catch (...) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(system_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    const HANDLE device = open_device(system_target);
    if (device != INVALID_HANDLE_VALUE) {
        pending.file = stream_of(device, error);
        pending.direct = pending.file != nullptr;
        return pending.direct;
    }
    pending.final_name = target;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (const std::optional<std::string> real = real_path(target)) {
            pending.final_name = *real;
        }
    }
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string path = temporary_name(pending.final_name);
        const HANDLE handle = create_marked(system_path(path));
        if (handle == INVALID_HANDLE_VALUE) {
            error = last_system_error();
            if (::GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        pending.path = path;
        pending.cleanup_slot = remember_for_cleanup(path);
        pending.file = stream_of(handle, error);
        if (pending.file == nullptr) {
            discard_pending_file(pending);
            return false;
        }
        return true;
    }
    return false;
}

bool start_storing(std::FILE* file, std::error_code& error) noexcept
{
    if (std::fflush(file) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

// The mark for deletion comes off, the file is closed and moved to its
// name, all while an interrupt waits: it ends the process either before the
// mark is taken off or after the move. std::rename refuses to replace an
// existing file on Windows. A read-only CSV is not replaced: the move fails
// with "Access is denied".
bool commit_pending_file(PendingFile& pending, const std::string& given,
                         std::error_code& error)
{
    const std::string target = pending.final_name.empty() ? given : pending.final_name;
    const FileChange change;
    const auto handle =
        reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(pending.file)));
    if (!mark_for_deletion(handle, false)) {
        error = last_system_error();
        discard_pending_file(pending);
        return false;
    }
    const bool closed = std::fclose(pending.file) == 0;
    pending.file = nullptr;
    if (!closed) {
        error = last_error();
        discard_pending_file(pending);
        return false;
    }
    if (::MoveFileExW(system_path(pending.path).c_str(), system_path(target).c_str(),
                      MOVEFILE_REPLACE_EXISTING) == 0) {
        error = last_system_error();
        discard_pending_file(pending);
        return false;
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
    return true;
}

bool cut_pending_file(std::FILE* file, std::uint64_t size,
                      std::error_code& error) noexcept
{
    const auto offset = static_cast<__int64>(size);
    errno = 0;
    if (std::fflush(file) != 0 || ::_chsize_s(::_fileno(file), offset) != 0 ||
        ::_fseeki64(file, offset, SEEK_SET) != 0) {
        error = {errno != 0 ? errno : EIO, std::generic_category()};
        return false;
    }
    return true;
}

void discard_pending_file(PendingFile& pending) noexcept
{
    if (pending.file != nullptr) {
        std::fclose(pending.file);
        pending.file = nullptr;
    }
    if (!pending.path.empty()) {
        try {
            ::DeleteFileW(system_path(pending.path).c_str());
        } catch (...) {
            // Still marked for deletion: the system removes it.
        }
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
}

// Waits for the files being created or committed, then keeps every other
// thread from creating or committing one: the caller ends the process.
// What is left is marked for deletion; it is removed by name here as well.
// The handler runs on a thread of its own while the others go on, so it
// may allocate for the wide name.
void remove_pending_files() noexcept
{
    ::AcquireSRWLockExclusive(&file_changes);
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        if (const char* path = cleanup_path(slot)) {
            try {
                ::DeleteFileW(system_path(path).c_str());
            } catch (...) {
                // Marked for deletion: the system removes it.
            }
        }
    }
}

}  // namespace facetab
