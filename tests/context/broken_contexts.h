// Constructions of deliberately broken copies of the compiled-in data, one broken value each (the
// last two), for tests of what a failed construction does. Library quillora_test_broken_contexts.
//
//   run_with_context(argc, argv, &tests::build_broken_version);   // start-up must end with 101
#pragma once

#include "context/application_context.h"

namespace tests {

using quillora::Result;
using quillora::context::ApplicationContext;
using quillora::context::AssetTable;

// The version text is "0.1.x".
Result<ApplicationContext> build_broken_version(AssetTable assets);
// The front-end address is "https://[quillora/".
Result<ApplicationContext> build_broken_front_end(AssetTable assets);
// The development server address is "http://app.localhost:99999/".
Result<ApplicationContext> build_broken_dev_server(AssetTable assets);
// A remote grant's URL pattern is "https://quillora.example/{*".
Result<ApplicationContext> build_broken_url_pattern(AssetTable assets);
// The window glob of the grants is "[main".
Result<ApplicationContext> build_broken_window_glob(AssetTable assets);
// The version text is "1.0" and the window glob "[main".
Result<ApplicationContext> build_broken_version_and_glob(AssetTable assets);

}  // namespace tests
