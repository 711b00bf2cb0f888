/*
 * Checks how a call to the ipc scheme becomes either a CommandRequest or an immediate IpcResponse,
 * and how a CommandReply becomes an IpcResponse. The tests start from one complete set of headers
 * and derive variants from copies of it, so a case names just the headers it is about.
 * parse_ipc_request is called directly for fields, bodies and error texts, while route_ipc_request
 * is tested for the method and web view checks around it. ipc_reply_response covers the way back
 * to the page. The tests share no state.
 */
#include "bridge/ipc_scheme.h"

#include <gtest/gtest.h>

namespace quillora::bridge {
namespace {

// The two callback ids differ, 12 and 13, so that a parser that mixed them up would fail
// ParsesAValidCall.
Headers valid_headers() {
  Headers headers;
  headers.add("Content-Type", "application/json");
  headers.add("Velto-Invoke-Key", "key");
  headers.add("Origin", "https://quillora.example");
  headers.add("Velto-Callback", "12");
  headers.add("Velto-Error", "13");
  return headers;
}

// Takes the headers by value, so the caller's set stays as it was. The name is compared exactly,
// case included, and a name that is not there leaves the copy unchanged.
Headers without(Headers headers, std::string_view name) {
  std::erase_if(headers.entries, [&](const auto& entry) { return entry.first == name; });
  return headers;
}

// The old entry goes first, so the result holds just the new value, whatever add does with a name
// that is already there.
Headers with(Headers headers, std::string_view name, std::string value) {
  headers = without(std::move(headers), name);
  headers.add(std::string(name), std::move(value));
  return headers;
}

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(IpcRequest, ParsesAValidCall) {
  // The unknown header must survive the parse: it is looked up below in lower case, so lookups
  // also have to ignore case.
  auto headers = with(valid_headers(), "X-Extra", "1");
  auto request = parse_ipc_request("/plugin%3Aupdater%7Ccheck", headers, R"({"a":[1,2]})");
  ASSERT_TRUE(request) << request.error().message;
  EXPECT_EQ(request->command, "plugin:updater|check");
  EXPECT_EQ(request->invoke_key, "key");
  // An origin has no path, so the URL made from it gains the "/" when written out.
  EXPECT_EQ(request->url.href(), "https://quillora.example/");
  EXPECT_EQ(request->callback, 12u);
  EXPECT_EQ(request->error, 13u);
  EXPECT_EQ(std::get<JsonBody>(request->body).text(), R"({"a":[1,2]})");
  EXPECT_EQ(request->headers.find("x-extra"), "1");
}

TEST(IpcRequest, EachRequestGetsItsOwnOrigin) {
  // The same origin comes twice in a row, then an unusable one, then the first again. A URL
  // remembered from an earlier request and handed out wrongly would show in one of these steps.
  for (const auto* origin : {"https://quillora.example", "http://localhost:3000", "http://localhost:3000", "null",
                             "https://quillora.example"}) {
    auto request = parse_ipc_request("/cmd", with(valid_headers(), "Origin", origin), {});
    // Browsers send the text "null" for an opaque origin; it is no absolute URL, so the whole
    // request is refused.
    if (std::string_view(origin) == "null") {
      EXPECT_FALSE(request);
      continue;
    }
    ASSERT_TRUE(request) << origin;
    EXPECT_EQ(request->url.href(), std::string(origin) + "/");
  }
}

TEST(IpcRequest, BodiesByContentType) {
  // An empty body declared as JSON counts as an empty object and is no syntax error, so a call
  // without arguments needs no body.
  auto empty_json = parse_ipc_request("/cmd", valid_headers(), {});
  ASSERT_TRUE(empty_json);
  EXPECT_EQ(std::get<JsonBody>(empty_json->body).value(), nlohmann::json::object());

  // Three roads to a raw body: the binary type, no type at all, and a type with bytes outside
  // ASCII. The body is invalid JSON on purpose, so an attempt to parse it would fail the test.
  for (auto headers : {with(valid_headers(), "Content-Type", "application/octet-stream"),
                       without(valid_headers(), "Content-Type"),
                       with(valid_headers(), "Content-Type", "caf\xC3\xA9/x")}) {
    auto raw = parse_ipc_request("/cmd", headers, "{not json");
    ASSERT_TRUE(raw) << raw.error().message;
    EXPECT_EQ(text_of(std::get<Bytes>(raw->body)), "{not json");
  }

  auto bad_json = parse_ipc_request("/cmd", valid_headers(), "{not json");
  ASSERT_FALSE(bad_json);
  // Only the start is compared, since the reader's text goes on with the position of the error.
  EXPECT_TRUE(bad_json.error().message.starts_with("[json.exception.parse_error.101]")) << bad_json.error().message;
}

// Every failure of the parse, in the order the checks run: each case also breaks everything that
// is checked later, so only the first problem may be reported.
TEST(IpcRequest, ReportsTheFirstProblemInOrder) {
  // The order pinned here is form of the content type, invoke key, origin, callback, error, and
  // last whether the type is supported. So "json", which has no slash, fails at once, while
  // text/plain without Velto-Error reports the missing header. 4294967296 is 2^32, one past 32
  // bits, and gets the same text as "12a". "Text/Plain; charset=utf-8" is reported in lower case
  // without its parameter.
  struct Case {
    Headers headers;
    std::string_view body;
    std::string_view text;
  } cases[] = {
      {with(without(valid_headers(), "Velto-Invoke-Key"), "Content-Type", "json"), "", "unknown content type"},
      {without(without(valid_headers(), "Velto-Invoke-Key"), "Origin"), "", "missing Velto-Invoke-Key header"},
      {without(with(valid_headers(), "Velto-Invoke-Key", "k\xC3\xA9y"), "Origin"), "",
       "Velto invoke key header value must be a string"},
      {without(without(valid_headers(), "Origin"), "Velto-Callback"), "", "missing Origin header"},
      {without(with(valid_headers(), "Origin", "https://caf\xC3\xA9.example"), "Velto-Callback"), "",
       "Origin header value must be a string"},
      {without(with(valid_headers(), "Origin", "null"), "Velto-Callback"), "", "Origin header is not a valid URL"},
      {without(without(valid_headers(), "Velto-Callback"), "Velto-Error"), "", "missing Velto-Callback header"},
      {without(with(valid_headers(), "Velto-Callback", "\x7F"), "Velto-Error"), "",
       "Velto callback header value must be a string"},
      {without(with(valid_headers(), "Velto-Callback", "12a"), "Velto-Error"), "",
       "Velto callback header value must be a numeric string"},
      {with(without(valid_headers(), "Velto-Error"), "Content-Type", "text/plain"), "", "missing Velto-Error header"},
      {with(with(valid_headers(), "Velto-Error", "\x01"), "Content-Type", "text/plain"), "",
       "Velto error header value must be a string"},
      {with(with(valid_headers(), "Velto-Error", "4294967296"), "Content-Type", "text/plain"), "",
       "Velto error header value must be a numeric string"},
      {with(valid_headers(), "Content-Type", "text/plain"), "hello", "content type text/plain is not implemented"},
      {with(valid_headers(), "Content-Type", "Text/Plain; charset=utf-8"), "", "content type text/plain is not implemented"},
  };
  for (const auto& c : cases) {
    auto request = parse_ipc_request("/cmd", c.headers, std::string(c.body));
    ASSERT_FALSE(request) << c.text;
    EXPECT_EQ(request.error().message, c.text);
  }
}

TEST(IpcRequest, CommandKeyIsThePathWithoutQuery) {
  // The query and fragment of "close?x=1#f" are cut off before decoding. "%2F" becomes a plain
  // slash, so "a%2Fb/c" and "a/b/c" name the same command. "%FF" alone is not UTF-8 and turns into
  // the replacement character, EF BF BD. An address without a path gives an empty command, which
  // the parser accepts.
  struct Case {
    std::string_view uri;
    std::string_view command;
  } cases[] = {
      {"ipc://localhost/plugin%3Aupdater%7Ccheck", "plugin:updater|check"},
      {"ipc://localhost/plugin:window|close?x=1#f", "plugin:window|close"},
      {"ipc://localhost/a%2Fb/c", "a/b/c"},
      {"ipc://localhost/bad%FF", "bad\xEF\xBF\xBD"},
      {"ipc://localhost", ""},
  };
  for (const auto& c : cases) {
    auto request = parse_ipc_request(ipc_request_path(c.uri), valid_headers(), {});
    ASSERT_TRUE(request) << c.uri;
    EXPECT_EQ(request->command, c.command) << c.uri;
  }
}

// Looks for whole name and value pairs at whatever position. The page's origin differs from that
// of the scheme, so without the first header the browser keeps the answer from the page, and
// without the second it hides Velto-Response.
void expect_cors(const IpcResponse& response) {
  using Header = std::pair<std::string, std::string>;
  EXPECT_NE(std::ranges::find(response.headers, Header{"Access-Control-Allow-Origin", "*"}), response.headers.end());
  EXPECT_NE(std::ranges::find(response.headers, Header{"Access-Control-Expose-Headers", "Velto-Response"}),
            response.headers.end());
}

TEST(IpcRoute, AnswersWithoutDispatchWhenItMust) {
  using Header = std::pair<std::string, std::string>;
  // PUT without a web view must give 405 and not 500, so the method is checked before the web
  // view. OPTIONS succeeds with no headers at all, as a preflight carries none of the call's own.
  struct Case {
    std::string_view method;
    WebViewPresent web_view;
    Headers headers;
    int status;
    std::vector<Header> leading_headers;
    std::string_view body;
  } cases[] = {
      {"OPTIONS", WebViewPresent::yes, {}, 200, {{"Access-Control-Allow-Headers", "*"}}, ""},
      {"GET", WebViewPresent::yes, valid_headers(), 405, {{"Content-Type", "text/plain"}}, "only POST and OPTIONS are allowed"},
      {"PUT", WebViewPresent::no, valid_headers(), 405, {{"Content-Type", "text/plain"}}, "only POST and OPTIONS are allowed"},
      {"POST", WebViewPresent::no, valid_headers(), 500, {{"Content-Type", "text/plain"}}, "failed to acquire webview reference"},
      {"POST", WebViewPresent::yes, without(valid_headers(), "Origin"), 500, {{"Content-Type", "text/plain"}},
       "missing Origin header"},
  };
  for (const auto& c : cases) {
    auto route = route_ipc_request(c.method, "ipc://localhost/cmd", c.headers, {}, c.web_view);
    const auto* response = std::get_if<IpcResponse>(&route);
    ASSERT_TRUE(response) << c.method;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(text_of(response->body), c.body);
    // Checks the first header alone; with the count of three and the two that expect_cors finds,
    // the whole set is fixed.
    EXPECT_EQ(std::vector(response->headers.begin(), response->headers.begin() + 1), c.leading_headers);
    EXPECT_EQ(response->headers.size(), 3u);
    expect_cors(*response);
  }
  auto route = route_ipc_request("POST", "ipc://localhost/cmd", valid_headers(), {}, WebViewPresent::yes);
  ASSERT_TRUE(std::holds_alternative<CommandRequest>(route));
}

TEST(IpcReply, CarriesTheResponseKindAndContentType) {
  using Header = std::pair<std::string, std::string>;
  // A refused command is still status 200: the page tells success from failure by Velto-Response.
  // The error text travels as a JSON string, quotes included, so both outcomes can be read as
  // JSON.
  struct Case {
    CommandReply reply;
    std::string_view response;
    std::string_view content_type;
    std::string_view body;
  } cases[] = {
      {CommandReply::json("null"), "ok", "application/json", "null"},
      {CommandReply::bytes({1, 2}), "ok", "application/octet-stream", "\x01\x02"},
      {CommandReply::error_text("Command plugin:x|y not allowed by ACL"), "error", "application/json",
       R"("Command plugin:x|y not allowed by ACL")"},
  };
  for (const auto& c : cases) {
    const auto response = ipc_reply_response(c.reply);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers[0], (Header{"Velto-Response", std::string(c.response)}));
    EXPECT_EQ(response.headers[1], (Header{"Content-Type", std::string(c.content_type)}));
    EXPECT_EQ(text_of(response.body), c.body);
    expect_cors(response);
  }
}

}  // namespace
}  // namespace quillora::bridge
