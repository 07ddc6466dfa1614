/*
 * Gives the renderer to try first, which depends on whether Wine is running the program, and tells
 * whether an existing Direct3D renderer draws in software. For the latter, SDL's renderer name
 * selects a Direct3D 11 or 9 probe, which compares the vendor of the device's adapter with
 * Microsoft's.
 */
#include "pc/sdl/renderer_windows.h"

#include <d3d11.h>
#include <d3d9.h>
#include <dxgi.h>
#include <windows.h>

#include <cstring>

#include "pc/windows_draw_facts.h"

namespace pc::sdl {
namespace {

// Microsoft's own adapters: the Basic Render Driver and WARP.
constexpr UINT kMicrosoftVendor = 0x1414;

bool UnderWine() {
  // The handle is borrowed from the loaded module, so there is nothing to free.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool Direct3D11InSoftware(ID3D11Device* device) {
  IDXGIDevice* dxgi = nullptr;
  if (FAILED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)))) return false;
  IDXGIAdapter* adapter = nullptr;
  DXGI_ADAPTER_DESC desc{};
  // GetDesc runs only once there is an adapter; if either call fails, the answer is "not
  // software".
  const bool described = SUCCEEDED(dxgi->GetAdapter(&adapter)) && SUCCEEDED(adapter->GetDesc(&desc));
  if (adapter) adapter->Release();
  dxgi->Release();
  return described && desc.VendorId == kMicrosoftVendor;
}

bool Direct3D9InSoftware(IDirect3DDevice9* device) {
  IDirect3D9* d3d = nullptr;
  D3DDEVICE_CREATION_PARAMETERS created{};
  D3DADAPTER_IDENTIFIER9 id{};
  const bool described = SUCCEEDED(device->GetDirect3D(&d3d)) && SUCCEEDED(device->GetCreationParameters(&created)) &&
                         SUCCEEDED(d3d->GetAdapterIdentifier(created.AdapterOrdinal, 0, &id));
  if (d3d) d3d->Release();
  return described && id.VendorId == kMicrosoftVendor;
}

}  // namespace

const char* PreferredRenderer() { return FirstWindowsRenderer(UnderWine()); }

bool AdapterDrawsInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // A renderer that cannot be described counts as software, while one with another name counts as
  // hardware.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  bool soft = false;
  if (std::strcmp(info.name, "direct3d11") == 0) {
    if (ID3D11Device* device = SDL_RenderGetD3D11Device(renderer)) {
      soft = Direct3D11InSoftware(device);
      // SDL hands out the device with a reference added, which must be given back here.
      device->Release();
    }
  } else if (std::strcmp(info.name, "direct3d") == 0) {
    if (IDirect3DDevice9* device = SDL_RenderGetD3D9Device(renderer)) {
      soft = Direct3D9InSoftware(device);
      device->Release();
    }
  }
  return soft;
}

}  // namespace pc::sdl
