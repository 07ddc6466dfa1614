// What a wlroots compositor's output showed at one point, frame by frame: the
// benchmark's watch on a Wayland desktop that has no X server under it. Each
// capture of the 1x1 region waits for the output's next frame, and its ready
// event carries the time the compositor presented that frame.
//   screen_watch X Y
// prints "watching" once it holds the compositor's globals, then a line
// "SECONDS 0xRRGGBB" for each frame, until it is killed or the output goes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The screencopy protocol's two interfaces, from its published description
// (version 1: a whole capture, then "copy"); no header for it ships in Debian.
extern const wl_interface frame_interface;

const wl_interface* manager_capture_types[] = {&frame_interface, nullptr, &wl_output_interface,
                                               nullptr,          nullptr, nullptr, nullptr};
const wl_message manager_requests[] = {
    {"capture_output", "nio", manager_capture_types},
    {"capture_output_region", "nioiiii", manager_capture_types},
    {"destroy", "", nullptr},
};
const wl_interface manager_interface = {"zwlr_screencopy_manager_v1", 1, 3, manager_requests, 0, nullptr};

const wl_interface* frame_copy_types[] = {&wl_buffer_interface};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message frame_requests[] = {
    {"copy", "o", frame_copy_types},
    {"destroy", "", nullptr},
};
const wl_message frame_events[] = {
    {"buffer", "uuuu", no_types},
    {"flags", "u", no_types},
    {"ready", "uuu", no_types},
    {"failed", "", nullptr},
};
const wl_interface frame_interface = {"zwlr_screencopy_frame_v1", 1, 2, frame_requests, 4, frame_events};

constexpr uint32_t kCaptureRegion = 1;
constexpr uint32_t kCopy = 0;
constexpr uint32_t kFrameDestroy = 1;
constexpr uint32_t kFormatXbgr = 0x34324258;  // 'XB24': R in the lowest byte
constexpr uint32_t kFormatAbgr = 0x34324241;  // 'AB24'

struct Watch {
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;
  wl_proxy* manager = nullptr;
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  uint32_t bufferFormat = 0;
  bool done = false;   // this capture's ready or failed has come
  bool failed = false;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* watch = static_cast<Watch*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    watch->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && watch->output == nullptr) {
    watch->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  } else if (std::strcmp(interface, manager_interface.name) == 0) {
    watch->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
  }
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {Global, GlobalRemove};

// A one-pixel shared-memory buffer, made once: every capture has the same size.
bool MakeBuffer(Watch& watch, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
  const size_t size = static_cast<size_t>(stride) * height;
  char name[] = "/tmp/screen-watch-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  unlink(name);
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return false;
  wl_shm_pool* pool = wl_shm_create_pool(watch.shm, fd, static_cast<int32_t>(size));
  watch.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                           static_cast<int32_t>(stride), format);
  wl_shm_pool_destroy(pool);
  close(fd);
  watch.pixels = static_cast<uint32_t*>(memory);
  watch.bufferFormat = format;
  return true;
}

void FrameBuffer(Watch* watch, wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
  if (watch->buffer == nullptr && !MakeBuffer(*watch, format, width, height, stride)) {
    std::fprintf(stderr, "screen_watch: no shared memory for the capture\n");
    std::exit(1);
  }
  wl_proxy_marshal(frame, kCopy, watch->buffer);
}

void FrameFlags(Watch*, wl_proxy*, uint32_t) {}

void FrameReady(Watch* watch, wl_proxy*, uint32_t secondsHigh, uint32_t secondsLow, uint32_t nanoseconds) {
  const uint32_t raw = watch->pixels[0];
  uint32_t rgb = raw & 0xFFFFFF;
  if (watch->bufferFormat == kFormatXbgr || watch->bufferFormat == kFormatAbgr) {
    rgb = ((raw & 0xFF) << 16) | (raw & 0xFF00) | ((raw >> 16) & 0xFF);
  }
  const double seconds = static_cast<double>((static_cast<uint64_t>(secondsHigh) << 32) | secondsLow) +
                         nanoseconds / 1e9;
  std::printf("%.6f 0x%06X\n", seconds, rgb);
  std::fflush(stdout);
  watch->done = true;
}

void FrameFailed(Watch* watch, wl_proxy*) {
  watch->done = true;
  watch->failed = true;
}

// In the order of frame_events.
struct FrameListener {
  void (*buffer)(Watch*, wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t);
  void (*flags)(Watch*, wl_proxy*, uint32_t);
  void (*ready)(Watch*, wl_proxy*, uint32_t, uint32_t, uint32_t);
  void (*failed)(Watch*, wl_proxy*);
};
const FrameListener kFrame = {FrameBuffer, FrameFlags, FrameReady, FrameFailed};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_watch X Y\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_watch: no Wayland display\n");
    return 1;
  }
  Watch watch;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &watch);
  wl_display_roundtrip(display);
  if (watch.shm == nullptr || watch.output == nullptr || watch.manager == nullptr) {
    std::fprintf(stderr, "screen_watch: the compositor offers no screencopy\n");
    return 1;
  }
  std::printf("watching\n");
  std::fflush(stdout);
  for (;;) {
    auto* frame = wl_proxy_marshal_constructor(watch.manager, kCaptureRegion, &frame_interface, nullptr, 0,
                                               watch.output, x, y, 1, 1);
    wl_proxy_add_listener(frame, reinterpret_cast<void (**)(void)>(const_cast<FrameListener*>(&kFrame)), &watch);
    watch.done = false;
    while (!watch.done) {
      if (wl_display_dispatch(display) < 0) return 0;  // the compositor went
    }
    wl_proxy_marshal(frame, kFrameDestroy);
    wl_proxy_destroy(frame);
    if (watch.failed) return 1;
  }
}
