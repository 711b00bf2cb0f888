// Fake ports for bridge tests: web views that record the scripts evaluated in them, and a poster
// that runs work at once or when asked.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/ports.h"

namespace quillora::bridge::testing {

class FakeApplication;

class FakeWebView final : public WebViewPort {
 public:
  FakeWebView(std::shared_ptr<FakeApplication> app, std::string label, std::string window_label)
      : app_(std::move(app)), label_(std::move(label)), window_label_(std::move(window_label)) {}

  [[nodiscard]] std::vector<WebViewRef> web_views() const override;
  [[nodiscard]] WebViewRef find_web_view(std::string_view label) const override;
  [[nodiscard]] std::string label() const override { return label_; }
  [[nodiscard]] std::string window_label() const override { return window_label_; }
  [[nodiscard]] std::string current_url() const override { return url_; }
  [[nodiscard]] Result<void> evaluate_script(std::string script) override {
    std::lock_guard lock(mutex_);
    if (fail_evaluation_) return fail("web view {} is gone", label_);
    scripts_.push_back(std::move(script));
    return {};
  }

  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }
  std::vector<std::string> take_scripts() {
    std::lock_guard lock(mutex_);
    return std::exchange(scripts_, {});
  }
  void set_fail_evaluation(bool fail) { fail_evaluation_ = fail; }
  void set_url(std::string url) { url_ = std::move(url); }

 private:
  std::weak_ptr<FakeApplication> app_;  // the application owns its views
  std::string label_;
  std::string window_label_;
  std::string url_;
  mutable std::mutex mutex_;
  std::vector<std::string> scripts_;
  bool fail_evaluation_ = false;
};

// The application's list of web views.
class FakeApplication final : public WebViewDirectory, public std::enable_shared_from_this<FakeApplication> {
 public:
  std::shared_ptr<FakeWebView> add(std::string label, std::string window_label) {
    auto view = std::make_shared<FakeWebView>(shared_from_this(), std::move(label), std::move(window_label));
    views_.push_back(view);
    return view;
  }
  void remove(const WebViewRef& view) { std::erase(views_, view); }

  [[nodiscard]] std::vector<WebViewRef> web_views() const override { return views_; }
  [[nodiscard]] WebViewRef find_web_view(std::string_view label) const override {
    for (const auto& view : views_) {
      if (view->label() == label) return view;
    }
    return nullptr;
  }

 private:
  std::vector<WebViewRef> views_;
};

inline std::vector<WebViewRef> FakeWebView::web_views() const {
  auto app = app_.lock();
  return app ? app->web_views() : std::vector<WebViewRef>{};
}
inline WebViewRef FakeWebView::find_web_view(std::string_view label) const {
  auto app = app_.lock();
  return app ? app->find_web_view(label) : nullptr;
}

// Runs main-thread work at once and keeps spawned work until `run_spawned`.
class FakePoster final : public Poster {
 public:
  void run_on_main(Task task) override { task(); }
  void spawn(Task task) override { spawned_.push_back(std::move(task)); }
  // Runs spawned work (and work it spawns) until none is left; returns how many ran.
  int run_spawned() {
    int ran = 0;
    while (!spawned_.empty()) {
      auto task = std::move(spawned_.front());
      spawned_.pop_front();
      task();
      ++ran;
    }
    return ran;
  }

 private:
  std::deque<Task> spawned_;
};

// A responder that records what it was given.
struct ReplyRecorder {
  std::shared_ptr<std::vector<CommandReply>> replies = std::make_shared<std::vector<CommandReply>>();
  Responder responder() {
    return Responder([replies = replies](CommandReply reply) { replies->push_back(std::move(reply)); });
  }
};

}  // namespace quillora::bridge::testing
