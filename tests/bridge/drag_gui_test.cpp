// Files dragged into the web view through the X server. A second window of the test offers a URI
// list as a drag source and XTest moves and presses the real pointer, so GTK's own XDND machinery
// carries the drag from the source window to the web view, and the drop result back to the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "shell/bridge/drag_events.h"
#include "tests/bridge/gui_fixture.h"

// Last: Xlib's macros (None, True, Status...) would clash with the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct Point {
  int x = 0;
  int y = 0;
};

// The pointer of the X server, moved and pressed as a user would through XTest.
class Pointer {
 public:
  // GTK must have opened its display.
  Pointer() : display_(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

  [[nodiscard]] bool available() const {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
  }
  void move_to(Point screen) {
    XTestFakeMotionEvent(display_, -1, screen.x, screen.y, CurrentTime);
    settle();
  }
  void press() {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    settle();
  }
  void release() {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    settle();
  }

 private:
  // Hands the request to the server and lets GTK read what it caused.
  void settle() {
    XFlush(display_);
    tests::spin_for(30ms);
  }

  Display* display_;
};

// Places a mapped top-level window at `origin` of the screen (there is no window manager to move
// it elsewhere) and waits until the X server has it there.
[[nodiscard]] bool place(GtkWidget* window, Point origin) {
  gtk_window_move(GTK_WINDOW(window), origin.x, origin.y);
  return tests::spin_until([&] {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window || !gtk_widget_get_mapped(window)) return false;
    Point at;
    gdk_window_get_origin(gdk_window, &at.x, &at.y);
    return at.x == origin.x && at.y == origin.y;
  });
}

// A window of its own whose one widget can be dragged with button 1, offering `uris` as
// "text/uri-list", and what became of its drag.
class DragSource {
 public:
  explicit DragSource(std::vector<std::string> uris) : uris_(std::move(uris)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 200, 200);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window_), box);
    const GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-begin", G_CALLBACK(&drag_begin_cb), this);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(&drag_data_get_cb), this);
    g_signal_connect(box, "drag-failed", G_CALLBACK(&drag_failed_cb), this);
    g_signal_connect(box, "drag-end", G_CALLBACK(&drag_end_cb), this);
    gtk_widget_show_all(window_);
  }
  ~DragSource() { gtk_widget_destroy(window_); }
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  GtkWidget* window() const { return window_; }

  bool began = false;
  bool ended = false;
  // Why the drag failed, when it did; else whether the destination reported the drop as done.
  std::optional<GtkDragResult> failure;
  bool succeeded = false;

 private:
  static void drag_begin_cb(GtkWidget*, GdkDragContext*, DragSource* self) { self->began = true; }

  static void drag_data_get_cb(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, DragSource* self) {
    std::vector<gchar*> list;
    for (auto& uri : self->uris_) list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
  }

  static gboolean drag_failed_cb(GtkWidget*, GdkDragContext*, GtkDragResult result, DragSource* self) {
    self->failure = result;
    return TRUE;  // no slide-back animation
  }

  static void drag_end_cb(GtkWidget*, GdkDragContext* context, DragSource* self) {
    self->ended = true;
    self->succeeded = gdk_drag_drop_succeeded(context);
  }

  std::vector<std::string> uris_;
  GtkWidget* window_ = nullptr;
};

// The page listens to the four drag events with the label target of its window.
constexpr std::string_view listening_page = R"(
  const i = window.__VELTO_INTERNALS__;
  window.got = [];
  for (const event of ['velto://drag-enter', 'velto://drag-over', 'velto://drag-drop', 'velto://drag-leave']) {
    await i.invoke('plugin:event|listen', {event, target: {kind: 'AnyLabel', label: 'main'},
        handler: i.transformCallback((e) => window.got.push([e.event, e.payload]))});
  }
)";

// What the page does with drags itself: nothing (a dropped file would then be opened in the web
// view), or it takes them in its own DOM drop handler.
struct PageKind {
  std::string_view name;
  std::string_view own_handling;

  friend void PrintTo(const PageKind& kind, std::ostream* out) { *out << kind.name; }
};
const PageKind plain_page{"Plain", "window.domDrops = 0;"};
const PageKind dom_drop_page{"WithItsOwnDropHandler", R"(
  window.domDrops = 0;
  document.addEventListener('dragenter', (e) => e.preventDefault());
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => { e.preventDefault(); window.domDrops++; });
)"};

const std::vector<std::string> dragged_uris = {"file:///tmp/drag%20test/report%20one.txt",
                                               "file:///tmp/%C3%A9t%C3%A9/caf%C3%A9.png"};
const json dragged_paths = {"/tmp/drag test/report one.txt", "/tmp/été/café.png"};

class DragIntoWebView : public PageBridgeTest {
 protected:
  // Where the two windows sit: the web view's 640 by 480 window, and the source to its right.
  static constexpr Point view_origin{100, 100};
  static constexpr Point source_origin{900, 100};

  void SetUp() override {
    PageBridgeTest::SetUp();
    ASSERT_TRUE(GDK_IS_X11_DISPLAY(gdk_display_get_default())) << "the drag runs through an X server";
    pointer.emplace();
    ASSERT_TRUE(pointer->available()) << "the X server has no XTest extension";
    ASSERT_TRUE(server.start());
    make_bridge(server.origin() + "/");
    shell::connect_drag_events(*bridge, *port, view_, "main");
    source.emplace(dragged_uris);
    ASSERT_TRUE(place(window_, view_origin));
    ASSERT_TRUE(place(source->window(), source_origin));
    Point view_at;
    ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(view_), window_, 0, 0, &view_at.x, &view_at.y));
    view_in_screen = {view_origin.x + view_at.x, view_origin.y + view_at.y};
  }

  void TearDown() override {
    source.reset();
    PageBridgeTest::TearDown();
  }

  void open(const PageKind& page) {
    ASSERT_TRUE(load(server.url("/")));
    ASSERT_EQ(evaluate(std::string(page.own_handling)), nullptr);
    ASSERT_EQ(evaluate(std::string(listening_page)), nullptr);
    page_url = port->current_url();
  }

  // The screen point of `at` in the web view's coordinates.
  [[nodiscard]] Point in_view(Point at) const { return {view_in_screen.x + at.x, view_in_screen.y + at.y}; }

  // Presses on the source and moves past the drag threshold, until GTK has started the drag.
  void start_drag() {
    const Point start{source_origin.x + 100, source_origin.y + 100};
    pointer->move_to(start);
    pointer->press();
    for (int step = 1; step <= 4 && !source->began; ++step) pointer->move_to({start.x + 10 * step, start.y});
    ASSERT_TRUE(tests::spin_until([&] { return source->began; })) << "the drag did not start";
  }

  // Moves the dragged files into the view at `entered`, then over it through `path`, each step
  // once the page has heard of the one before.
  void drag_over_view(Point entered, std::initializer_list<Point> path) {
    pointer->move_to(in_view(entered));
    auto events = page_events_once([](const json& got) { return ends_with(got, "velto://drag-enter"); });
    ASSERT_EQ(events, json::array({json::array({"velto://drag-enter", with_paths(entered)})}));
    for (const Point at : path) {
      pointer->move_to(in_view(at));
      events = page_events_once([&](const json& got) { return over_at(got, at); });
      ASSERT_TRUE(over_at(events, at)) << events;
    }
  }

  // The page's recorded drag events, once `done` holds for them (the last read when it never does).
  json page_events_once(const std::function<bool(const json&)>& done) {
    json events;
    (void)tests::spin_until([&] {
      events = evaluate("return window.got;");
      return done(events);
    });
    return events;
  }

  // After a drag has ended, that the page heard the enter, only moves over the points visited,
  // and `last`; and that the web view did nothing of its own with the drag.
  void expect_page_heard_only(std::initializer_list<Point> visited, std::string_view last) {
    tests::spin_for(300ms);  // time for anything late: the web view's own drop, were it to run
    EXPECT_EQ(port->current_url(), page_url) << "the web view opened the dropped file";
    EXPECT_EQ(evaluate("return window.domDrops;"), 0) << "the page's own drop handler ran";
    const auto events = evaluate("return window.got;");
    ASSERT_TRUE(events.is_array() && events.size() >= 2) << events;
    EXPECT_EQ(events.front()[0], "velto://drag-enter") << events;
    for (std::size_t index = 1; index + 1 < events.size(); ++index) {
      EXPECT_TRUE(std::ranges::any_of(visited, [&](Point at) { return events[index] == over(at); })) << events;
    }
    EXPECT_EQ(events.back()[0], last) << events;
  }

  static bool ends_with(const json& events, std::string_view event) {
    return events.is_array() && !events.empty() && events.back()[0] == event;
  }
  static json position(Point at) { return {{"position", {{"x", at.x}, {"y", at.y}}}}; }
  static json over(Point at) { return json::array({"velto://drag-over", position(at)}); }
  static bool over_at(const json& events, Point at) {
    return events.is_array() && !events.empty() && events.back() == over(at);
  }
  static json with_paths(Point at) {
    auto payload = position(at);
    payload["paths"] = dragged_paths;
    return payload;
  }

  std::optional<Pointer> pointer;  // once GTK has its display
  std::optional<DragSource> source;
  Point view_in_screen;
  std::string page_url;
};

class DroppedFiles : public DragIntoWebView, public ::testing::WithParamInterface<PageKind> {};

TEST_P(DroppedFiles, ReachThePageAndTheSourceLearnsOfTheDrop) {
  ASSERT_NO_FATAL_FAILURE(open(GetParam()));
  ASSERT_NO_FATAL_FAILURE(start_drag());
  const Point entered{120, 90}, moved{300, 200}, dropped{410, 330};
  ASSERT_NO_FATAL_FAILURE(drag_over_view(entered, {moved, dropped}));

  pointer->release();
  const auto events = page_events_once([](const json& got) { return ends_with(got, "velto://drag-drop"); });
  ASSERT_TRUE(ends_with(events, "velto://drag-drop")) << events;
  EXPECT_EQ(events.back()[1], with_paths(dropped));
  ASSERT_TRUE(tests::spin_until([&] { return source->ended; })) << "the source never heard the drag end";
  EXPECT_FALSE(source->failure) << "the drag failed with GtkDragResult " << *source->failure;
  EXPECT_TRUE(source->succeeded) << "the drop was not reported as done to the source";
  expect_page_heard_only({entered, moved, dropped}, "velto://drag-drop");
}

INSTANTIATE_TEST_SUITE_P(Pages, DroppedFiles, ::testing::Values(plain_page, dom_drop_page),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragIntoWebView, ADragThatLeavesWithoutADropEndsWithLeave) {
  ASSERT_NO_FATAL_FAILURE(open(dom_drop_page));
  ASSERT_NO_FATAL_FAILURE(start_drag());
  const Point entered{200, 150}, moved{260, 180};
  ASSERT_NO_FATAL_FAILURE(drag_over_view(entered, {moved}));

  pointer->move_to({source_origin.x + 100, source_origin.y + 100});
  const auto events = page_events_once([](const json& got) { return ends_with(got, "velto://drag-leave"); });
  ASSERT_TRUE(ends_with(events, "velto://drag-leave")) << events;
  EXPECT_EQ(events.back()[1], nullptr);
  pointer->release();
  ASSERT_TRUE(tests::spin_until([&] { return source->ended; })) << "the source never heard the drag end";
  EXPECT_EQ(source->failure, GTK_DRAG_RESULT_NO_TARGET) << "the drag ended on no target";
  expect_page_heard_only({entered, moved}, "velto://drag-leave");
}

}  // namespace
}  // namespace quillora::bridge::testing
