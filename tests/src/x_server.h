// Reading the windows of a running program from the X server, and closing them as a window
// manager would.
//
//   tests::XServer x;
//   auto window = x.wait_for_window(pid, 20s);
//   EXPECT_EQ(x.title(*window), "Quillora");
//   x.request_close(*window);
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tests {

struct Geometry {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

struct SizeHints {
  std::optional<std::pair<int, int>> min_size;
  std::optional<std::pair<int, int>> max_size;
};

class XServer {
 public:
  XServer();  // opens $DISPLAY; `ok()` tells whether that worked
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  [[nodiscard]] bool ok() const { return display_ != nullptr; }
  [[nodiscard]] std::pair<int, int> screen_size() const;

  // The mapped top-level window of process `pid` whose title is `title`, waiting for it.
  [[nodiscard]] std::optional<unsigned long> wait_for_window(pid_t pid, const std::string& title,
                                                             std::chrono::milliseconds timeout);

  [[nodiscard]] std::string title(unsigned long window) const;           // _NET_WM_NAME, else WM_NAME
  [[nodiscard]] Geometry geometry(unsigned long window) const;           // position on the root window
  [[nodiscard]] SizeHints size_hints(unsigned long window) const;        // WM_NORMAL_HINTS
  [[nodiscard]] std::vector<unsigned long> icon(unsigned long window) const;  // _NET_WM_ICON: w, h, pixels...

  // Asks the window manager to minimise the window, as its minimise button does.
  void iconify(unsigned long window);
  // Whether the window is minimised (WM_STATE iconic) or shown (WM_STATE normal and viewable),
  // as the window manager has left it.
  [[nodiscard]] bool is_iconic(unsigned long window) const;
  [[nodiscard]] bool is_shown(unsigned long window) const;
  // Whether the input focus is on the window or inside it.
  [[nodiscard]] bool has_focus(unsigned long window) const;
  // Opens a small window of the test's own and asks the window manager to make it the active
  // window, taking the focus from the others. It goes with the connection.
  unsigned long open_active_window();

  // Sends WM_DELETE_WINDOW, as a window manager's close button does.
  void request_close(unsigned long window);

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace tests
