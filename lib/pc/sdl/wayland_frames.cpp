#include "pc/sdl/wayland_frames.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

#include "pc/sdl/wayland_queue.h"

namespace pc::sdl {

struct WaylandFrames {
  OwnQueue own;  // the releases of our buffers come to us alone
  wl_shm* shm = nullptr;
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    bool busy = false;  // attached; the compositor has not released it
  };
  // Three: the compositor may keep one on the screen and one queued while the next is filled.
  std::array<Buffer, 3> buffers;
  int next = 0;
  int w = 0, h = 0;
  PictureRect picture;
};

namespace {

constexpr auto kLongestWait = std::chrono::seconds(1);

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* frames = static_cast<WaylandFrames*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !frames->shm) {
    frames->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void OnRelease(void* data, wl_buffer*) { static_cast<WaylandFrames::Buffer*>(data)->busy = false; }

const wl_buffer_listener kBufferListener = {OnRelease};

void FreeBuffer(WaylandFrames::Buffer& buffer) {
  if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
  if (buffer.pixels) munmap(buffer.pixels, buffer.bytes);
  buffer = WaylandFrames::Buffer{};
}

bool MakeBuffer(WaylandFrames* frames, WaylandFrames::Buffer& buffer, int w, int h) {
  const int stride = w * 4;
  buffer.bytes = size_t(stride) * h;
  int fd = memfd_create("quelmarda-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, off_t(buffer.bytes)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  buffer.pixels = static_cast<uint32_t*>(memory);
  // Black, and every page of it in memory now, before the first fade.
  std::memset(buffer.pixels, 0, buffer.bytes);
  wl_shm_pool* pool = wl_shm_create_pool(frames->shm, fd, int32_t(buffer.bytes));
  buffer.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  close(fd);
  wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
  return true;
}

// Dispatches our queue's events, waiting for the connection up to `timeoutMs` when none are queued.
void DispatchOurs(WaylandFrames* frames, int timeoutMs) {
  if (wl_display_prepare_read_queue(frames->own.display, frames->own.queue) != 0) {
    wl_display_dispatch_queue_pending(frames->own.display, frames->own.queue);
    return;
  }
  wl_display_flush(frames->own.display);
  pollfd fd{wl_display_get_fd(frames->own.display), POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) > 0) {
    wl_display_read_events(frames->own.display);
  } else {
    wl_display_cancel_read(frames->own.display);
  }
  wl_display_dispatch_queue_pending(frames->own.display, frames->own.queue);
}

// Waits until the buffer is released; false when the compositor kept it for the longest wait.
bool AwaitRelease(WaylandFrames* frames, WaylandFrames::Buffer& buffer) {
  const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
  wl_display_dispatch_queue_pending(frames->own.display, frames->own.queue);
  while (buffer.busy) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    DispatchOurs(frames, int(left.count()));
  }
  return true;
}

}  // namespace

WaylandFrames* OpenWaylandFrames(SDL_Window* window) {
  auto* frames = new WaylandFrames;
  if (!OpenOwnQueue(window, &kRegistryListener, frames, frames->own)) {
    delete frames;
    return nullptr;
  }
  if (!frames->shm) {
    CloseWaylandFrames(frames);
    return nullptr;
  }
  return frames;
}

void CloseWaylandFrames(WaylandFrames* frames) {
  if (!frames) return;
  for (auto& buffer : frames->buffers) FreeBuffer(buffer);
  if (frames->shm) wl_shm_destroy(frames->shm);
  CloseOwnQueue(frames->own);
  delete frames;
}

uint32_t* NextWaylandBuffer(WaylandFrames* frames, int w, int h, const PictureRect& picture, int& pitch) {
  if (w <= 0 || h <= 0) return nullptr;
  if (w != frames->w || h != frames->h) {
    // The buffers on the surface stay the compositor's until it lets them go.
    for (auto& buffer : frames->buffers) {
      if (buffer.buffer) AwaitRelease(frames, buffer);
      FreeBuffer(buffer);
    }
    for (auto& buffer : frames->buffers) {
      if (!MakeBuffer(frames, buffer, w, h)) return nullptr;
    }
    frames->w = w;
    frames->h = h;
    frames->next = 0;
  }
  frames->picture = picture;
  // The first buffer the compositor has let go, in turn.
  wl_display_dispatch_queue_pending(frames->own.display, frames->own.queue);
  for (int i = 0; i < int(frames->buffers.size()); ++i) {
    const int candidate = (frames->next + i) % int(frames->buffers.size());
    if (!frames->buffers[candidate].busy) {
      frames->next = candidate;
      break;
    }
  }
  auto& buffer = frames->buffers[frames->next];
  AwaitRelease(frames, buffer);  // a compositor that holds on to it for a second gets it back all the same
  pitch = w;
  return buffer.pixels + size_t(picture.y) * w + picture.x;
}

void ShowWaylandBuffer(WaylandFrames* frames, bool whole) {
  auto& buffer = frames->buffers[frames->next];
  wl_surface_attach(frames->own.surface, buffer.buffer, 0, 0);
  const PictureRect& p = frames->picture;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(frames->own.surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    if (whole) {
      wl_surface_damage_buffer(frames->own.surface, 0, 0, frames->w, frames->h);
    } else {
      wl_surface_damage_buffer(frames->own.surface, p.x, p.y, p.w, p.h);
    }
  } else {
    // Surface coordinates differ from the buffer's by its scale: the whole surface, to be sure.
    wl_surface_damage(frames->own.surface, 0, 0, INT32_MAX, INT32_MAX);
  }
  wl_surface_commit(frames->own.surface);
  wl_display_flush(frames->own.display);
  buffer.busy = true;
  frames->next = (frames->next + 1) % int(frames->buffers.size());
}

void AwaitWaylandFrames(WaylandFrames* frames) {
  // A round trip on our queue: the compositor has handled every request sent so far.
  wl_display_roundtrip_queue(frames->own.display, frames->own.queue);
}

}  // namespace pc::sdl
