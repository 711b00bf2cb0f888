// The built application context as one JSON document, members in the order the context holds
// them, for the test tool context-dump and the tests that read it. Two builds can be compared by
// diffing their documents.
#pragma once

#include <nlohmann/json.hpp>

#include "context/application_context.h"

namespace tests {

[[nodiscard]] nlohmann::ordered_json context_to_json(const quillora::context::ApplicationContext& context);

}  // namespace tests
