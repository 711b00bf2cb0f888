// The seams between the page bridge and the window shell: the web-view port and the poster, which
// the shell implements on WebKitGTK and bridge tests implement with fakes; a page's command call
// (`CommandRequest`), its answer (`CommandReply`), the one-shot `Responder` that carries the answer
// back, and what a command group's handler receives (`CommandInvocation`).
//
//   bool handle(CommandInvocation& call) {            // a command group's handler
//     if (call.command != "version") return false;     // not ours: "Command {} not found"
//     std::move(call.responder).respond(CommandReply::json_value("0.1.7"));
//     return true;
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/json_body.h"
#include "standards/base/result.h"
#include "standards/url/url.h"

namespace quillora::context {
struct CommandGrant;
}

namespace quillora::bridge {

using Bytes = std::vector<std::uint8_t>;

// Work handed to another thread; owns its captures.
using Task = std::move_only_function<void()>;

class WebViewPort;
using WebViewRef = std::shared_ptr<WebViewPort>;

// The web views of the running application.
class WebViewDirectory {
 public:
  virtual ~WebViewDirectory() = default;
  // Every web view of the application, in creation order (a copy made under the shell's lock).
  [[nodiscard]] virtual std::vector<WebViewRef> web_views() const = 0;
  // The web view of that label, or null. The shell hands out one `WebViewRef` per web view for its
  // whole life, so two refs name the same web view exactly when they are equal.
  [[nodiscard]] virtual WebViewRef find_web_view(std::string_view label) const = 0;
};

// One web view as the bridge sees it. Every member may be called from any thread.
class WebViewPort : public WebViewDirectory {
 public:
  [[nodiscard]] virtual std::string label() const = 0;
  // The label of the window that holds the web view, read under the window's lock.
  [[nodiscard]] virtual std::string window_label() const = 0;
  // The address of the page shown now (empty when there is none).
  [[nodiscard]] virtual std::string current_url() const = 0;
  // Evaluates `script` in the main frame, fire and forget: at once on the main thread, otherwise
  // posted to the main loop in the order asked. Fails only when the script cannot be handed over
  // (the web view is gone); a script that throws is not a failure.
  [[nodiscard]] virtual Result<void> evaluate_script(std::string script) = 0;
  // Evaluates "window.__VELTO_INTERNALS__.runCallback(<id>, <argument>)" as `evaluate_script`
  // does, the argument written straight into the script by `write_argument`.
  [[nodiscard]] virtual Result<void> run_callback(std::uint32_t id,
                                                  const std::function<void(std::string&)>& write_argument);
};

// The one way to reach the main thread and the one way to start asynchronous work.
class Poster {
 public:
  virtual ~Poster() = default;
  // Runs `task` on the main thread: at once when called there, otherwise posted to the main loop;
  // posted tasks run in the order posted.
  virtual void run_on_main(Task task) = 0;
  // Runs `task` on a worker thread of the async runtime.
  virtual void spawn(Task task) = 0;
};

// Request headers, by name and value, in the order received. Names compare case-insensitively.
struct Headers {
  std::vector<std::pair<std::string, std::string>> entries;

  // The value of the first header named `name`, or nothing.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const;
  void add(std::string name, std::string value) { entries.emplace_back(std::move(name), std::move(value)); }
};

// A request body: JSON, or bytes sent as they are.
using Body = std::variant<JsonBody, Bytes>;

// One page call as the shell receives it.
struct CommandRequest {
  std::string command;        // the command key, e.g. "plugin:updater|check"
  std::uint32_t callback = 0; // success callback id
  std::uint32_t error = 0;    // error callback id
  url::URL url;               // the caller's address
  Body body;
  Headers headers;
  std::string invoke_key;
};

// The answer to one call: success with JSON text, success with bytes, or an error JSON value.
class CommandReply {
 public:
  struct Json {
    std::string text;
    friend bool operator==(const Json&, const Json&) = default;
  };
  struct Error {
    nlohmann::json value;
    friend bool operator==(const Error&, const Error&) = default;
  };
  using Value = std::variant<Json, Bytes, Error>;

  [[nodiscard]] static CommandReply json(std::string text) { return CommandReply(Json{std::move(text)}); }
  [[nodiscard]] static CommandReply json_value(const nlohmann::json& value) {
    return json(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  [[nodiscard]] static CommandReply bytes(Bytes data) { return CommandReply(std::move(data)); }
  [[nodiscard]] static CommandReply error(nlohmann::json value) { return CommandReply(Error{std::move(value)}); }
  // An error whose value is a JSON string holding `text`, as every error text of the bridge is sent.
  [[nodiscard]] static CommandReply error_text(std::string text) { return error(nlohmann::json(std::move(text))); }

  [[nodiscard]] const Value& value() const { return value_; }
  [[nodiscard]] Value& value() { return value_; }
  [[nodiscard]] bool is_error() const { return std::holds_alternative<Error>(value_); }

 private:
  explicit CommandReply(Value value) : value_(std::move(value)) {}
  Value value_;
};

// The one-shot answer path of one request, bound to the transport that brought it. May be called
// from any thread, at most once; dropping it unanswered sends nothing.
class Responder {
 public:
  using Sink = std::move_only_function<void(CommandReply)>;

  Responder() = default;
  explicit Responder(Sink sink) : sink_(std::move(sink)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;

  // Sends `reply`; the responder is empty afterwards.
  void respond(CommandReply reply) && {
    if (auto sink = std::exchange(sink_, nullptr)) sink(std::move(reply));
  }
  [[nodiscard]] explicit operator bool() const { return static_cast<bool>(sink_); }

 private:
  Sink sink_;
};

// What a command group's handler receives.
struct CommandInvocation {
  WebViewRef web_view;
  // For "plugin:" group "|" command, the command part; for an own command, the whole key.
  std::string command;
  Body body;
  Headers headers;
  Responder responder;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string key;  // the full command key
  // The grants that allowed the call (they live as long as the authority), or nothing when none
  // was needed (the channel fetch, own commands).
  std::optional<std::vector<const context::CommandGrant*>> grants;
};

// A command group: a name and a handler that returns false, without answering, when the group has
// no command of that name.
class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  [[nodiscard]] virtual bool handle(CommandInvocation& call) = 0;
};

}  // namespace quillora::bridge
