// Runs URL parser conformance data (in the format of the web-platform-tests files urltestdata.json,
// IdnaTestV2.json and toascii.json) and reports every case that does not give the expected result.
//
//   url-conformance FILE
//
// Ends its output with "N passed, M failed"; the exit status is 0 only when nothing failed.
#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "standards/url/url.h"

namespace {

using nlohmann::json;

struct Tally {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
};

// Quotes a text with its control characters visible, for the failure report.
std::string show(std::string_view text) { return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace); }

void report(Tally& tally, const std::string& description, const std::vector<std::string>& problems) {
  if (problems.empty()) {
    ++tally.passed;
    return;
  }
  ++tally.failed;
  fmt::print("FAIL {}\n", description);
  for (const auto& problem : problems) fmt::print("  {}\n", problem);
}

void expect(std::vector<std::string>& problems, std::string_view field, const std::string& actual, const json& expected) {
  const auto want = expected.get<std::string>();
  if (actual != want) problems.push_back(fmt::format("{}: got {}, expected {}", field, show(actual), show(want)));
}

// An object of urltestdata.json: input, base, and either "failure" or the expected components.
// ("searchParams", which a few cases give, belongs to URLSearchParams, which this program lacks.)
void run_url_case(const json& test, Tally& tally) {
  const auto input = test.at("input").get<std::string>();
  const json& base_text = test.contains("base") ? test.at("base") : json();
  std::string description = show(input);
  if (base_text.is_string()) description += " against " + show(base_text.get<std::string>());
  const bool expect_failure = test.value("failure", false);
  std::vector<std::string> problems;

  std::optional<url::URL> base;
  if (base_text.is_string()) {
    auto parsed_base = url::parse(base_text.get<std::string>());
    if (!parsed_base) {
      // A base that does not parse makes the whole construction fail.
      if (!expect_failure) problems.push_back("base failed to parse: " + parsed_base.error().message);
      report(tally, description, problems);
      return;
    }
    base = std::move(*parsed_base);
  }
  const auto result = url::parse(input, base ? &*base : nullptr);
  if (expect_failure) {
    if (result) problems.push_back("parsed as " + show(result->href()) + ", expected failure");
    report(tally, description, problems);
    return;
  }
  if (!result) {
    problems.push_back("failed to parse: " + result.error().message);
    report(tally, description, problems);
    return;
  }
  const url::URL& url = *result;
  expect(problems, "href", url.href(), test.at("href"));
  expect(problems, "protocol", url.protocol(), test.at("protocol"));
  expect(problems, "username", url.username(), test.at("username"));
  expect(problems, "password", url.password(), test.at("password"));
  expect(problems, "host", url.host(), test.at("host"));
  expect(problems, "hostname", url.hostname(), test.at("hostname"));
  expect(problems, "port", url.port(), test.at("port"));
  expect(problems, "pathname", url.pathname(), test.at("pathname"));
  expect(problems, "search", url.search(), test.at("search"));
  expect(problems, "hash", url.hash(), test.at("hash"));
  if (test.contains("origin")) expect(problems, "origin", url::origin(url).serialize(), test.at("origin"));
  // The re-parse of the serialization must give the same URL (the serializer's round trip).
  if (const auto again = url::parse(url.href()); !again || again->href() != url.href()) {
    problems.push_back("href does not parse back to itself");
  }
  report(tally, description, problems);
}

// An object of IdnaTestV2.json or toascii.json: a host, and the ASCII host it must give (null for
// failure), checked through the parse of "https://" input "/x".
void run_host_case(const json& test, Tally& tally) {
  const auto input = test.at("input").get<std::string>();
  if (input.empty()) {
    // An empty host cannot be written inside a URL.
    ++tally.skipped;
    return;
  }
  std::vector<std::string> problems;
  const auto result = url::parse("https://" + input + "/x");
  const json& output = test.at("output");
  std::string description = "host " + show(input);
  if (test.contains("comment")) description += " (" + test.at("comment").get<std::string>() + ")";
  if (output.is_null()) {
    if (result) problems.push_back("parsed as " + show(result->href()) + ", expected failure");
  } else if (!result) {
    problems.push_back("failed to parse: " + result.error().message);
  } else {
    const auto want = output.get<std::string>();
    expect(problems, "host", result->host(), want);
    expect(problems, "hostname", result->hostname(), want);
    expect(problems, "pathname", result->pathname(), "/x");
    expect(problems, "href", result->href(), "https://" + want + "/x");
  }
  report(tally, description, problems);
}

bool is_hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return false;
  for (std::size_t i = at; i < at + 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

unsigned hex4(std::string_view text, std::size_t at) { return static_cast<unsigned>(std::stoul(std::string(text.substr(at, 4)), nullptr, 16)); }

// The data holds lone surrogates ("\ud900"), which no UTF-8 text can carry. A script passes them
// to the URL parser as a USVString, where each becomes U+FFFD; so does this.
std::string replace_lone_surrogates(std::string_view text) {
  std::string output;
  output.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      output += text[i];
      continue;
    }
    if (text[i + 1] != 'u' || !is_hex4(text, i + 2)) {
      output.append(text.substr(i, 2));
      ++i;
      continue;
    }
    const unsigned unit = hex4(text, i + 2);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 11 < text.size() && text.substr(i + 6, 2) == "\\u" && is_hex4(text, i + 8) &&
        hex4(text, i + 8) >= 0xDC00 && hex4(text, i + 8) <= 0xDFFF) {
      output.append(text.substr(i, 12));  // a valid pair
      i += 11;
    } else if (high || low) {
      output += "\\ufffd";
      i += 5;
    } else {
      output.append(text.substr(i, 6));
      i += 5;
    }
  }
  return output;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: {} FILE\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    fmt::print(stderr, "cannot open {}\n", argv[1]);
    return 2;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  json data;
  try {
    data = json::parse(replace_lone_surrogates(text));
  } catch (const json::exception& error) {
    fmt::print(stderr, "{} is not JSON: {}\n", argv[1], error.what());
    return 2;
  }
  Tally tally;
  for (const json& test : data) {
    if (!test.is_object()) continue;  // comments
    try {
      if (test.contains("output")) {
        run_host_case(test, tally);
      } else {
        run_url_case(test, tally);
      }
    } catch (const json::exception& error) {
      ++tally.failed;
      fmt::print("FAIL malformed case {}: {}\n", test.dump(), error.what());
    }
  }
  if (tally.skipped > 0) fmt::print("{} skipped (empty host input, which no URL can hold)\n", tally.skipped);
  fmt::print("{} passed, {} failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : 1;
}
