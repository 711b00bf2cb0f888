/*
 * Turns WebKit's asynchronous calls into blocking ones for tests. load() and evaluate() start an
 * operation, then spin_until() iterates the default main context until a callback has recorded the
 * outcome or time runs out. Callbacks run inside that iteration, on the calling thread, so their
 * state needs no locks. The fixture gives each test a fresh window and view.
 */
#include "tests/support/web_view_fixture.h"

#include <optional>

namespace tests {

void ensure_gtk() {
  // The outcome is kept, so after a failed start later calls fail their tests too without trying
  // again.
  static const bool ready = gtk_init_check(nullptr, nullptr);
  ASSERT_TRUE(ready) << "GTK cannot open a display; gui tests run under xvfb-run";
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration does not block, since a quiet context could otherwise hold the loop past its
    // deadline. It sleeps 1 ms only when nothing was dispatched.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void spin_for(std::chrono::milliseconds duration) {
  spin_until([] { return false; }, duration);
}

bool load(WebKitWebView* view, const std::string& url, std::chrono::milliseconds timeout) {
  struct State {
    bool finished = false;
    bool failed = false;
  } state;
  // Connected before the load starts so that no event is missed. WebKit also emits the finished
  // event after a failure, so waiting for that one covers both outcomes.
  const auto finished_id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<State*>(data)->finished = true;
  }), &state);
  const auto failed_id = g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
    static_cast<State*>(data)->failed = true;
    return FALSE;
  }), &state);
  webkit_web_view_load_uri(view, url.c_str());
  const bool done = spin_until([&] { return state.finished; }, timeout);
  // The handlers point at state on this stack frame, so they must be gone before the function
  // returns, above all after a timeout.
  g_signal_handler_disconnect(view, finished_id);
  g_signal_handler_disconnect(view, failed_id);
  return done && !state.failed;
}

nlohmann::json evaluate(WebKitWebView* view, const std::string& script, std::chrono::milliseconds timeout) {
  struct State {
    std::optional<nlohmann::json> result;
  };
  // The callback shares the state, since it may come after a timed-out wait has returned.
  auto shared = std::make_shared<State>();
  // A heap copy of the shared pointer travels through the C callback's data argument. The callback
  // takes it over and frees it on each of its paths.
  auto* keep = new std::shared_ptr<State>(shared);
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<State>> keep(static_cast<std::shared_ptr<State>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          (*keep)->result = nlohmann::json{{"error", error ? error->message : "unknown error"}};
          g_clear_error(&error);
          return;
        }
        // undefined has no JSON form, so it becomes JSON null. That still fills the optional,
        // which ends the wait.
        if (jsc_value_is_undefined(value)) {
          (*keep)->result = nullptr;
        } else {
          // The parser is told not to throw, as an exception must not pass through the C code that
          // calls this callback.
          char* text = jsc_value_to_json(value, 0);
          (*keep)->result = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
          g_free(text);
        }
        g_object_unref(value);
      },
      keep);
  if (!spin_until([&] { return shared->result.has_value(); }, timeout)) return nlohmann::json{{"error", "timeout"}};
  return *shared->result;
}

void WebViewTest::SetUp() {
  ensure_gtk();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window_), 640, 480);
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
}

void WebViewTest::TearDown() {
  // Destroying the window takes the view inside it along, so view_ is only cleared.
  if (window_) gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
  // Lets work queued by the destruction run before the next test.
  spin_for(std::chrono::milliseconds(10));
}

}  // namespace tests
