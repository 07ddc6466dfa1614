#include "pc/sdl/x11_frames.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace pc::sdl {

struct X11Frames {
  Display* display = nullptr;  // ours: the completions of our copies come to us alone
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  int shift[3] = {0, 0, 0};  // red, green, blue
  struct Buffer {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool copying = false;  // sent; the server has not said it is done
  };
  std::array<Buffer, 2> buffers;
  int next = 0;
  int w = 0, h = 0;
  int completion = 0;  // the event type of a finished copy
};

namespace {

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

void FreeBuffer(X11Frames* frames, X11Frames::Buffer& buffer) {
  if (!buffer.image) return;
  XShmDetach(frames->display, &buffer.segment);
  XSync(frames->display, False);
  XDestroyImage(buffer.image);
  shmdt(buffer.segment.shmaddr);
  buffer = X11Frames::Buffer{};
}

bool MakeBuffer(X11Frames* frames, X11Frames::Buffer& buffer, int w, int h) {
  buffer.image = XShmCreateImage(frames->display, frames->visual, unsigned(frames->depth), ZPixmap, nullptr,
                                 &buffer.segment, unsigned(w), unsigned(h));
  if (!buffer.image) return false;
  if (buffer.image->bits_per_pixel != 32) {
    XDestroyImage(buffer.image);
    buffer.image = nullptr;
    return false;
  }
  buffer.segment.shmid = shmget(IPC_PRIVATE, size_t(buffer.image->bytes_per_line) * h, IPC_CREAT | 0600);
  if (buffer.segment.shmid < 0) {
    XDestroyImage(buffer.image);
    buffer.image = nullptr;
    return false;
  }
  buffer.segment.shmaddr = buffer.image->data = static_cast<char*>(shmat(buffer.segment.shmid, nullptr, 0));
  buffer.segment.readOnly = False;
  bool attached = buffer.segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(frames->display, &buffer.segment);
  XSync(frames->display, False);
  shmctl(buffer.segment.shmid, IPC_RMID, nullptr);  // gone once both sides let go
  if (attached) {
    // Black, and every page of it in memory now: at 4K, the faults of two
    // fresh buffers would hold up the first frames of a fade by tens of ms.
    std::memset(buffer.image->data, 0, size_t(buffer.image->bytes_per_line) * h);
  } else {
    if (buffer.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(buffer.segment.shmaddr);
    buffer.image->data = nullptr;
    XDestroyImage(buffer.image);
    buffer.image = nullptr;
    return false;
  }
  return true;
}

void AwaitCopy(X11Frames* frames, X11Frames::Buffer& buffer) {
  while (buffer.copying) {
    XEvent event;
    XNextEvent(frames->display, &event);
    if (event.type != frames->completion) continue;
    auto& done = reinterpret_cast<XShmCompletionEvent&>(event);
    for (auto& b : frames->buffers) {
      if (b.image && b.segment.shmseg == done.shmseg) b.copying = false;
    }
  }
}

}  // namespace

X11Frames* OpenX11Frames(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // Shared memory needs the server on this machine: the same display name.
  Display* display = XOpenDisplay(XDisplayString(info.info.x11.display));
  if (!display) return nullptr;
  if (!XShmQueryExtension(display)) {
    XCloseDisplay(display);
    return nullptr;
  }
  // SDL gives an OpenGL window a DirectColor visual where the server offers
  // one first (Xvfb does) and loads a straight ramp into its colour map, so
  // its pixels are laid out as TrueColor ones are.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  auto* frames = new X11Frames;
  frames->display = display;
  frames->window = info.info.x11.window;
  frames->gc = XCreateGC(display, frames->window, 0, nullptr);
  frames->visual = attributes.visual;
  frames->depth = attributes.depth;
  frames->shift[0] = ShiftOf(attributes.visual->red_mask);
  frames->shift[1] = ShiftOf(attributes.visual->green_mask);
  frames->shift[2] = ShiftOf(attributes.visual->blue_mask);
  frames->completion = XShmGetEventBase(display) + ShmCompletion;
  return frames;
}

void CloseX11Frames(X11Frames* frames) {
  if (!frames) return;
  for (auto& buffer : frames->buffers) {
    buffer.copying = false;
    FreeBuffer(frames, buffer);
  }
  XFreeGC(frames->display, frames->gc);
  XCloseDisplay(frames->display);
  delete frames;
}

uint32_t X11Pixel(const X11Frames* frames, uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) << frames->shift[0]) | (((rgb >> 8) & 0xFF) << frames->shift[1]) |
         ((rgb & 0xFF) << frames->shift[2]);
}

uint32_t* NextX11Buffer(X11Frames* frames, int w, int h, int& pitch) {
  if (w != frames->w || h != frames->h) {
    for (auto& buffer : frames->buffers) {
      AwaitCopy(frames, buffer);
      FreeBuffer(frames, buffer);
    }
    for (auto& buffer : frames->buffers) {
      if (!MakeBuffer(frames, buffer, w, h)) return nullptr;
    }
    frames->w = w;
    frames->h = h;
  }
  auto& buffer = frames->buffers[frames->next];
  AwaitCopy(frames, buffer);
  pitch = buffer.image->bytes_per_line / 4;
  return reinterpret_cast<uint32_t*>(buffer.image->data);
}

void ShowX11Buffer(X11Frames* frames, int x, int y, bool clear) {
  auto& buffer = frames->buffers[frames->next];
  if (clear) {
    XSetForeground(frames->display, frames->gc, 0);
    XFillRectangle(frames->display, frames->window, frames->gc, 0, 0, 65535, 65535);
  }
  XShmPutImage(frames->display, frames->window, frames->gc, buffer.image, 0, 0, x, y, unsigned(frames->w),
               unsigned(frames->h), True);
  XFlush(frames->display);
  buffer.copying = true;
  frames->next = 1 - frames->next;
}

void AwaitX11Frames(X11Frames* frames) {
  for (auto& buffer : frames->buffers) AwaitCopy(frames, buffer);
}

}  // namespace pc::sdl
