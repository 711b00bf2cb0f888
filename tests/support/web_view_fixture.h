// Driving a real WebKitGTK web view from a gui test: run the main loop until something happens,
// load a page and wait for it, evaluate a script and read its value back as JSON.
//
//   TEST_F(WebViewTest, ReadsAValueComputedByThePage) {
//     load(server.url("/"));
//     EXPECT_EQ(evaluate("document.title"), "hello");
//   }
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace tests {

using namespace std::chrono_literals;

// Initialises GTK once for the process; fails the test when there is no display.
void ensure_gtk();

// The waits below are for a condition and end as soon as it holds; their limits are generous, since
// a machine running several test suites at once can take many seconds for a page or a script.

// Iterates the default main context until `done` returns true or `timeout` passes; returns
// whether `done` became true.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s);

// Iterates the default main context for `duration`.
void spin_for(std::chrono::milliseconds duration);

// Loads `url` in `view` and waits for the load to finish; returns false on failure or timeout.
bool load(WebKitWebView* view, const std::string& url, std::chrono::milliseconds timeout = 60s);

// Evaluates `script` (a function body: it may `return`, and `await` a promise) in the main frame
// and returns its value as JSON; a thrown exception or timeout is returned as
// {"error": message}.
nlohmann::json evaluate(WebKitWebView* view, const std::string& script, std::chrono::milliseconds timeout = 60s);

// A fixture owning a visible top-level window holding one web view.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool load(const std::string& url) { return tests::load(view_, url); }
  nlohmann::json evaluate(const std::string& script) { return tests::evaluate(view_, script); }

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace tests
