#include "plugins/updater/manifest.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bridge/arguments.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

using Json = nlohmann::json;

// Builds the JSON value of a body as the parser reads it, refusing nesting beyond the limit, and
// notes the member names given twice in the top-level object and in the objects of "platforms"
// (the parsed value keeps only the last of them). Objects are sorted maps, so a body of many
// members costs n log n, never n squared.
class BodyReader final : public nlohmann::json_sax<Json> {
 public:
  explicit BodyReader(ManifestBody& body) : body_(body) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t&) override { return add(value); }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    Json& object = *open_.back().value;
    if (open_.back().watched && object.contains(name)) body_.duplicates.push_back({open_.back().target, name});
    slot_ = &object[name];
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    diagnostics::debug("updater: the manifest is not JSON at byte {}: {}", position, error.what());
    return false;
  }

 private:
  struct Open {
    Json* value;
    bool watched;        // the top-level object, or the object of one target in "platforms"
    std::optional<std::string> target;  // for the latter
    std::string key;     // the member being read
  };

  // Places `value` where the parser is: the whole body, the next element, or the member just named.
  Json* place(Json value) {
    if (open_.empty()) {
      body_.value = std::move(value);
      return &body_.value;
    }
    Json& container = *open_.back().value;
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json value) {
    if (open_.size() >= max_manifest_depth) {
      diagnostics::debug("updater: the manifest nests deeper than {}", max_manifest_depth);
      return false;
    }
    const bool is_object = value.is_object();
    // The object of one target: the value of a member of "platforms" of the top-level object.
    const bool platform_entry = is_object && open_.size() == 2 && open_[0].key == "platforms" &&
                                open_[1].value->is_object() && !open_[0].value->is_array();
    Open entry{place(std::move(value)), is_object && (open_.empty() || platform_entry), {}, {}};
    if (platform_entry) entry.target = open_[1].key;
    open_.push_back(std::move(entry));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  ManifestBody& body_;
  std::vector<Open> open_;
  Json* slot_ = nullptr;
};

std::unexpected<UpdateError> json_failure(std::string message) {
  return std::unexpected(UpdateError::json(std::move(message)));
}

std::unexpected<UpdateError> invalid_type(const Json& value, std::string_view expected) {
  // The message names a scalar's value and only the kind of an array or object.
  const Json described = value.is_array() ? Json::array() : value.is_object() ? Json::object() : value;
  return json_failure(bridge::invalid_type(described, expected));
}

// The member `name` (or its alias) of `object`, or null when absent.
const Json* find(const Json& object, std::string_view name, std::string_view alias = {}) {
  if (const auto found = object.find(name); found != object.end()) return &*found;
  if (!alias.empty())
    if (const auto found = object.find(alias); found != object.end()) return &*found;
  return nullptr;
}

// An optional text: absent or null gives nothing.
UpdateResult<std::optional<std::string>> optional_text(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) return invalid_type(*value, "a string");
  return value->get<std::string>();
}

UpdateResult<url::URL> read_url(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a URL");
  auto parsed = url::parse(value.get_ref<const std::string&>());
  if (!parsed) return json_failure(std::move(parsed).error().message);
  return std::move(*parsed);
}

UpdateResult<std::optional<url::URL>> optional_url(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  auto parsed = read_url(*value);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  return std::move(*parsed);
}

UpdateResult<semver::Version> read_version(const Json* value) {
  if (!value) return json_failure("missing field `version`");
  if (!value->is_string()) return invalid_type(*value, "a string");
  std::string_view text = value->get_ref<const std::string&>();
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  auto version = semver::parse(text);
  if (!version) return json_failure(std::move(version).error().message);
  return std::move(*version);
}

UpdateResult<ManifestPlatformEntry> read_platform_entry(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "a platform entry");
  const Json* address = find(value, "url");
  if (!address) return json_failure("missing field `url`");
  auto url = read_url(*address);
  if (!url) return std::unexpected(std::move(url).error());
  const Json* signature = find(value, "signature");
  if (!signature) return json_failure("missing field `signature`");
  if (!signature->is_string()) return invalid_type(*signature, "a string");
  return ManifestPlatformEntry{std::move(*url), signature->get<std::string>()};
}

// The first member named twice that the reader knows, by its own name ("name" is "version").
std::optional<std::string> known_duplicate(const ManifestBody& body) {
  static constexpr std::array<std::string_view, 7> top_level = {"version", "name", "notes", "pub_date",
                                                                "platforms", "url", "signature"};
  for (const auto& [target, member] : body.duplicates) {
    const bool known = !target ? std::ranges::find(top_level, member) != top_level.end()
                               : member == "url" || member == "signature";
    if (known) return !target && member == "name" ? "version" : member;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ManifestPlatformEntry> UpdateManifest::find_platform(std::string_view target) const {
  if (platforms) {
    const auto found = platforms->find(target);
    if (found == platforms->end()) return std::nullopt;
    return found->second;
  }
  if (url && signature) return ManifestPlatformEntry{*url, *signature};
  return std::nullopt;
}

UpdateResult<ManifestBody> parse_manifest_body(std::string_view text) {
  if (text.size() > max_manifest_size) {
    diagnostics::debug("updater: the manifest is larger than {} bytes", max_manifest_size);
    return std::unexpected(UpdateError::http_client(HttpFailure::decode));
  }
  ManifestBody body;
  BodyReader reader(body);
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) return std::unexpected(UpdateError::http_client(HttpFailure::decode));
  return body;
}

UpdateResult<UpdateManifest> read_manifest(const ManifestBody& body) {
  const Json& object = body.value;
  if (!object.is_object()) return invalid_type(object, "an update manifest");
  if (auto duplicate = known_duplicate(body)) return json_failure(fmt::format("duplicate field `{}`", *duplicate));
  if (object.contains("version") && object.contains("name")) return json_failure("duplicate field `version`");

  UpdateManifest manifest;
  auto version = read_version(find(object, "version", "name"));
  if (!version) return std::unexpected(std::move(version).error());
  manifest.version = std::move(*version);

  auto notes = optional_text(find(object, "notes"));
  if (!notes) return std::unexpected(std::move(notes).error());
  manifest.notes = std::move(*notes);

  auto date_text = optional_text(find(object, "pub_date"));
  if (!date_text) return std::unexpected(std::move(date_text).error());
  if (*date_text) {
    auto date = rfc3339::parse(**date_text);
    if (!date) return json_failure(std::move(date).error().message);
    manifest.pub_date = *date;
  }

  if (const Json* platforms = find(object, "platforms"); platforms && !platforms->is_null()) {
    if (!platforms->is_object()) return invalid_type(*platforms, "a map of targets");
    auto& entries = manifest.platforms.emplace();
    for (const auto& [target, value] : platforms->items()) {
      auto entry = read_platform_entry(value);
      if (!entry) return std::unexpected(std::move(entry).error());
      entries.insert_or_assign(target, std::move(*entry));
    }
  }

  auto url = optional_url(find(object, "url"));
  if (!url) return std::unexpected(std::move(url).error());
  manifest.url = std::move(*url);
  auto signature = optional_text(find(object, "signature"));
  if (!signature) return std::unexpected(std::move(signature).error());
  manifest.signature = std::move(*signature);

  if (!manifest.platforms) {
    if (!manifest.url) return json_failure("the `url` field was not set on the updater response");
    if (!manifest.signature) return json_failure("the `signature` field was not set on the updater response");
  }
  return manifest;
}

}  // namespace quillora::plugins::updater
