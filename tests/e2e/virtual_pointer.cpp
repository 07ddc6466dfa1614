// A mouse plugged into a wlroots compositor's seat for as long as this runs:
// the tests' pointer where the seat has none of its own. Commands, one a line
// on stdin, each answered with "done" once the compositor has handled it:
//   move DX DY    relative motion, in the compositor's pixels
//   press         the left button down
//   release       and up
// It prints "ready" once the pointer is on the seat, and unplugs it at the end
// of its input.
#include <wayland-client.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The virtual pointer protocol's two interfaces, from its published
// description (version 1); no header for it ships in Debian.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},          {"motion_absolute", "uuuuu", no_types}, {"button", "uuu", no_types},
    {"axis", "uuf", no_types},            {"frame", "", nullptr},                 {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},        {"axis_discrete", "uufi", no_types},    {"destroy", "", nullptr},
};
const wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};

const wl_interface* create_types[] = {&wl_seat_interface, &pointer_interface};
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", nullptr},
};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};

constexpr uint32_t kMotion = 0, kButton = 2, kFrame = 4, kDestroy = 8;
constexpr uint32_t kCreate = 0;
constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, manager_interface.name) == 0) {
    globals->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
  }
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {Global, GlobalRemove};

uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &globals);
  wl_display_roundtrip(display);
  if (globals.manager == nullptr) {
    std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  auto* pointer = wl_proxy_marshal_constructor(globals.manager, kCreate, &pointer_interface, globals.seat, nullptr);
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    double dx = 0, dy = 0;
    if (std::sscanf(line, "move %lf %lf", &dx, &dy) == 2) {
      wl_proxy_marshal(pointer, kMotion, NowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    } else if (std::strncmp(line, "press", 5) == 0) {
      wl_proxy_marshal(pointer, kButton, NowMs(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::strncmp(line, "release", 7) == 0) {
      wl_proxy_marshal(pointer, kButton, NowMs(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      std::fprintf(stderr, "virtual_pointer: unknown command: %s", line);
      return 2;
    }
    wl_proxy_marshal(pointer, kFrame);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::printf("done\n");
    std::fflush(stdout);
  }
  wl_proxy_marshal(pointer, kDestroy);
  wl_proxy_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
