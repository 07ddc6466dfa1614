// The sources of the drawing facts on Windows (pc/windows_draw_facts.h): a
// graphics adapter of the hardware's, as DXGI lists them (Microsoft's own, the
// Basic Render Driver of a virtual machine or a remote desktop, draws in
// software); under Wine the Linux machine's render node and Mesa's switches.
#include <dxgi.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "pc/draw_path.h"
#include "pc/windows_draw_facts.h"

namespace pc {
namespace {

// Microsoft's own adapters: the Basic Render Driver and WARP.
constexpr UINT kMicrosoftVendor = 0x1414;

bool HasHardwareAdapter() {
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) return false;
  bool found = false;
  IDXGIAdapter1* adapter = nullptr;
  for (UINT i = 0; !found && factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
    DXGI_ADAPTER_DESC1 desc{};
    found = SUCCEEDED(adapter->GetDesc1(&desc)) && !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) &&
            desc.VendorId != kMicrosoftVendor;
    adapter->Release();
  }
  factory->Release();
  return found;
}

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Wine's own call for the Windows name of a Unix path; none outside Wine.
using DosFileName = wchar_t*(CDECL*)(const char*);

DosFileName WineDosFileName() {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return nullptr;
  // Through the generic function pointer type: FARPROC's own signature says nothing of the call's.
  return reinterpret_cast<DosFileName>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_dos_file_name")));
}

}  // namespace

DrawFacts DrawFactsHere() {
  const DosFileName dosName = WineDosFileName();
  return WindowsDrawFacts({.forced = Env("QM_DRAW"),
                           .underWine = dosName != nullptr,
                           .linuxRenderNode =
                               [dosName] {
                                 wchar_t* dri = dosName("/dev/dri");
                                 const bool found = dri && HasRenderNode(std::filesystem::path(dri));
                                 if (dri) HeapFree(GetProcessHeap(), 0, dri);
                                 return found;
                               },
                           .alwaysSoftware = Env("LIBGL_ALWAYS_SOFTWARE"),
                           .galliumDriver = Env("GALLIUM_DRIVER"),
                           .hardwareAdapter = HasHardwareAdapter});
}

}  // namespace pc
