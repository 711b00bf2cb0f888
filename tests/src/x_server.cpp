/*
 * Finds, inspects and controls windows of other programs through one Xlib connection, so that
 * tests can see what a program under test shows on the display. A test first gets a window id from
 * wait_for_window, or from open_active_window for a window of its own, and passes it to the other
 * methods. Reads of window properties go through the helper property, and a window that has
 * vanished yields empty or zero results. State changes are sent as requests that return before
 * they take effect, so a caller has to poll for the outcome.
 */
#include "tests/src/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace tests {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Returns the raw bytes of a window property, with `items` counting elements rather than bytes. A
// missing property, one of another type or a failed request gives an empty vector and `items` 0,
// so callers check `items` before they read through a cast pointer.
std::vector<unsigned char> property(Display* display, Window window, const char* name, Atom type, int& format,
                                    unsigned long& items) {
  Atom actual = None;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  items = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 24, False, type, &actual, &format,
                         &items, &after, &data) != Success ||
      !data)
    return {};
  // Xlib hands out format 32 data as C longs, which take 8 bytes each on 64-bit Linux, not 4. A 32
  // by 32 icon has 2 + 1024 = 1026 items and thus 8208 bytes there.
  const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
  std::vector<unsigned char> bytes(data, data + items * unit);
  XFree(data);
  return bytes;
}

// Appends the descendants of `window`, parents before their children, but not `window` itself. The
// whole tree is needed because a window manager may put a program's window inside a frame of its
// own.
void collect_windows(Display* display, Window window, std::vector<Window>& all) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    all.push_back(children[i]);
    collect_windows(display, children[i], all);
  }
  if (children) XFree(children);
}

// Windows of other programs come and go while the tree is read; a request about one that is gone
// fails, which must not end the test (the default handler exits the process).
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The error handler applies to the whole process, not just to this connection. A null name makes
// Xlib take the display from DISPLAY; if that fails, display_ stays null.
XServer::XServer() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(&ignore_error); }


XServer::~XServer() {
  if (display_) XCloseDisplay(as_display(display_));
}

std::pair<int, int> XServer::screen_size() const {
  Display* display = as_display(display_);
  return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// Rescans the tree every 50 ms until a viewable window has exactly this pid and title. The
// deadline is checked before a scan, so a timeout of zero returns nullopt without looking.
std::optional<unsigned long> XServer::wait_for_window(pid_t pid, const std::string& title,
                                                      std::chrono::milliseconds timeout) {
  Display* display = as_display(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<Window> all;
    collect_windows(display, DefaultRootWindow(display), all);
    for (const Window window : all) {
      int format = 0;
      unsigned long items = 0;
      const auto pid_bytes = property(display, window, "_NET_WM_PID", XA_CARDINAL, format, items);
      // The item count is tested first because the bytes may be empty, and the pid is read as a
      // long because the property has format 32.
      if (items != 1 || *reinterpret_cast<const long*>(pid_bytes.data()) != pid) continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) continue;
      if (this->title(window) == title) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::string XServer::title(unsigned long window) const {
  Display* display = as_display(display_);
  int format = 0;
  unsigned long items = 0;
  // The UTF-8 title takes precedence; the older WM_NAME serves windows that have none or an empty
  // one.
  auto bytes = property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), format, items);
  if (bytes.empty()) bytes = property(display, window, "WM_NAME", XA_STRING, format, items);
  return std::string(bytes.begin(), bytes.end());
}

Geometry XServer::geometry(unsigned long window) const {
  Display* display = as_display(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame, so the window's origin is translated to root coordinates instead.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
}

SizeHints XServer::size_hints(unsigned long window) const {
  XSizeHints hints{};
  long supplied = 0;
  SizeHints result;
  if (!XGetWMNormalHints(as_display(display_), window, &hints, &supplied)) return result;
  // The flags tell which hints the program really set; a limit without its flag stays unset in the
  // result.
  if (hints.flags & PMinSize) result.min_size = std::pair{hints.min_width, hints.min_height};
  if (hints.flags & PMaxSize) result.max_size = std::pair{hints.max_width, hints.max_height};
  return result;
}

// Gives width, height and then one value per pixel, or an empty vector when the window has no
// icon.
std::vector<unsigned long> XServer::icon(unsigned long window) const {
  int format = 0;
  unsigned long items = 0;
  const auto bytes = property(as_display(display_), window, "_NET_WM_ICON", XA_CARDINAL, format, items);
  const auto* values = reinterpret_cast<const unsigned long*>(bytes.data());
  return std::vector<unsigned long>(values, values + items);
}

void XServer::iconify(unsigned long window) {
  Display* display = as_display(display_);
  XIconifyWindow(display, window, DefaultScreen(display));
  // Xlib buffers requests, and nothing here waits for a reply, so without the flush the request
  // could stay unsent.
  XFlush(display);
}

namespace {

constexpr long normal_state = 1;
constexpr long iconic_state = 3;

// Reads the state that the window manager records on the window; 0 stands for a window without
// one.
long wm_state(Display* display, Window window) {
  int format = 0;
  unsigned long items = 0;
  const Atom type = XInternAtom(display, "WM_STATE", False);
  const auto bytes = property(display, window, "WM_STATE", type, format, items);
  if (items < 1) return 0;
  return *reinterpret_cast<const long*>(bytes.data());
}

}  // namespace

bool XServer::is_iconic(unsigned long window) const {
  return wm_state(as_display(display_), window) == iconic_state;
}

// Needs both the recorded state and the map state, since a window is viewable only when its
// ancestors are mapped too.
bool XServer::is_shown(unsigned long window) const {
  Display* display = as_display(display_);
  XWindowAttributes attributes{};
  return wm_state(display, window) == normal_state && XGetWindowAttributes(display, window, &attributes) &&
         attributes.map_state == IsViewable;
}

bool XServer::has_focus(unsigned long window) const {
  Display* display = as_display(display_);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  // The toolkit keeps the focus on a child of its window.
  while (focused != 0 && focused != PointerRoot) {
    if (focused == window) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, focused, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    // The top-level window has been compared by now, so reaching the root means that the focus
    // lies in another window's tree.
    if (parent == root) return false;
    focused = parent;
  }
  return false;
}

// Opens a 200 by 100 window and asks the window manager to activate it, which can take the focus
// from the program under test. The window belongs to this connection and goes away when that
// closes.
unsigned long XServer::open_active_window() {
  Display* display = as_display(display_);
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, 200, 100, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  // Source 2: the request comes from a pager, which managers obey without focus-stealing rules.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  // Window managers listen for such requests on the root window through these two masks, so the
  // event goes there and names its target in the window field.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return window;
}

// Sends the message a window manager sends when the user closes a window, so the program runs its
// own closing steps and can exit normally.
void XServer::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace tests
