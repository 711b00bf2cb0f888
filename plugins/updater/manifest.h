// The update manifest that an endpoint serves: its body parsed as JSON (bounded in size and depth),
// then read strictly as an `UpdateManifest`.
//
//   auto value = parse_manifest_body(body);        // "error decoding response body"
//   auto manifest = read_manifest(*value);         // "missing field `version`", ...
//
// A manifest is outside input: nothing in it can make the reader allocate without end or recurse
// without end.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/updater/update_error.h"
#include "standards/rfc3339/rfc3339.h"
#include "standards/semver/semver.h"
#include "standards/url/url.h"

namespace quillora::plugins::updater {

// The largest body read as a manifest.
inline constexpr std::size_t max_manifest_size = std::size_t{16} << 20;
// The deepest nesting of arrays and objects in a manifest body.
inline constexpr std::size_t max_manifest_depth = 128;

struct ManifestPlatformEntry {
  url::URL url;
  std::string signature;  // the Base64 text of the minisign signature file
};

struct UpdateManifest {
  semver::Version version;  // "version" or "name", leading "v"s removed
  std::optional<std::string> notes;
  std::optional<rfc3339::DateTime> pub_date;
  // By target text; absent when "platforms" is absent or null, and then the pair below is set.
  std::optional<std::map<std::string, ManifestPlatformEntry, std::less<>>> platforms;
  std::optional<url::URL> url;
  std::optional<std::string> signature;

  // The package of `target`: its platform entry, or the top-level pair without "platforms".
  [[nodiscard]] std::optional<ManifestPlatformEntry> find_platform(std::string_view target) const;
};

// A body parsed as JSON, with the duplicate member names seen where the manifest reader cares.
struct ManifestBody {
  nlohmann::json value;
  // In document order: members named twice in the top-level object or in the object of one
  // target in "platforms".
  struct Duplicate {
    std::optional<std::string> target;  // none for the top-level object
    std::string member;
  };
  std::vector<Duplicate> duplicates;
};

// Parses a response body: JSON text of at most `max_manifest_size` bytes nested at most
// `max_manifest_depth` deep, else "error decoding response body".
[[nodiscard]] UpdateResult<ManifestBody> parse_manifest_body(std::string_view body);

// Reads the parsed body as a manifest: unknown members ignored, a known member given twice fails
// with "duplicate field `{}`"; the texts of a failure are the JSON failure's.
[[nodiscard]] UpdateResult<UpdateManifest> read_manifest(const ManifestBody& body);

}  // namespace quillora::plugins::updater
