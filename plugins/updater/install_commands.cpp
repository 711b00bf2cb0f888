#include "plugins/updater/install_commands.h"

#include "bridge/arguments.h"
#include "plugins/updater/arguments.h"
#include "plugins/updater/download.h"
#include "plugins/updater/install.h"
#include "plugins/updater/signature.h"
#include "shell/async_runtime.h"
#include "shell/package_kind.h"
#include "shell/web_view.h"

namespace quillora::plugins::updater {
namespace {

using bridge::CommandInvocation;
using bridge::CommandReply;

// "restartAfterInstall": null/absent or a boolean, accepted and without effect.
Result<void> restart_argument(const CommandInvocation& call) {
  auto value = bridge::optional_argument(call, "restartAfterInstall");
  if (!value) return std::unexpected(value.error());
  if (*value && !(*value)->is_boolean())
    return std::unexpected(bridge::argument_error(call, "restartAfterInstall", bridge::invalid_type(**value, "a boolean")));
  return {};
}

// The resource `rid` of type T in the caller's resource table.
template <typename T>
UpdateResult<std::shared_ptr<T>> look_up(const CommandInvocation& call, shell::ResourceId rid) {
  auto* web_view = dynamic_cast<shell::WebView*>(call.web_view.get());
  if (!web_view) return std::unexpected(UpdateError::shell(Error{fmt::format("The resource id {} is invalid.", rid)}));
  auto resource = web_view->resources().get<T>(rid);
  if (!resource) return std::unexpected(UpdateError::shell(std::move(resource).error()));
  return std::move(*resource);
}

void answer(bridge::Responder& responder, const UpdateError& error) {
  std::move(responder).respond(CommandReply::error_text(error.message));
}

UpdateResult<void> install(const PendingUpdate& update, PackageBytes package) {
  return install_update(package, shell::running_package_kind(), update.executable_path);
}

// What a download command was given, decoded in order.
struct DownloadCall {
  std::shared_ptr<const PendingUpdate> update;
  bridge::DataChannel channel;
  DownloadOptions options;
};

// The arguments in their order, then the pending update; the error is the text to answer.
Result<DownloadCall> decode_download(CommandInvocation& call, bridge::ChannelStore& channels, bool with_restart) {
  auto rid = bridge::u32_argument(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto channel = bridge::parse_channel_argument(call, "onEvent", channels);
  if (!channel) return std::unexpected(channel.error());
  auto headers = headers_argument(call);
  if (!headers) return std::unexpected(headers.error());
  auto timeout = timeout_argument(call);
  if (!timeout) return std::unexpected(timeout.error());
  if (with_restart) {
    if (auto restart = restart_argument(call); !restart) return std::unexpected(restart.error());
  }
  auto update = look_up<PendingUpdate>(call, *rid);
  if (!update) return std::unexpected(update.error().to_error());
  return DownloadCall{std::move(*update), std::move(*channel), {std::move(*headers), *timeout}};
}

UpdateResult<Package> download(const DownloadCall& request) {
  return download_update(*request.update, request.options, [&](std::string message) {
    (void)request.channel.send(bridge::ChannelBody::json(std::move(message)));  // an undelivered message is dropped
  });
}

void download_command(CommandInvocation& call, bridge::ChannelStore& channels) {
  auto request = decode_download(call, channels, false);
  if (!request) return bridge::answer_error(call, request.error());
  std::weak_ptr<bridge::WebViewPort> caller = call.web_view;
  shell::AsyncRuntime::get().spawn_blocking(
      [request = std::move(*request), caller = std::move(caller), responder = std::move(call.responder)]() mutable {
        auto package = download(request);
        if (!package) return answer(responder, package.error());
        auto web_view = std::dynamic_pointer_cast<shell::WebView>(caller.lock());
        if (!web_view) return;  // the caller is gone, and its answer with it
        const auto rid = web_view->resources().add(std::make_shared<DownloadedPackage>(std::move(*package)));
        std::move(responder).respond(CommandReply::json_value(rid));
      });
}

void install_command(CommandInvocation& call) {
  auto update_rid = bridge::u32_argument(call, "updateRid");
  if (!update_rid) return bridge::answer_error(call, update_rid.error());
  auto bytes_rid = bridge::u32_argument(call, "bytesRid");
  if (!bytes_rid) return bridge::answer_error(call, bytes_rid.error());
  if (auto restart = restart_argument(call); !restart) return bridge::answer_error(call, restart.error());
  auto update = look_up<PendingUpdate>(call, *update_rid);
  if (!update) return bridge::answer_error(call, update.error().to_error());
  auto package = look_up<DownloadedPackage>(call, *bytes_rid);
  if (!package) return bridge::answer_error(call, package.error().to_error());

  std::weak_ptr<bridge::WebViewPort> caller = call.web_view;
  shell::AsyncRuntime::get().spawn_blocking([update = std::move(*update), package = std::move(*package),
                                             rid = *bytes_rid, caller = std::move(caller),
                                             responder = std::move(call.responder)]() mutable {
    const auto& bytes = package->bytes;
    if (auto verified = verify_update_signature(bytes, update->pubkey, update->signature, update->version,
                                                update->require_signed_version);
        !verified)
      return answer(responder, verified.error());
    if (auto installed = install(*update, bytes); !installed) return answer(responder, installed.error());
    if (auto web_view = std::dynamic_pointer_cast<shell::WebView>(caller.lock()))
      (void)web_view->resources().close(rid);  // already closed by the page: nothing more to do
    std::move(responder).respond(CommandReply::json_value(nullptr));
  });
}

void download_and_install_command(CommandInvocation& call, bridge::ChannelStore& channels) {
  auto request = decode_download(call, channels, true);
  if (!request) return bridge::answer_error(call, request.error());
  shell::AsyncRuntime::get().spawn_blocking(
      [request = std::move(*request), responder = std::move(call.responder)]() mutable {
        auto package = download(request);
        if (!package) return answer(responder, package.error());
        // Verified by the download: installed as it is.
        if (auto installed = install(*request.update, *package); !installed) return answer(responder, installed.error());
        std::move(responder).respond(CommandReply::json_value(nullptr));
      });
}

}  // namespace

bool handle_install_command(CommandInvocation& call, bridge::ChannelStore& channels) {
  if (call.command == "download") download_command(call, channels);
  else if (call.command == "install") install_command(call);
  else if (call.command == "download_and_install") download_and_install_command(call, channels);
  else return false;
  return true;
}

}  // namespace quillora::plugins::updater
