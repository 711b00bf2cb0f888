// The arguments that the updater's commands share: request headers as [name, value] pairs and a
// time-out in milliseconds. Both are optional (absent or null); a value of another form is the
// bridge's argument error.
//
//   auto headers = headers_argument(call);   // Result<std::optional<HeaderList>>
//   if (!headers) return answer_error(call, headers.error());
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/ports.h"
#include "plugins/updater/http_client.h"
#include "standards/base/result.h"

namespace quillora::plugins::updater {

// "headers": null/absent or an array of [name, value] pairs of texts, in order, not yet checked as
// HTTP header names and values.
[[nodiscard]] Result<std::optional<HeaderList>> headers_argument(const bridge::CommandInvocation& call);

// "timeout": null/absent or an unsigned 64-bit number of milliseconds.
[[nodiscard]] Result<std::optional<std::chrono::milliseconds>> timeout_argument(const bridge::CommandInvocation& call);

}  // namespace quillora::plugins::updater
