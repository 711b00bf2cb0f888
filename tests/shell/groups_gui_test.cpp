// The built-in command groups driven from a page in a real window of the shell, on a display of
// the test's own with a window manager, each answer set against what the X server reports.
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "shell/groups/image_resource.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "tests/support/http_server.h"
#include "tests/support/shell_window.h"
#include "tests/support/web_view_fixture.h"

// Xlib last: its macros (Success, None, Bool) would break the headers above.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace quillora;
using namespace std::chrono_literals;
using nlohmann::json;

// The display with its window manager, started before GTK opens one.
class DesktopEnvironment final : public testing::Environment {
 public:
  // Runs once, before the first test. The manager is started here and not in a constructor,
  // because the environment object itself is created during static initialisation, before main.
  void SetUp() override {
    manager_.emplace();
    ASSERT_TRUE(manager_->ok()) << manager_->error();
    tests::keep_website_data_below_the_test();
    // A value inherited from the calling shell would otherwise still be set when the tests open
    // their windows.
    unsetenv("VELTO_WEBVIEW_AUTOMATION");
  }

 private:
  // Empty until SetUp fills it, then held as long as the environment, so all tests of the program
  // share one display.
  std::optional<tests::WindowManager> manager_;
};
// googletest takes ownership of the environment and deletes it, so this pointer must not be
// deleted. The variable is there to make the registration happen at static initialisation.
const auto* const desktop = testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// What the X server says of a window.
class XServer {
 public:
  // A connection of its own, apart from the toolkit's, so the answers come from the server and not
  // from what GTK remembers. It opens the display named by the environment, so an XServer has to
  // be made after the desktop environment is set up.
  XServer() : display_(XOpenDisplay(nullptr)) {}
  ~XServer() {
    if (display_) XCloseDisplay(display_);
  }
  Display* display() const { return display_; }

  struct Rectangle {
    int x, y;
    unsigned width, height;
  };
  // The window's area on the root window.
  Rectangle area(::Window window) const {
    // The x and y in these attributes are relative to the parent, which is the manager's frame
    // once the window has one, so only width and height are taken from here.
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0;
    int y = 0;
    ::Window child;
    // Translates the window's own corner to the root. A client area at 5,20 inside a frame at
    // 100,100 gives 105,120, where the attributes would have said 5,20.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)};
  }
  // The manager's frame around the window: its ancestor just below the root.
  ::Window frame(::Window window) const {
    // Climbs one parent at a time, since a manager may nest several windows between the root and
    // the client. A window without a frame is returned itself, and SetUp compares against that to
    // wait for the frame.
    for (;;) {
      ::Window root;
      ::Window parent;
      ::Window* children = nullptr;
      unsigned count = 0;
      XQueryTree(display_, window, &root, &parent, &children, &count);
      // The list of children is not used, but Xlib allocates it on each query and the caller has
      // to free it.
      if (children) XFree(children);
      // The parent is 0 only when the loop was given the root window, which has none.
      if (parent == root || parent == 0) return window;
      window = parent;
    }
  }
  std::vector<std::string> net_wm_state(::Window window) const {
    std::vector<std::string> names;
    for (const auto atom : atoms(window, "_NET_WM_STATE")) {
      // The name belongs to Xlib: it is copied into the vector before it is freed.
      char* name = XGetAtomName(display_, atom);
      names.emplace_back(name);
      XFree(name);
    }
    return names;
  }
  bool has_state(::Window window, const std::string& state) const {
    const auto states = net_wm_state(window);
    return std::find(states.begin(), states.end(), state) != states.end();
  }
  bool maximized(::Window window) const {
    // The two directions are separate states, and a window stretched in only one of them does not
    // count as maximised.
    return has_state(window, "_NET_WM_STATE_MAXIMIZED_VERT") && has_state(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  bool viewable(::Window window) const {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    // Viewable means that the window and all its ancestors are mapped, so a mapped client inside
    // an unmapped frame gives false.
    return attributes.map_state == IsViewable;
  }
  std::string title(::Window window) const {
    Atom type;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in units of four bytes, so at most 4096 bytes of title are read. A
    // property that is missing or of another type also returns Success, but with no items, and the
    // title comes out empty.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data)
      text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
  }
  // Whether the window asks for one size only (WM_NORMAL_HINTS minimum equal to maximum).
  bool fixed_size(::Window window) const {
    XSizeHints hints{};
    long supplied = 0;
    // False means that the window has set no such hints, and so has no fixed size.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return false;
    // The sizes mean something only when their flags are set. Without the flag checks, hints left
    // at zero would compare equal and pass for a fixed size.
    return (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
           hints.min_height == hints.max_height;
  }
  ::Window active_window() const {
    // The manager keeps this property on the root window. It holds a window id, not an atom, but
    // both arrive as 32-bit items, so the same reader serves.
    const auto windows = atoms(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
    return windows.empty() ? 0 : windows.front();
  }
  std::pair<int, int> pointer() const {
    ::Window root;
    ::Window child;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    // The first pair of coordinates is relative to the root. The second pair is relative to the
    // window asked about, here the root again, and is dropped.
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
  void move_pointer(int x, int y) const {
    // The -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    // Waits until the server has handled the motion, so that a pointer query or a button press
    // that follows finds the pointer in its new place.
    XSync(display_, False);
  }
  void button(bool pressed) const {
    // Button 1 is the primary one. The press goes to whatever lies under the pointer, so the
    // pointer has to be moved over the window first.
    XTestFakeButtonEvent(display_, 1, pressed, CurrentTime);
    XSync(display_, False);
  }

 private:
  // Reads a property made of 32-bit items, up to 1024 of them. A missing property is reported with
  // format 0 and gives an empty vector.
  std::vector<unsigned long> atoms(::Window window, const char* property) const {
    Atom type;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      // For format 32 Xlib hands back an array of C longs, which are 8 bytes each on 64-bit Linux.
      // Reading the data as 32-bit integers would mix in the padding.
      const auto* items = reinterpret_cast<unsigned long*>(data);
      values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
  }

  // Null when no display could be opened. The destructor checks for that, the queries do not.
  Display* display_;
};

// Each test gets its own server, shell and window, while the display and its manager are shared.
// State left on the display, such as a held button, would therefore reach the next test.
class GroupsTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.serve("/", "<title>front end</title><body style='margin:0'></body>");
    ASSERT_TRUE(server_.start());
    // open returns an error text, empty on success. The groups are added in the callback, which is
    // given the application while it is being opened.
    ASSERT_EQ(shell_.open(server_.url("/"),
                          [](shell::Application& app) {
                            // A failed assertion leaves only the lambda, so the remaining groups
                            // are not added, but the failure is still recorded against the test.
                            for (auto& group : shell::builtin_groups(app)) ASSERT_TRUE(app.add_plugin(std::move(group)));
                          }),
              "");
    app_ = &shell_.app();
    // A shared pointer, so that the window object can still be asked about its widget after the
    // application has closed the window.
    window_ = shell_.window();
    // Framed, shown and focused by the manager, and the focus seen by the toolkit too (it hears of
    // it after the X server has it).
    ASSERT_TRUE(tests::spin_until(
        [&] {
          // All four are needed: without a frame the outer area equals the inner one, and without
          // focus on both sides is_focused and the active window may disagree.
          return x_.frame(xid()) != xid() && x_.viewable(xid()) && x_.active_window() == xid() &&
                 gtk_window_is_active(window_->widget());
        },
        10s));
    // Lets events still under way be handled before a test notes positions and sizes.
    tests::spin_for(100ms);
  }

  WebKitWebView* view() const { return window_->web_view()->widget(); }
  ::Window xid() const { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window_->widget()))); }

  // The answer of `key` called by the page with `args` (a script expression): the result, or
  // {"rejected": error}.
  json invoke(const std::string& key, const std::string& args = "{}") {
    // The key is pasted between single quotes and the arguments are pasted as script, so neither
    // is escaped. A rejection is caught in the page and returned as a value, which lets a test
    // compare errors in the same way as results.
    return tests::evaluate(view(), "try { return await window.__VELTO_INTERNALS__.invoke('" + key + "', " + args +
                                       "); } catch (error) { return {rejected: error}; }");
  }
  static json rejected(std::string text) { return {{"rejected", std::move(text)}}; }

  json window(const std::string& command, const std::string& args = "{}") {
    return invoke("plugin:window|" + command, args);
  }

  // nlohmann::json compares numbers by value, so these integers also match an answer that arrives
  // as a floating-point number.
  static json position(int x, int y) { return {{"x", x}, {"y", y}}; }
  static json size(unsigned width, unsigned height) { return {{"width", width}, {"height", height}}; }

  // Members are destroyed from the last to the first: the window pointer is let go, then the shell
  // closes, and only then does the server that its page came from stop.
  XServer x_;
  tests::HttpServer server_;
  tests::ShellWindow shell_;
  shell::Application* app_ = nullptr;
  std::shared_ptr<shell::Window> window_;
};

TEST_F(GroupsTest, WindowQueriesAnswerWhatTheXServerReports) {
  const auto inner = x_.area(xid());
  const auto outer = x_.area(x_.frame(xid()));
  EXPECT_EQ(window("inner_position"), position(inner.x, inner.y));
  EXPECT_EQ(window("inner_size"), size(inner.width, inner.height));
  EXPECT_EQ(window("outer_position"), position(outer.x, outer.y));
  EXPECT_EQ(window("outer_size"), size(outer.width, outer.height));
  // Guards the comparisons above: were both areas the same, swapping the inner and outer answers
  // would go unnoticed.
  EXPECT_GT(outer.width * outer.height, inner.width * inner.height) << "the manager's frame holds the client area";
  EXPECT_EQ(window("scale_factor"), 1.0);
  EXPECT_EQ(window("title"), x_.title(xid()));
  EXPECT_EQ(x_.title(xid()), "Quillora");
  EXPECT_EQ(window("is_visible"), true);
  EXPECT_EQ(window("is_focused"), true);
  EXPECT_EQ(window("is_minimized"), false);
  EXPECT_EQ(window("is_maximized"), false);
  EXPECT_EQ(window("is_fullscreen"), false);
  EXPECT_EQ(window("is_resizable"), true);
  EXPECT_EQ(window("is_maximizable"), true);
  EXPECT_EQ(window("is_minimizable"), true);
  EXPECT_EQ(window("is_closable"), true);
  EXPECT_EQ(window("is_decorated"), true);
  EXPECT_EQ(window("is_enabled"), true);
  EXPECT_EQ(window("is_always_on_top"), false);
  EXPECT_EQ(window("theme"), "light");

  // Xvfb's one screen of 1920 by 1080, with no panel taking a part of it.
  const auto monitor = window("current_monitor");
  ASSERT_TRUE(monitor.is_object()) << monitor;
  std::vector<std::string> members;
  for (const auto& [name, value] : monitor.items()) members.push_back(name);
  // The order of the members is read in the page, because nlohmann::json sorts the keys of an
  // object and would hide it.
  EXPECT_EQ(tests::evaluate(view(), "const m = await window.__VELTO_INTERNALS__.invoke('plugin:window|current_monitor');"
                                    " return Object.keys(m)"),
            json({"name", "size", "position", "workArea", "scaleFactor"}));
  EXPECT_EQ(monitor["size"], size(1920, 1080));
  EXPECT_EQ(monitor["position"], position(0, 0));
  EXPECT_EQ(monitor["workArea"], json({{"position", position(0, 0)}, {"size", size(1920, 1080)}}));
  EXPECT_EQ(monitor["scaleFactor"], 1.0);
  EXPECT_TRUE(monitor["name"].is_string() || monitor["name"].is_null()) << monitor;
  EXPECT_EQ(window("primary_monitor"), monitor);
  EXPECT_EQ(window("available_monitors"), json::array({monitor}));
  // The screen covers x from 0 up to but not including 1920: 1919.5 still lies on it, while 1920
  // is the first position past the right edge and gives null.
  EXPECT_EQ(window("monitor_from_point", "{x: 1919.5, y: 0}"), monitor);
  EXPECT_EQ(window("monitor_from_point", "{x: 1920, y: 10}"), nullptr);
  EXPECT_EQ(window("monitor_from_point", "{x: 'left', y: 10}"),
            rejected("invalid args `x` for command `monitor_from_point`: invalid type: string \"left\", expected f64"));

  // The pointer is placed through the server and read back there first, so a failed move is not
  // blamed on the command.
  x_.move_pointer(321, 123);
  const auto [px, py] = x_.pointer();
  ASSERT_EQ(px, 321);
  EXPECT_EQ(window("cursor_position"), json({{"x", 321.0}, {"y", 123.0}}));
  EXPECT_EQ(window("get_all_windows"), json({"main"}));
}

TEST_F(GroupsTest, TheLabelRuleActsOnTheCallersWindowUnlessAnotherIsNamed) {
  gtk_window_set_title(window_->widget(), "renamed");
  // The title is changed through the toolkit, so the test waits until the server has it too.
  ASSERT_TRUE(tests::spin_until([&] { return x_.title(xid()) == "renamed"; }));
  // A missing, null or empty label and the window's own name all lead to the caller's window.
  for (const char* args : {"{}", "{label: null}", "{label: ''}", "{label: 'main'}"})
    EXPECT_EQ(window("title", args), "renamed") << args;
  EXPECT_EQ(window("title", "{label: 'elsewhere'}"), rejected("window not found"));
  EXPECT_EQ(window("minimize", "{label: 'elsewhere'}"), rejected("window not found"));
  EXPECT_EQ(window("title", "{label: 7}"),
            rejected("invalid args `label` for command `title`: invalid type: integer `7`, expected a string"));

  EXPECT_EQ(invoke("plugin:webview|get_all_webviews"), json::parse(R"([{"window_label": "main", "label": "main"}])"));
  const auto inner = x_.area(xid());
  // The position is relative to the window, not to the screen, and the size is the whole client
  // area: the web view fills the window.
  EXPECT_EQ(invoke("plugin:webview|webview_position"), position(0, 0));
  EXPECT_EQ(invoke("plugin:webview|webview_size", "{label: 'main'}"), size(inner.width, inner.height));
  EXPECT_EQ(invoke("plugin:webview|webview_size", "{label: 'other'}"), rejected("webview not found"));
}

TEST_F(GroupsTest, MinimizeAndMaximizeReachTheWindowManager) {
  // Null means only that the request was made. The manager carries it out later, which is why the
  // state is waited for each time.
  EXPECT_EQ(window("toggle_maximize"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return x_.maximized(xid()); })) << testing::PrintToString(x_.net_wm_state(xid()));
  // The server's view comes first and the command's after it, because the command answers from the
  // toolkit's state, which follows.
  EXPECT_TRUE(tests::spin_until([&] { return window("is_maximized") == true; }));
  EXPECT_EQ(window("toggle_maximize"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return !x_.maximized(xid()); }));
  // The toggle below asks the toolkit, which hears of the restore after the X server has it.
  ASSERT_TRUE(tests::spin_until([&] { return window("is_maximized") == false; }));

  // A double click's toggle: maximises a resizable window, then restores it.
  EXPECT_EQ(window("internal_toggle_maximize"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return x_.maximized(xid()); }));
  EXPECT_TRUE(tests::spin_until([&] { return window("is_maximized") == true; }));
  EXPECT_EQ(window("internal_toggle_maximize"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return !x_.maximized(xid()); }));
  EXPECT_TRUE(tests::spin_until([&] { return window("is_maximized") == false; }));

  // Not resizable: the toggle does nothing at all.
  EXPECT_FALSE(x_.fixed_size(xid()));
  // The toolkit expresses this as equal minimum and maximum sizes in the window's hints, and
  // fixed_size waits for exactly that.
  gtk_window_set_resizable(window_->widget(), FALSE);
  ASSERT_TRUE(tests::spin_until([&] { return x_.fixed_size(xid()); }));
  EXPECT_EQ(window("is_resizable"), false);
  EXPECT_EQ(window("is_maximizable"), false);
  EXPECT_EQ(window("internal_toggle_maximize"), nullptr);
  // An unwanted maximise would arrive only after a delay. Without this pause the checks below
  // could pass before it had shown.
  tests::spin_for(300ms);
  EXPECT_FALSE(x_.maximized(xid()));
  EXPECT_EQ(window("is_maximized"), false);

  // Minimising still works on the window that was made not resizable above.
  EXPECT_EQ(window("minimize"), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return x_.has_state(xid(), "_NET_WM_STATE_HIDDEN"); }))
      << testing::PrintToString(x_.net_wm_state(xid()));
  // The manager marks the window hidden, unmaps it and moves the focus away one after the other.
  EXPECT_TRUE(tests::spin_until([&] { return !x_.viewable(xid()); }));
  EXPECT_TRUE(tests::spin_until([&] { return window("is_minimized") == true; }));
  EXPECT_TRUE(tests::spin_until([&] { return window("is_focused") == false; }));
  EXPECT_TRUE(tests::spin_until([&] { return x_.active_window() != xid(); }));

  // Hidden by the program: not visible, nor mapped.
  gtk_widget_hide(GTK_WIDGET(window_->widget()));
  // Asked without waiting, since gtk_widget_hide clears the widget's visible flag before it
  // returns.
  EXPECT_EQ(window("is_visible"), false);
  EXPECT_TRUE(tests::spin_until([&] { return !x_.viewable(xid()); }));
}

TEST_F(GroupsTest, CloseIsTheCloseRequestThatAListeningPageKeepsOpen) {
  // The result is the id of the listener, which the unlisten call below needs. The counter is kept
  // on the page's window object so that later evaluations can read it.
  const auto listener = tests::evaluate(view(), R"(
    const i = window.__VELTO_INTERNALS__;
    window.heard = 0;
    return await i.invoke('plugin:event|listen', {event: 'velto://close-requested', target: {kind: 'Window', label: 'main'},
                                                  handler: i.transformCallback(() => window.heard++)});
  )");
  ASSERT_TRUE(listener.is_number()) << listener;
  EXPECT_EQ(window("close"), nullptr);
  EXPECT_TRUE(tests::spin_until([&] { return tests::evaluate(view(), "return window.heard") == 1; }));
  // Gives a close that wrongly went ahead the time to happen before the windows are counted.
  tests::spin_for(200ms);
  EXPECT_EQ(app_->windows().size(), 1u);

  // With the last listener gone, the same command closes the window for good.
  EXPECT_EQ(invoke("plugin:event|unlisten", "{event: 'velto://close-requested', eventId: " + listener.dump() + "}"), nullptr);
  (void)tests::evaluate(view(), "window.__VELTO_INTERNALS__.invoke('plugin:window|close'); return true");
  // The call above is not awaited and its script returns at once, because the page that would
  // receive the answer goes away with the window.
  EXPECT_TRUE(tests::spin_until([&] { return app_->windows().empty(); }, 10s));
  // The window object outlives its closing through the fixture's pointer, and its widget is null
  // from then on.
  EXPECT_EQ(window_->widget(), nullptr);
}

TEST_F(GroupsTest, StartDraggingMovesTheWindowWithTheHeldButton) {
  const auto before = x_.area(x_.frame(xid()));
  // A point inside the frame, so that the press lands on this window and not on the root.
  x_.move_pointer(before.x + 200, before.y + 200);
  // Pressed before the command is sent, because a drag starts only while the button is held.
  x_.button(true);
  EXPECT_EQ(window("start_dragging"), nullptr);
  // The manager moves the frame by the pointer's way from the press it was told of, from the first
  // motion it hears once it holds the pointer; when it takes hold is its own affair, so the
  // pointer moves again, by a pixel and back, until the frame has followed it.
  const auto moved_along = [&] {
    const auto after = x_.area(x_.frame(xid()));
    // The press is at +200,+200 and the last motion ends at +260,+230, so the frame has to move by
    // 60 and 30.
    return after.x == before.x + 60 && after.y == before.y + 30;
  };
  // The clock's epoch, far enough back that the first round moves the pointer at once.
  auto last_motion = std::chrono::steady_clock::time_point();
  const bool followed = tests::spin_until([&] {
    // Spaces the motions 100 ms apart, however often the condition is polled.
    if (std::chrono::steady_clock::now() - last_motion >= 100ms) {
      // Steps one pixel aside first: a pointer that is already at the target has to leave it for
      // there to be a motion at all.
      x_.move_pointer(before.x + 259, before.y + 230);
      x_.move_pointer(before.x + 260, before.y + 230);
      last_motion = std::chrono::steady_clock::now();
    }
    return moved_along();
  });
  // Released before anything is checked, so that a failure does not leave the button held for the
  // tests that follow.
  x_.button(false);
  EXPECT_TRUE(followed) << x_.area(x_.frame(xid())).x << "," << x_.area(x_.frame(xid())).y << " from " << before.x
                        << "," << before.y;
  tests::spin_for(200ms);
  EXPECT_TRUE(moved_along()) << "the frame stays where the button was let go";
}

// A press already let go when the request arrives (a quick tap on a drag region) leaves the window
// where it is: a move without a held button would follow the pointer until the next click.
TEST_F(GroupsTest, StartDraggingWithNoButtonHeldMovesNothing) {
  const auto before = x_.area(x_.frame(xid()));
  // Over the window, as in a real tap, but with no button pressed.
  x_.move_pointer(before.x + 200, before.y + 200);
  EXPECT_EQ(window("start_dragging"), nullptr);
  // Time for a move to take hold, if one had been started, before the pointer travels.
  tests::spin_for(300ms);
  for (int step = 1; step <= 10; ++step) {
    // Ten steps lead from +200,+200 to +300,+250, so a window that followed the pointer would end
    // up as much as 100 by 50 away.
    x_.move_pointer(before.x + 200 + 10 * step, before.y + 200 + 5 * step);
    tests::spin_for(30ms);
  }
  tests::spin_for(300ms);
  const auto after = x_.area(x_.frame(xid()));
  EXPECT_EQ(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y));
}

// Presses dispatched in the page: which of them ask the window to move or to toggle.
TEST_F(GroupsTest, DragRegionsDecideWhichPressesMoveTheWindow) {
  // The page gets one element for each rule. The replaced fetch notes the decoded command from the
  // address and returns a promise that never settles, so the window does not really move during
  // the cases.
  ASSERT_EQ(tests::evaluate(view(), R"(
    document.body.innerHTML = `
      <div id=plain data-velto-drag-region><span id=plain-child>text</span></div>
      <div id=empty data-velto-drag-region=""></div>
      <div id=true data-velto-drag-region="true"></div>
      <div id=deep data-velto-drag-region="deep">
        <span id=deep-child>text</span><button id=deep-button>b</button>
        <button id=marked-button data-velto-drag-region>b</button>
        <div id=blocked data-velto-drag-region="false"><span id=blocked-child>t</span></div>
        <a id=link href="#">l</a><div id=editable contenteditable>e</div>
        <div id=not-editable contenteditable="false">n</div><div id=tabbable tabindex="0">t</div>
        <div id=untabbable tabindex="-1">u</div><div id=role role="switch">r</div>
        <div id=other-role role="note">o</div><svg id=svg><rect id=rect width=5 height=5 /></svg>
      </div>
      <div id=nothing></div>`;
    // The calls are noted where they leave the page, and never answered.
    window.asked = [];
    window.realFetch = window.fetch;
    window.fetch = (address) => {
      window.asked.push(decodeURIComponent(address.slice('ipc://localhost/'.length)));
      return new Promise(() => {});
    };
    return true;
  )"),
            true);
  // detail is the click count: 1 drags, 2 toggles and 3 does nothing. Button 0 is the primary one.
  // A bare, empty or "true" mark counts only for the pressed element itself, "deep" also for what
  // is inside it, and "false" shuts its part out. Inside a deep region, buttons, links, editable
  // and tabbable elements and the switch role keep their press, unless they carry a mark
  // themselves.
  struct Case {
    const char* id;
    int detail;
    int button;
    const char* asked;  // null: nothing
  } cases[] = {
      {"plain", 1, 0, "plugin:window|start_dragging"},
      {"plain", 2, 0, "plugin:window|internal_toggle_maximize"},
      {"plain", 3, 0, nullptr},
      {"plain", 1, 2, nullptr},
      {"plain-child", 1, 0, nullptr},
      {"empty", 1, 0, "plugin:window|start_dragging"},
      {"true", 1, 0, "plugin:window|start_dragging"},
      {"deep", 1, 0, "plugin:window|start_dragging"},
      {"deep-child", 2, 0, "plugin:window|internal_toggle_maximize"},
      {"deep-button", 1, 0, nullptr},
      {"deep-button", 2, 0, nullptr},
      {"marked-button", 1, 0, "plugin:window|start_dragging"},
      {"blocked", 1, 0, nullptr},
      {"blocked-child", 1, 0, nullptr},
      {"link", 1, 0, nullptr},
      {"editable", 1, 0, nullptr},
      {"not-editable", 1, 0, "plugin:window|start_dragging"},
      {"tabbable", 1, 0, nullptr},
      {"untabbable", 1, 0, "plugin:window|start_dragging"},
      {"role", 1, 0, nullptr},
      {"other-role", 1, 0, "plugin:window|start_dragging"},
      {"rect", 1, 0, "plugin:window|start_dragging"},
      {"nothing", 1, 0, nullptr},
  };
  for (const auto& c : cases) {
    // The doubled braces are fmt's way of writing a single one. The listener is added just before
    // the press and removed after it, so it counts for this case only, and dispatchEvent returns
    // false when the default was prevented.
    const auto result = tests::evaluate(view(), fmt::format(R"(
      window.asked = [];
      const event = new MouseEvent('mousedown', {{button: {}, detail: {}, bubbles: true, cancelable: true, composed: true}});
      let reachedPage = false;
      const listener = () => {{ reachedPage = true; }};
      document.addEventListener('mousedown', listener);
      const notCancelled = document.getElementById('{}').dispatchEvent(event);
      document.removeEventListener('mousedown', listener);
      return [window.asked, notCancelled, reachedPage];
    )", c.button, c.detail, c.id));
    // Case "plain" with detail 1 expects its one command, then false and false. With detail 3 it
    // expects an empty list, then true and true, since the press is left to the page.
    const json asked = c.asked ? json::array({c.asked}) : json::array();
    // A press that moves the window is the window's alone: its default is prevented and no later
    // listener of the document hears it.
    EXPECT_EQ(result, json({asked, !c.asked, !c.asked})) << c.id << " detail " << c.detail << " button " << c.button;
  }

  // A real double press on a deep region toggles maximisation.
  (void)tests::evaluate(view(), "window.fetch = window.realFetch; return true");
  (void)tests::evaluate(view(), "document.getElementById('deep-child').dispatchEvent(new MouseEvent('mousedown', "
                                "{button: 0, detail: 2, bubbles: true, composed: true})); return true");
  // With the real fetch back in place the press goes the whole way, from the page through the
  // command and the manager to the server.
  EXPECT_TRUE(tests::spin_until([&] { return x_.maximized(xid()); }));
}

TEST_F(GroupsTest, ImagesLiveInTheCallingWebViewsTable) {
  // Two pixels of four bytes each, which makes the eight values.
  const auto rid = invoke("plugin:image|new", "{rgba: [1, 2, 3, 4, 5, 6, 7, 8], width: 2, height: 1}");
  ASSERT_TRUE(rid.is_number()) << rid;
  EXPECT_EQ(invoke("plugin:image|rgba", "{rid: " + rid.dump() + "}"), json({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(invoke("plugin:image|size", "{rid: " + rid.dump() + "}"), size(2, 1));
  // Read in the page for the order of the members, which a parsed object would not keep.
  EXPECT_EQ(tests::evaluate(view(), "return Object.keys(await window.__VELTO_INTERNALS__.invoke('plugin:image|size', {rid: " +
                                        rid.dump() + "}))"),
            json({"width", "height"}));
  // Looks in the web view's own table, which shows where the image is held and that it is stored
  // as an image under the id the page was given.
  const auto image = window_->web_view()->resources().get<shell::Image>(rid.get<shell::ResourceId>());
  ASSERT_TRUE(image);
  EXPECT_EQ((*image)->width, 2u);

  EXPECT_EQ(invoke("plugin:resources|close", "{rid: " + rid.dump() + "}"), nullptr);
  // The same text is expected from all three commands, including a second close of the same id.
  const auto invalid = rejected(fmt::format("The resource id {} is invalid.", rid.get<std::uint32_t>()));
  EXPECT_EQ(invoke("plugin:image|size", "{rid: " + rid.dump() + "}"), invalid);
  EXPECT_EQ(invoke("plugin:image|rgba", "{rid: " + rid.dump() + "}"), invalid);
  EXPECT_EQ(invoke("plugin:resources|close", "{rid: " + rid.dump() + "}"), invalid);

  // One by one pixel needs 4 bytes, and 3 were given.
  EXPECT_EQ(invoke("plugin:image|new", "{rgba: [1, 2, 3], width: 1, height: 1}"),
            rejected("invalid args `rgba` for command `new`: 3 bytes are not 4 for each of 1 by 1 pixels"));
  // The product of these sizes times 4 does not fit into 64 bits. The call still has to be
  // rejected, with the sizes named as they were given.
  EXPECT_EQ(invoke("plugin:image|new", "{rgba: [], width: 4294967295, height: 4294967295}"),
            rejected("invalid args `rgba` for command `new`: 0 bytes are not 4 for each of 4294967295 by 4294967295 pixels"));
  // 256 is the first value too large for a byte. The element is reported as such, before any count
  // of bytes.
  EXPECT_EQ(invoke("plugin:image|new", "{rgba: [256, 0, 0, 0], width: 1, height: 1}"),
            rejected("invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"));
  // A typed array is accepted as well as a plain list of numbers.
  EXPECT_EQ(invoke("plugin:image|new", "{rgba: new Uint8Array([9, 8, 7, 6]), width: 1, height: 1}").is_number(), true);
  const auto from_bytes = invoke("plugin:image|from_bytes", "{bytes: [1]}");
  const auto from_path = invoke("plugin:image|from_path", "{path: '/a.png'}");
  // The two messages are pinned by their length and by one fragment each, so rewording either of
  // them means changing the numbers here.
  EXPECT_EQ(from_bytes["rejected"].get<std::string>().size(), 89u) << from_bytes;
  EXPECT_EQ(from_path["rejected"].get<std::string>().size(), 88u) << from_path;
  EXPECT_NE(from_path["rejected"].get<std::string>().find("from_path"), std::string::npos);
  EXPECT_NE(from_bytes["rejected"].get<std::string>().find("PNG or ICO"), std::string::npos);
}

// Resources the page holds that are kept by its window or by the application.
struct Kept final : shell::Resource {};

TEST_F(GroupsTest, ClosingAResourceLooksInTheWebViewThenTheWindowThenTheApplication) {
  // The entries are put straight into the window's and the application's tables, so the page
  // closes ids that its own web view does not hold.
  const auto in_window = window_->resources().add(std::make_shared<Kept>());
  const auto in_app = app_->resources().add(std::make_shared<Kept>());
  EXPECT_EQ(invoke("plugin:resources|close", "{rid: " + std::to_string(in_window) + "}"), nullptr);
  // Zero shows that the entry left the very table it was added to.
  EXPECT_EQ(window_->resources().size(), 0u);
  EXPECT_EQ(invoke("plugin:resources|close", "{rid: " + std::to_string(in_app) + "}"), nullptr);
  EXPECT_EQ(app_->resources().size(), 0u);
  // The id is now in none of the three tables, so the search runs to its end and is answered with
  // an error.
  EXPECT_EQ(invoke("plugin:resources|close", "{rid: " + std::to_string(in_app) + "}"),
            rejected(fmt::format("The resource id {} is invalid.", in_app)));
  // A missing id is reported as a missing key, in other words than an unknown one.
  EXPECT_EQ(invoke("plugin:resources|close", "{}"),
            rejected("invalid args `rid` for command `close`: command close missing required key rid"));
}

TEST_F(GroupsTest, ThePathScriptGivesTheSeparatorsAndTheScriptsComeInTheirOrder) {
  // The script tries to overwrite the path object with null. The last value is true only if the
  // assignment had no effect and threw no error.
  EXPECT_EQ(tests::evaluate(view(), R"(
    const path = window.__VELTO_INTERNALS__.plugins.path;
    window.__VELTO_INTERNALS__.plugins.path = null;
    return [path.sep, path.delimiter, window.__VELTO_INTERNALS__.plugins.path === path];
  )"),
            json({"/", ":", true}));
  std::vector<std::string> groups;
  for (const auto& script : app_->group_scripts()) groups.push_back(script.group);
  // Only groups that bring a script are in this list, and both their order and their number are
  // checked.
  EXPECT_EQ(groups, (std::vector<std::string>{"path", "event", "window"}));
}

}  // namespace
