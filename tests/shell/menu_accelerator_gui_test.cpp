// Accelerators of the window menu pressed on the X server's keyboard through XTest, as a user
// would, while the window has the input focus; a popup while another client holds the pointer.
#include "tests/shell/menu_fixture.h"

// Last: Xlib's macros (None, True, Status...) would clash with the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace menu_tests {
namespace {

class Keyboard {
 public:
  Keyboard() : display_(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

  [[nodiscard]] bool available() const {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
  }
  // Gives `window` the input focus of the X server (there is no window manager to give it).
  void focus(GtkWidget* window) {
    XSetInputFocus(display_, gdk_x11_window_get_xid(gtk_widget_get_window(window)), RevertToParent, CurrentTime);
    settle();
  }
  // Presses and releases `key` while holding `modifier`.
  void press(KeySym modifier, KeySym key) {
    const KeyCode held = XKeysymToKeycode(display_, modifier), pressed = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, held, True, CurrentTime);
    XTestFakeKeyEvent(display_, pressed, True, CurrentTime);
    XTestFakeKeyEvent(display_, pressed, False, CurrentTime);
    XTestFakeKeyEvent(display_, held, False, CurrentTime);
    settle();
  }

 private:
  void settle() {
    XFlush(display_);
    tests::spin_for(50ms);
  }
  Display* display_;
};

TEST_F(MenuTest, AnAcceleratorPressedInTheWindowActivatesItsItem) {
  Keyboard keyboard;
  if (!keyboard.available()) GTEST_SKIP() << "the X server has no XTest";
  const auto made = ok("new", R"({kind: 'Menu', handler: channel(), options: {items: [{text: 'File', items: [
      {id: 'open', text: 'Open', accelerator: '<Control>o'}]}]}})");
  ASSERT_EQ(ok("set_as_window_menu", "{rid: " + made.at(0).dump() + "}"), nullptr);
  GtkWidget* window = GTK_WIDGET(window_->widget());
  ASSERT_TRUE(tests::spin_until(
      [&] { return gtk_widget_get_mapped(window) && gtk_widget_get_mapped(window_->menu_bar()); }));
  keyboard.focus(window);

  keyboard.press(XK_Control_L, XK_o);
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 1; })) << heard();
  EXPECT_EQ(heard()[0]["message"]["id"], "open");

  keyboard.press(XK_Control_L, XK_p);  // no accelerator names it
  tests::spin_for(100ms);
  EXPECT_EQ(heard().size(), 1u);

  // A changed accelerator is active at once, and the old one no longer is.
  const auto open = ok("get", "{rid: " + made.at(0).dump() + ", kind: 'Menu', id: 'open'}").at(0);
  ASSERT_EQ(ok("set_accelerator", "{rid: " + open.dump() + ", kind: 'MenuItem', accelerator: '<Alt>p'}"), nullptr);
  keyboard.press(XK_Control_L, XK_o);
  keyboard.press(XK_Alt_L, XK_p);
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 2; })) << heard();
  tests::spin_for(100ms);
  EXPECT_EQ(heard().size(), 2u) << heard();
  EXPECT_EQ(heard()[1]["message"]["id"], "open");

  // Without an accelerator the keys reach the page again.
  ASSERT_EQ(ok("set_accelerator", "{rid: " + open.dump() + ", kind: 'MenuItem', accelerator: null}"), nullptr);
  keyboard.press(XK_Alt_L, XK_p);
  tests::spin_for(100ms);
  EXPECT_EQ(heard().size(), 2u);
}

TEST_F(MenuTest, APopupThatCannotTakeThePointerIsRefusedAndLetGo) {
  Display* other = XOpenDisplay(nullptr);  // another client of the same X server
  ASSERT_TRUE(other);
  const auto made = ok("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'A'}]}}");
  const auto menu = object(made.at(0));
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->widget())); }));
  ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0L,
                         0L, CurrentTime),
            GrabSuccess);
  XSync(other, False);

  EXPECT_EQ(call("popup", "{rid: " + made.at(0).dump() + ", kind: 'Menu'}"),
            json({{"err", "menu error: the popup could not take the pointer and keyboard, which another program holds"}}));
  EXPECT_TRUE(menu->shells.empty()) << "a popup that never showed is kept for good";

  XUngrabPointer(other, CurrentTime);
  XCloseDisplay(other);
  EXPECT_EQ(ok("popup", "{rid: " + made.at(0).dump() + ", kind: 'Menu'}"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1 && gtk_widget_get_mapped(menu->shells[0]); }));
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu->shells[0]));
  EXPECT_TRUE(tests::spin_until([&] { return menu->shells.empty(); }));
}

}  // namespace
}  // namespace menu_tests
