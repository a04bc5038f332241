#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "platform/files/file_access.hpp"
#include "platform/last_error.hpp"
#include "platform/wide_text.hpp"

namespace facetab {

namespace {

bool starts_with(std::wstring_view text, std::wstring_view start) noexcept
{
    return text.substr(0, start.size()) == start;
}

// The file's attributes and size, links followed: opened for no access at
// all, which no other program's sharing mode refuses.
bool file_information(const std::string& path, BY_HANDLE_FILE_INFORMATION& info,
                      bool& opened) noexcept
{
    const HANDLE handle =
        ::CreateFileW(system_path(path).c_str(), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    opened = handle != INVALID_HANDLE_VALUE;
    if (!opened) {
        return false;
    }
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}

}  // namespace

const char path_separator = '\\';
const char* const path_separators = "/\\";
const bool paths_have_drive_letters = true;

std::wstring system_path(std::string_view path)
{
    std::wstring wide = widen(path);
    if (wide.empty() || starts_with(wide, L"\\\\?\\") ||
        starts_with(wide, L"\\\\.\\")) {
        return wide;
    }
    const DWORD room = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (room == 0) {
        return wide;
    }
    std::wstring full(room, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room) {
        return wide;
    }
    full.resize(length);
    // Both the path as given and the path the system makes of it must fit.
    if ((wide.size() < MAX_PATH && full.size() < MAX_PATH) ||
        starts_with(full, L"\\\\.\\") || starts_with(full, L"\\\\?\\")) {
        return wide;
    }
    if (starts_with(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// _wfopen sets errno from the system's error as fopen does, so a name the
// code page holds fails with the same reason as before.
std::FILE* open_file(const std::string& path, const char* mode) noexcept
{
    try {
        return ::_wfopen(system_path(path).c_str(), widen(mode).c_str());
    } catch (...) {
        errno = ENOMEM;
        return nullptr;
    }
}

FileType file_type(const std::string& path) noexcept
{
    try {
        BY_HANDLE_FILE_INFORMATION info{};
        bool opened = false;
        if (!file_information(path, info, opened)) {
            // A device such as NUL opens but has no file information.
            return opened ? FileType::other : FileType::none;
        }
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? FileType::directory
                   : FileType::regular;
    } catch (...) {
        return FileType::none;
    }
}

// The system's own search of "DIR\\*", its names from UTF-16 to UTF-8.
std::vector<std::string> directory_names(const std::string& path)
{
    std::vector<std::string> names;
    std::string pattern = path;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW(system_path(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(narrow(entry.cFileName));
        }
    } while (::FindNextFileW(search, &entry) != 0);
    ::FindClose(search);
    return names;
}

bool file_size(const std::string& path, std::uintmax_t& size) noexcept
{
    try {
        BY_HANDLE_FILE_INFORMATION info{};
        bool opened = false;
        if (!file_information(path, info, opened) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return false;
        }
        size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
        return true;
    } catch (...) {
        return false;
    }
}

bool file_id(const std::string& path, FileId& id) noexcept
{
    try {
        BY_HANDLE_FILE_INFORMATION info{};
        bool opened = false;
        if (!file_information(path, info, opened)) {
            return false;
        }
        id.volume = info.dwVolumeSerialNumber;
        id.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return true;
    } catch (...) {
        return false;
    }
}

// Only a file on disk has an identity to compare; a console or a pipe
// as standard output is never taken for a named file.
bool names_standard_output(const std::string& path) noexcept
{
    BY_HANDLE_FILE_INFORMATION out{};
    FileId id;
    return ::GetFileInformationByHandle(::GetStdHandle(STD_OUTPUT_HANDLE), &out) != 0 &&
           file_id(path, id) &&
           id == FileId{out.dwVolumeSerialNumber,
                        (std::uint64_t{out.nFileIndexHigh} << 32) | out.nFileIndexLow};
}

ReadableFile::~ReadableFile() { close(); }

ReadableFile::ReadableFile(ReadableFile&& other) noexcept : handle_(other.handle_)
{
    other.handle_ = nullptr;
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void ReadableFile::close() noexcept
{
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
}

bool ReadableFile::is_open() const noexcept { return handle_ != nullptr; }

bool ReadableFile::open(const std::string& path, std::error_code& error) noexcept
{
    close();
    HANDLE handle = INVALID_HANDLE_VALUE;
    try {
        handle = ::CreateFileW(system_path(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } catch (...) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_system_error();
        return false;
    }
    // A device such as NUL opens too, but is no file on a disk.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    handle_ = handle;
    return true;
}

bool ReadableFile::size(std::uint64_t& size, std::error_code& error) const noexcept
{
    LARGE_INTEGER found{};
    if (::GetFileSizeEx(handle_, &found) == 0) {
        error = last_system_error();
        return false;
    }
    size = static_cast<std::uint64_t>(found.QuadPart);
    return true;
}

// ReadFile with an OVERLAPPED offset on a handle opened without
// FILE_FLAG_OVERLAPPED reads at that offset and returns when done; the
// system serializes the calls on one handle, each at its own offset.
bool ReadableFile::read_at(std::uint64_t offset, void* into, std::size_t length,
                           std::size_t& got, std::error_code& error) const noexcept
{
    got = 0;
    auto* bytes = static_cast<char*>(into);
    while (got < length) {
        const std::uint64_t at = offset + got;
        const DWORD want = static_cast<DWORD>(
            std::min<std::size_t>(length - got, std::size_t{1} << 30));
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD read = 0;
        if (::ReadFile(handle_, bytes + got, want, &read, &position) == 0) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            error = last_system_error();
            return false;
        }
        if (read == 0) {
            break;  // the file's end
        }
        got += read;
    }
    return true;
}

}  // namespace facetab
