#include "tests/support/window_manager.h"

// gtest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

namespace {

// The manager frames a new window: its parent is no longer the root window.
TEST(WindowManager, FramesTheWindowsOfTheDisplay) {
  tests::WindowManager wm;
  ASSERT_TRUE(wm.ok()) << wm.error();
  Display* display = XOpenDisplay(nullptr);  // the private display
  ASSERT_EQ(std::string(DisplayString(display)), wm.display());
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != ReparentNotify);
  EXPECT_NE(event.xreparent.parent, DefaultRootWindow(display));
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
