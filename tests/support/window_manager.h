// A desktop of the test's own for tests of window states: a private X server (Xvfb) with a window
// manager (openbox) on it. Xvfb alone has no manager, so nothing there is minimised, maximised,
// framed or focused the way a desktop does it; and a manager on the display that other tests
// share would change their windows too, so each user gets a display of its own.
//
//   tests::WindowManager wm;                 // before GTK starts: it sets DISPLAY of this process
//   if (!wm.ok()) GTEST_SKIP() << wm.error();
//   gtk_init(nullptr, nullptr);              // and every child started later inherits DISPLAY
#pragma once

#include <string>

#include <sys/types.h>

namespace tests {

class WindowManager {
 public:
  // Starts Xvfb (1920 by 1080, 24 bits) on a free display and openbox on it, waits until openbox
  // manages the screen (at most 60 s), then points DISPLAY of this process at that display.
  WindowManager();
  // Stops openbox and the X server and waits for both; DISPLAY is set back.
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  [[nodiscard]] bool ok() const { return error_.empty(); }
  // Why it is not running.
  [[nodiscard]] const std::string& error() const { return error_; }
  // The display's name, ":N".
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string display_;
  std::string previous_display_;
  bool had_display_ = false;
  std::string error_;
};

}  // namespace tests
