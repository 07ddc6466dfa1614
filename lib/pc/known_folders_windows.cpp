#include "pc/known_folders_windows.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pc::windows {
namespace {

std::optional<std::filesystem::path> KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path) folder = std::filesystem::path(path);
  CoTaskMemFree(path);
  return folder;
}

// The token's user, or its default owner of new objects.
std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS which) {
  HANDLE token;
  std::vector<BYTE> sid;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, which, nullptr, 0, &size);
  std::vector<BYTE> info(size);
  if (size && GetTokenInformation(token, which, info.data(), size, &size)) {
    PSID found = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                    : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
    sid.assign(static_cast<BYTE*>(found), static_cast<BYTE*>(found) + GetLengthSid(found));
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

std::optional<std::filesystem::path> LocalAppData() {
  if (const wchar_t* set = _wgetenv(L"LOCALAPPDATA"); set && std::filesystem::path(set).is_absolute()) {
    return std::filesystem::path(set);
  }
  return KnownFolder(FOLDERID_LocalAppData);
}

std::optional<std::filesystem::path> PicturesFolder() { return KnownFolder(FOLDERID_Pictures); }

bool OwnedByThisUser(void* handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ours = false;
  for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    std::vector<BYTE> sid = TokenSid(which);
    if (!sid.empty() && owner && EqualSid(owner, sid.data())) ours = true;
  }
  LocalFree(descriptor);
  return ours;
}

void* OnlyThisUser() {
  // Built once for the program's life, and never freed.
  static void* descriptor = [] () -> void* {
    std::vector<BYTE> sid = TokenSid(TokenUser);
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return nullptr;
    // Protected from the folder's inherited rights: full access for this user alone.
    std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + text + L")";
    LocalFree(text);
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr)) {
      return nullptr;
    }
    return made;
  }();
  return descriptor;
}

}  // namespace pc::windows
