#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/files/file_access.hpp"
#include "platform/files/real_path.hpp"
#include "platform/wide_text.hpp"

namespace facetab {

namespace {

bool starts_with(std::wstring_view text, std::wstring_view start) noexcept
{
    return text.substr(0, start.size()) == start;
}

// The final path of an open handle, as the system gives it: \\?\C:\... or
// \\?\UNC\server\share\...; empty when it cannot be told.
std::wstring final_path(HANDLE handle)
{
    constexpr DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle, path.data(), static_cast<DWORD>(path.size()), flags);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        // Too small: the length holds the room needed, terminator included.
        path.assign(length, L'\0');
    }
}

// The path of an open file on its volume, the volume left out
// ("\maps\a.map"); empty when it cannot be told. Unlike the final path,
// Wine gives it at any length.
std::wstring name_on_volume(HANDLE handle)
{
    std::vector<unsigned char> room(sizeof(FILE_NAME_INFO) + 1024);
    for (;;) {
        auto* const info = reinterpret_cast<FILE_NAME_INFO*>(room.data());
        if (::GetFileInformationByHandleEx(handle, FileNameInfo, info,
                                           static_cast<DWORD>(room.size())) != 0) {
            return std::wstring(info->FileName,
                                info->FileNameLength / sizeof(wchar_t));
        }
        // Too small: the length holds the room the name needs. A path is
        // at most 32,767 characters.
        const std::size_t needed = sizeof(FILE_NAME_INFO) + info->FileNameLength;
        if (::GetLastError() != ERROR_MORE_DATA || needed <= room.size() ||
            needed > sizeof(FILE_NAME_INFO) + 65536 * sizeof(wchar_t)) {
            return {};
        }
        room.resize(needed);
    }
}

// The volume that the full path `full` starts with, without a separator
// after it: C: or \\server\share; empty for any other.
std::wstring volume_of(std::wstring full)
{
    if (starts_with(full, L"\\\\?\\UNC\\")) {
        full.replace(0, 8, L"\\\\");
    } else if (starts_with(full, L"\\\\?\\")) {
        full.erase(0, 4);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        return full.substr(0, 2);
    }
    if (starts_with(full, L"\\\\") && !starts_with(full, L"\\\\.\\")) {
        const std::size_t server_end = full.find(L'\\', 2);
        if (server_end == std::wstring::npos || server_end == 2) {
            return {};
        }
        const std::size_t share_end = full.find(L'\\', server_end + 1);
        if (share_end == server_end + 1) {
            return {};
        }
        return full.substr(0, share_end);
    }
    return {};
}

// The full path the system makes of `path`, "." and ".." taken away as
// text; empty when it cannot be told.
std::wstring full_path(const std::wstring& path)
{
    const DWORD room = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (room == 0) {
        return {};
    }
    std::wstring full(room, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room) {
        return {};
    }
    full.resize(length);
    return full;
}

struct Handle {
    HANDLE value;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (value != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value);
        }
    }
};

bool same_file(HANDLE a, HANDLE b) noexcept
{
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return ::GetFileInformationByHandle(a, &x) != 0 &&
           ::GetFileInformationByHandle(b, &y) != 0 &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

HANDLE open_for_naming(const std::wstring& path) noexcept
{
    // Opened for no access at all, which no other program's sharing mode
    // refuses; FILE_FLAG_BACKUP_SEMANTICS opens a directory too.
    return ::CreateFileW(path.c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where the final path cannot be had (Wine gives none past about 260
// characters): the volume the path was given on and the file's path on
// its volume, taken only when that names the very file open as `handle`.
std::wstring volume_and_name(HANDLE handle, const std::string& path)
{
    const std::wstring name = name_on_volume(handle);
    const std::wstring volume = volume_of(full_path(system_path(path)));
    if (name.empty() || name[0] != L'\\' || volume.empty()) {
        return {};
    }
    const std::wstring found = volume + name;
    const Handle again{open_for_naming(system_path(narrow(found)))};
    if (again.value == INVALID_HANDLE_VALUE || !same_file(handle, again.value)) {
        return {};
    }
    return found;
}

}  // namespace

std::optional<std::string> real_path(const std::string& path)
{
    try {
        const Handle handle{open_for_naming(system_path(path))};
        if (handle.value == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        std::wstring resolved = final_path(handle.value);
        if (resolved.empty()) {
            resolved = volume_and_name(handle.value, path);
        }
        if (resolved.empty()) {
            return std::nullopt;
        }
        // The prefix is for the system's calls, not for a reader; system_path
        // puts it back where a long path needs it.
        if (starts_with(resolved, L"\\\\?\\UNC\\")) {
            resolved.replace(0, 8, L"\\\\");
        } else if (starts_with(resolved, L"\\\\?\\")) {
            resolved.erase(0, 4);
        }
        return narrow(resolved);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace facetab
