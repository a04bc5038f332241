#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "run_process.hpp"
#include "temp_dir.hpp"

namespace facetab::testing {

namespace {

// Quotes one argument the way the C runtime's command-line parser reads it
// back: backslashes are literal unless they precede a double quote.
std::string quote_argument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        return arg;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

// The command line reaches the program as UTF-16, as a Windows shell passes
// it: the tests' UTF-8 arguments are converted here, by the system.
std::wstring utf16(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int wide_size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                utf8.data(), size, nullptr, 0);
    if (wide_size <= 0) {
        throw std::runtime_error("not UTF-8: " + std::string(utf8));
    }
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                          wide.data(), wide_size);
    return wide;
}

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access,
                        DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path.u8string());
    }
    return file;
}

// Console text is written in text mode (CR LF); the tests compare it in
// its LF form on every platform. CSV files are compared byte for byte.
std::string console_text(std::string bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            text += bytes[i];
        }
    }
    return text;
}

}  // namespace

ProcessResult run_process(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& cwd,
                          const ProcessLimits& limits)
{
    std::string command_line = quote_argument(program);
    for (const auto& arg : args) {
        command_line += ' ';
        command_line += quote_argument(arg);
    }

    // Captures live outside `cwd` so that pattern runs never see them.
    TempDir captures;
    const auto out_path = captures / "stdout";
    const auto err_path = captures / "stderr";
    const HANDLE in = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = INVALID_HANDLE_VALUE;
    if (limits.stdout_unread) {
        // No reader from the start: the read end is closed before the
        // program runs, and only the write end is inherited.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE reader = nullptr;
        if (::CreatePipe(&reader, &out, &inherit, 0) == 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        ::CloseHandle(reader);
    } else {
        out = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    }
    const HANDLE err = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = limits.one_stream ? out : err;
    PROCESS_INFORMATION process{};
    const std::wstring program_name = utf16(program);
    std::wstring wide_command_line = utf16(command_line);
    const std::wstring directory = cwd.wstring();
    // Under Wine on a loaded machine, starting a process now and then fails
    // outright; a program that never started has done nothing, so it is
    // started again, a few times at most.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt != 0) {
            ::Sleep(200);
        }
        started = ::CreateProcessW(program_name.c_str(), wide_command_line.data(),
                                   nullptr, nullptr, TRUE, 0, nullptr,
                                   directory.c_str(), &startup, &process);
    }
    const DWORD start_error = started ? 0 : ::GetLastError();
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        throw std::runtime_error("cannot start " + program + " (error " +
                                 std::to_string(start_error) + ")");
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    ProcessResult result;
    result.status = static_cast<int>(exit_code);
    result.out = limits.stdout_unread ? std::string()
                                      : console_text(read_file(out_path));
    result.err = console_text(read_file(err_path));
    return result;
}

}  // namespace facetab::testing
