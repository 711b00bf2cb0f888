// The gui harness itself: a real web view loads a page from a loopback server and a value that
// the page computed is read back.
#include "tests/support/http_server.h"
#include "tests/support/web_view_fixture.h"

namespace {

class WebViewFixture : public tests::WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    server_.serve("/", R"(<!doctype html><title>fixture</title>
<script>window.computed = [1, 2, 3].map((n) => n * n).reduce((a, b) => a + b);</script>)");
    ASSERT_TRUE(server_.start());
  }
  tests::HttpServer server_;
};

TEST_F(WebViewFixture, ReadsBackAValueComputedByThePage) {
  ASSERT_TRUE(load(server_.url("/")));
  EXPECT_EQ(evaluate("return window.computed;"), 14);
  EXPECT_EQ(evaluate("return document.title;"), "fixture");
  EXPECT_EQ(evaluate("return location.origin;"), server_.origin());
}

TEST_F(WebViewFixture, AwaitsPromisesAndReportsExceptions) {
  ASSERT_TRUE(load(server_.url("/")));
  EXPECT_EQ(evaluate("return await new Promise((resolve) => setTimeout(() => resolve({a: [true, null]}), 10));"),
            (nlohmann::json{{"a", {true, nullptr}}}));
  EXPECT_TRUE(evaluate("throw new Error('broken');").contains("error"));
}

}  // namespace
