/*
 * Turns JSON scope values into entries, then judges calls against them. Reading goes through
 * read_form, which settles the form and its "app" rule together, and a url's glob is compiled at
 * that point, so a bad pattern fails before any call is judged. Judging keeps no state:
 * check_open_allowed runs entry_matches over both lists, and that joins the glob's verdict with
 * the one from admits.
 */
#include "plugins/opener/scope.h"

#include <algorithm>

namespace quillora::plugins::opener {
namespace {

// One form of entry: an object holding the text member `key`, with an "app" rule that reads.
struct Form {
  std::string text;
  AppRule app;
};

// An empty result means "app" has a type that cannot be read, such as the number 3, and read_form
// then rejects the whole form. A missing or null "app" gives the default rule instead.
std::optional<AppRule> read_app_rule(const nlohmann::json& object) {
  const auto app = object.find("app");
  if (app == object.end() || app->is_null()) return AppRule{};
  if (app->is_boolean()) return AppRule{app->get<bool>() ? AppRule::Kind::enabled : AppRule::Kind::disabled, {}};
  if (app->is_string()) return AppRule{AppRule::Kind::program, app->get<std::string>()};
  return std::nullopt;
}

std::optional<Form> read_form(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const auto text = value.find(key);
  if (text == value.end() || !text->is_string()) return std::nullopt;
  auto app = read_app_rule(value);
  if (!app) return std::nullopt;
  return Form{text->get<std::string>(), std::move(*app)};
}

bool admits(const AppRule& rule, const std::optional<std::string>& with) {
  switch (rule.kind) {
    case AppRule::Kind::by_default: return !with;
    case AppRule::Kind::enabled: return true;
    case AppRule::Kind::disabled: return false;
    case AppRule::Kind::program: return with && *with == rule.program;
  }
  return false;
}

}  // namespace

Result<ScopeEntry> read_scope_entry(const nlohmann::json& value) {
  // An object with both members becomes a url entry, and a bad glob fails at once without trying
  // "path".
  if (auto url = read_form(value, "url")) {
    auto pattern = glob::Pattern::compile(url->text);
    if (!pattern) return fail("Pattern syntax error near position {}: {}", pattern.error().position, pattern.error().reason);
    return UrlEntry{std::move(*pattern), std::move(url->app)};
  }
  if (auto path = read_form(value, "path")) return PathEntry{std::move(path->text), std::move(path->app)};
  return fail("the value is neither a url entry nor a path entry of the opener scope");
}

bool entry_matches(const ScopeEntry& entry, std::string_view address, const std::optional<std::string>& with) {
  const auto* url = std::get_if<UrlEntry>(&entry);
  return url && url->url.matches(address) && admits(url->app, with);
}

Result<void> check_open_allowed(const OpenerScope& scope, std::string_view address,
                                const std::optional<std::string>& with) {
  const auto matches = [&](const ScopeEntry& entry) { return entry_matches(entry, address, with); };
  // With both lists empty, none_of is true but any_of is false, so the address is refused.
  if (std::ranges::none_of(scope.deny, matches) && std::ranges::any_of(scope.allow, matches)) return {};
  return fail("Not allowed to open url {}{}", address, with ? " with " + *with : std::string());
}

}  // namespace quillora::plugins::opener
