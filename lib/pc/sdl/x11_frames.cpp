#include "pc/sdl/x11_frames.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/draw_path.h"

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
  unsigned copied = 0;  // buffers copied since TakeX11Copied last asked
  bool shared = false;  // through shared memory; else the rows go through the connection
  // Without shared memory: the distinct rows, in our memory and in a pixmap of
  // the server's; where the server widens them, narrow in our memory and in a
  // pixmap of their own, widened into the rows' pixmap.
  XRenderPictFormat* format = nullptr;  // the visual's, where the server has RENDER
  XImage* rows = nullptr;
  Pixmap rowsPixmap = 0;
  int rowsW = 0, rowsH = 0;
  Pixmap narrowPixmap = 0;
  Picture narrowPicture = 0, rowsPicture = 0;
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

// An attach the server refuses (BadAccess from a server in another IPC
// namespace, or on another machine behind the same display name) is expected:
// it is caught here, on our own connection, and never reaches the handler
// that ends the program on an X error.
Display* trappedDisplay = nullptr;
bool trappedError = false;
XErrorHandler untrappedHandler = nullptr;

int TrapError(Display* display, XErrorEvent* error) {
  if (display == trappedDisplay) {
    trappedError = true;
    return 0;
  }
  return untrappedHandler ? untrappedHandler(display, error) : 0;
}

bool AttachTrapped(Display* display, XShmSegmentInfo& segment) {
  trappedDisplay = display;
  trappedError = false;
  untrappedHandler = XSetErrorHandler(TrapError);
  bool attached = XShmAttach(display, &segment);
  XSync(display, False);
  XSetErrorHandler(untrappedHandler);
  trappedDisplay = nullptr;
  return attached && !trappedError;
}

void FreeBuffer(X11Frames* frames, X11Frames::Buffer& buffer) {
  if (!buffer.image) return;
  XShmDetach(frames->display, &buffer.segment);
  XSync(frames->display, False);
  buffer.image->data = nullptr;
  XDestroyImage(buffer.image);
  shmdt(buffer.segment.shmaddr);
  buffer = X11Frames::Buffer{};
}

bool MakeSharedBuffer(X11Frames* frames, X11Frames::Buffer& buffer, int w, int h) {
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
  bool attached = buffer.segment.shmaddr != reinterpret_cast<char*>(-1) && AttachTrapped(frames->display, buffer.segment);
  shmctl(buffer.segment.shmid, IPC_RMID, nullptr);  // gone once both sides let go
  if (attached) {
    // Black, and every page of it in memory now: at 4K, the faults of two
    // fresh buffers would hold up the first frames of a fade by tens of ms.
    std::memset(buffer.image->data, 0, size_t(buffer.image->bytes_per_line) * h);
  } else {
    if (buffer.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(buffer.segment.shmaddr);
    buffer.image->data = nullptr;
    XDestroyImage(buffer.image);
    buffer = X11Frames::Buffer{};
    return false;
  }
  return true;
}

bool MakeBuffer(X11Frames* frames, X11Frames::Buffer& buffer, int w, int h) {
  if (frames->shared && MakeSharedBuffer(frames, buffer, w, h)) return true;
  frames->shared = false;  // no shared memory with this server: the rows serve from now on
  return false;
}

void FreeRows(X11Frames* frames) {
  if (frames->rows) XDestroyImage(frames->rows);  // frees the pixels too
  if (frames->narrowPicture) XRenderFreePicture(frames->display, frames->narrowPicture);
  if (frames->rowsPicture) XRenderFreePicture(frames->display, frames->rowsPicture);
  if (frames->narrowPixmap) XFreePixmap(frames->display, frames->narrowPixmap);
  if (frames->rowsPixmap) XFreePixmap(frames->display, frames->rowsPixmap);
  frames->rows = nullptr;
  frames->narrowPicture = frames->rowsPicture = 0;
  frames->narrowPixmap = frames->rowsPixmap = 0;
  frames->rowsW = frames->rowsH = 0;
}

bool MakeRows(X11Frames* frames, int columns, int w, int h) {
  frames->rows = XCreateImage(frames->display, frames->visual, unsigned(frames->depth), ZPixmap, 0, nullptr,
                              unsigned(columns), unsigned(h), 32, 0);
  if (!frames->rows) return false;
  if (frames->rows->bits_per_pixel != 32) {
    FreeRows(frames);
    return false;
  }
  const size_t bytes = size_t(frames->rows->bytes_per_line) * h;
  frames->rows->data = static_cast<char*>(std::calloc(bytes, 1));
  if (!frames->rows->data) {
    FreeRows(frames);
    return false;
  }
  frames->rowsPixmap = XCreatePixmap(frames->display, frames->window, unsigned(w), unsigned(h), unsigned(frames->depth));
  if (columns != w) {
    frames->narrowPixmap =
        XCreatePixmap(frames->display, frames->window, unsigned(columns), unsigned(h), unsigned(frames->depth));
    frames->narrowPicture = XRenderCreatePicture(frames->display, frames->narrowPixmap, frames->format, 0, nullptr);
    XRenderSetPictureFilter(frames->display, frames->narrowPicture, FilterNearest, nullptr, 0);
    frames->rowsPicture = XRenderCreatePicture(frames->display, frames->rowsPixmap, frames->format, 0, nullptr);
  }
  frames->rowsW = w;
  frames->rowsH = h;
  return true;
}

// Widens the narrow rows into the rows' pixmap, one scaling for each stretch.
void WidenRows(X11Frames* frames, std::span<const ColumnStretch> stretches) {
  for (const ColumnStretch& stretch : stretches) {
    XTransform scale = {{{StretchScale(stretch.length), 0, XDoubleToFixed(stretch.firstRun)},
                         {0, XDoubleToFixed(1), 0},
                         {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(frames->display, frames->narrowPicture, &scale);
    XRenderComposite(frames->display, PictOpSrc, frames->narrowPicture, None, frames->rowsPicture, 0, 0, 0, 0,
                     stretch.start, 0, unsigned(stretch.runs) * stretch.length, unsigned(frames->rowsH));
  }
}

void NoteCopied(X11Frames* frames, const XEvent& event) {
  if (event.type != frames->completion) return;
  auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
  for (size_t i = 0; i < frames->buffers.size(); ++i) {
    auto& b = frames->buffers[i];
    if (b.image && b.copying && b.segment.shmseg == done.shmseg) {
      b.copying = false;
      frames->copied |= 1u << i;
    }
  }
}

void AwaitCopy(X11Frames* frames, X11Frames::Buffer& buffer) {
  while (buffer.copying) {
    XEvent event;
    XNextEvent(frames->display, &event);
    NoteCopied(frames, event);
  }
}

}  // namespace

X11Frames* OpenX11Frames(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // The same display name: a connection of our own to the same server.
  const char* name = XDisplayString(info.info.x11.display);
  Display* display = XOpenDisplay(name);
  if (!display) return nullptr;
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
  // No expose events for copies from our own pixmap: the rows' copies would send thousands a frame.
  XGCValues values{};
  values.graphics_exposures = False;
  frames->gc = XCreateGC(display, frames->window, GCGraphicsExposures, &values);
  frames->visual = attributes.visual;
  frames->depth = attributes.depth;
  frames->shift[0] = ShiftOf(attributes.visual->red_mask);
  frames->shift[1] = ShiftOf(attributes.visual->green_mask);
  frames->shift[2] = ShiftOf(attributes.visual->blue_mask);
  // A segment id means nothing to a server on another machine, or names
  // another process's segment there: shared memory only with a local server.
  frames->shared = DisplayIsLocal(name) && XShmQueryExtension(display);
  if (frames->shared) frames->completion = XShmGetEventBase(display) + ShmCompletion;
  int renderEvents = 0, renderErrors = 0;
  if (XRenderQueryExtension(display, &renderEvents, &renderErrors)) {
    XRenderPictFormat* format = XRenderFindVisualFormat(display, attributes.visual);
    if (format && format->depth == attributes.depth) frames->format = format;
  }
  return frames;
}

void CloseX11Frames(X11Frames* frames) {
  if (!frames) return;
  for (auto& buffer : frames->buffers) {
    buffer.copying = false;
    FreeBuffer(frames, buffer);
  }
  FreeRows(frames);
  XFreeGC(frames->display, frames->gc);
  XCloseDisplay(frames->display);
  delete frames;
}

uint32_t X11Pixel(const X11Frames* frames, uint32_t rgb) {
  return (((rgb >> 16) & 0xFF) << frames->shift[0]) | (((rgb >> 8) & 0xFF) << frames->shift[1]) |
         ((rgb & 0xFF) << frames->shift[2]);
}

uint32_t* NextX11Buffer(X11Frames* frames, int w, int h, int& pitch) {
  if (!frames->shared) return nullptr;
  if (w != frames->w || h != frames->h) {
    for (auto& buffer : frames->buffers) {
      AwaitCopy(frames, buffer);
      FreeBuffer(frames, buffer);
    }
    for (auto& buffer : frames->buffers) {
      if (!MakeBuffer(frames, buffer, w, h)) {
        for (auto& made : frames->buffers) FreeBuffer(frames, made);
        frames->w = frames->h = 0;
        return nullptr;
      }
    }
    frames->w = w;
    frames->h = h;
  }
  auto& buffer = frames->buffers[frames->next];
  AwaitCopy(frames, buffer);
  pitch = buffer.image->bytes_per_line / 4;
  return reinterpret_cast<uint32_t*>(buffer.image->data);
}

int ShowX11Buffer(X11Frames* frames, int x, int y, bool clear) {
  const int sent = frames->next;
  auto& buffer = frames->buffers[sent];
  if (clear) {
    XSetForeground(frames->display, frames->gc, 0);
    XFillRectangle(frames->display, frames->window, frames->gc, 0, 0, 65535, 65535);
  }
  XShmPutImage(frames->display, frames->window, frames->gc, buffer.image, 0, 0, x, y, unsigned(frames->w),
               unsigned(frames->h), True);
  XFlush(frames->display);
  buffer.copying = true;
  frames->next = 1 - frames->next;
  return sent;
}

bool X11FramesWiden(const X11Frames* frames) { return frames->format != nullptr; }

uint32_t* NextX11Rows(X11Frames* frames, int columns, int w, int rows, int& pitch) {
  if (!frames->rows || columns != frames->rows->width || w != frames->rowsW || rows != frames->rowsH) {
    FreeRows(frames);
    if (!MakeRows(frames, columns, w, rows)) return nullptr;
  }
  // The server takes the requests in order: the rows of the last frame are
  // copied before this frame's reach the pixmap, so one buffer serves.
  pitch = frames->rows->bytes_per_line / 4;
  return reinterpret_cast<uint32_t*>(frames->rows->data);
}

void ShowX11Rows(X11Frames* frames, int x, int y0, std::span<const ColumnStretch> stretches,
                 std::span<const uint16_t> rowOf, bool clear) {
  if (clear) {
    XSetForeground(frames->display, frames->gc, 0);
    XFillRectangle(frames->display, frames->window, frames->gc, 0, 0, 65535, 65535);
  }
  const unsigned w = unsigned(frames->rowsW);
  const bool narrow = frames->narrowPixmap != 0;
  XPutImage(frames->display, narrow ? frames->narrowPixmap : frames->rowsPixmap, frames->gc, frames->rows, 0, 0, 0, 0,
            unsigned(frames->rows->width), unsigned(frames->rowsH));
  if (narrow) WidenRows(frames, stretches);
  // One copy for each run of output rows that are consecutive distinct rows.
  for (size_t y = 0; y < rowOf.size();) {
    size_t run = 1;
    while (y + run < rowOf.size() && rowOf[y + run] == rowOf[y] + run) ++run;
    XCopyArea(frames->display, frames->rowsPixmap, frames->window, frames->gc, 0, rowOf[y], w, unsigned(run), x,
              y0 + int(y));
    y += run;
  }
  XFlush(frames->display);
}

void AwaitX11Frames(X11Frames* frames) {
  for (auto& buffer : frames->buffers) AwaitCopy(frames, buffer);
  if (!frames->shared) XSync(frames->display, False);  // the rows' requests are done once it answers
}

bool X11FramesShared(const X11Frames* frames) { return frames->shared; }

int X11FramesConnection(const X11Frames* frames) { return ConnectionNumber(frames->display); }

unsigned TakeX11Copied(X11Frames* frames) {
  while (XPending(frames->display) > 0) {
    XEvent event;
    XNextEvent(frames->display, &event);
    NoteCopied(frames, event);
  }
  return std::exchange(frames->copied, 0u);
}

}  // namespace pc::sdl
