// The launcher's system services on Windows. The launcher is a program of the
// window subsystem, so that a double-click opens no console: started from a
// console it joins that one, and the programs, console programs, share it and
// write their lines there; started without one, it starts them without a
// console window. Their standard streams are the launcher's either way.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <io.h>

#include <atomic>
#include <cstdio>

#include "intro/launcher.h"
#include "intro/platform.h"
#include "pc/known_folders_windows.h"
#include "pc/standard_streams.h"
#include "pc/windows_text.h"

namespace intro::platform {
namespace fs = std::filesystem;
namespace {

// Windows ends a process this long after its console was closed.
constexpr DWORD kCloseWaitMs = 4500;

bool joinedConsole = false;
// The program being waited for, and the copies that a break waits for.
std::atomic<HANDLE> runningProgram{nullptr};
std::atomic<int> holding{0};
std::atomic<bool> breakWaiting{false};

bool IsClose(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  // The console sends its Ctrl+C and Ctrl+Break to the program as well: it decides.
  if (HANDLE program = runningProgram.load()) {
    if (IsClose(event)) WaitForSingleObject(program, kCloseWaitMs);
    return TRUE;
  }
  if (holding.load() > 0) {
    breakWaiting = true;
    for (DWORD waited = 0; IsClose(event) && holding.load() > 0 && waited < kCloseWaitMs; waited += 10) Sleep(10);
    return TRUE;
  }
  return FALSE;  // Windows' own handler ends the launcher
}

// A standard stream that this process has no handle for gets the console's.
void UseConsoleFor(DWORD id, const wchar_t* device, FILE* stream, const char* mode) {
  HANDLE now = GetStdHandle(id);
  if (now != nullptr && now != INVALID_HANDLE_VALUE) return;
  if (std::FILE* reopened = _wfreopen(device, mode[0] == 'r' ? L"rb" : L"wb", stream)) {
    SetStdHandle(id, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(reopened))));
  }
}

// The handle as one that a started program inherits.
HANDLE Inheritable(DWORD id) {
  HANDLE handle = GetStdHandle(id);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

const char* const kGameFolderName = "QUELMARDA";

std::vector<std::string> Arguments(int, char**) {
  // The wide command line, whatever the system's code page.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(pc::windows::Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareProcess() {
  joinedConsole = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
  if (joinedConsole) {
    UseConsoleFor(STD_INPUT_HANDLE, L"CONIN$", stdin, "r");
    UseConsoleFor(STD_OUTPUT_HANDLE, L"CONOUT$", stdout, "w");
    UseConsoleFor(STD_ERROR_HANDLE, L"CONOUT$", stderr, "w");
  }
  // The programs' own rules: a stream the launcher has none of gets NUL, in binary mode.
  pc::SecureStandardStreams();
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

std::optional<fs::path> OwnFolder(std::string& why) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length;
  while ((length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()))) == path.size()) {
    path.resize(path.size() * 2);
  }
  if (length == 0) {
    why = pc::windows::SystemWords(GetLastError());
    return std::nullopt;
  }
  path.resize(length);
  return fs::path(path).parent_path();
}

std::optional<fs::path> UserDataFolder(std::string& why) {
  std::optional<fs::path> local = pc::windows::LocalAppData();
  if (!local) why = "the system names no local application data folder";
  return local;
}

bool EnterFolder(const fs::path& folder) { return SetCurrentDirectoryW(folder.c_str()); }

bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::error_code& error) {
  // Without MOVEFILE_REPLACE_EXISTING a name that exists is never replaced.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD err = GetLastError();
  error = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? std::make_error_code(std::errc::file_exists)
                                                                  : std::error_code(int(err), std::system_category());
  return false;
}

ProgramEnd RunProgram(const fs::path& name) {
  const fs::path program = name.native() + L".exe";
  // The path as the whole command line, quoted as CommandLineToArgvW reads it (it ends in ".exe", never in "\").
  std::wstring line = L"\"" + program.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // Without a console of the launcher's, a console program gets one without a window.
  const DWORD flags = joinedConsole ? 0 : CREATE_NO_WINDOW;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                      &started)) {
    return {kExitCannotStart, pc::windows::SystemWords(GetLastError())};
  }
  CloseHandle(started.hThread);
  runningProgram = started.hProcess;
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 0;
  ProgramEnd end{kExitCannotStart, ""};
  if (GetExitCodeProcess(started.hProcess, &code)) {
    end.code = int(code);
  } else {
    end.error = pc::windows::SystemWords(GetLastError());
  }
  runningProgram = nullptr;
  CloseHandle(started.hProcess);
  return end;
}

HoldBreaks::HoldBreaks() { ++holding; }

HoldBreaks::~HoldBreaks() {
  // A break that came meanwhile ends the launcher now that the copy is whole or gone.
  if (--holding == 0 && breakWaiting) ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace intro::platform
