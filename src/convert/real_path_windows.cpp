#include <windows.h>

#include <string_view>

#include "file_access.hpp"
#include "real_path.hpp"
#include "wide_text.hpp"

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

}  // namespace

std::optional<std::string> real_path(const std::string& path)
{
    // Opened for no access at all, which no other program's sharing mode
    // refuses; FILE_FLAG_BACKUP_SEMANTICS opens a directory too.
    const HANDLE handle =
        ::CreateFileW(system_path(path).c_str(), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring resolved = final_path(handle);
    ::CloseHandle(handle);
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
}

}  // namespace facetab
