// The package download against a loopback HTTP server: the progress messages in their exact form
// and order, the refused status, a body that breaks off, the request headers, and the signature
// check of what arrived, with signatures made by the real minisign tool.
#include "plugins/updater/download.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "standards/base/diagnostics.h"
#include "standards/base64/base64.h"
#include "tests/standards/minisign/minisign_tool.h"
#include "tests/support/http_server.h"

namespace {

namespace updater = quillora::plugins::updater;
using namespace std::chrono_literals;

const std::filesystem::path fixtures = QUILLORA_SOURCE_DIR "/tests/fixtures/slh_dsa";

updater::Package bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.handle("/package", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request.headers);
      }
      respond_(request, response);
    });
    ASSERT_TRUE(server_.start());
  }

  // A pending update of `package` signed for `signed_version` ("" for a comment without one).
  [[nodiscard]] updater::PendingUpdate update_for(const updater::Package& package,
                                                  std::string_view signed_version = "1.2.0") const {
    updater::PendingUpdate update;
    update.current_version = "0.1.7";
    update.version = "1.2.0";
    update.download_url = *url::parse(server_.url("/package"));
    update.pubkey = base64::encode(minisign_.public_key_file());
    const std::string comment =
        signed_version.empty() ? "timestamp:1" : fmt::format("timestamp:1\tversion:{}", signed_version);
    update.signature = base64::encode(minisign_.sign(package, comment));
    update.dangerous_insecure_transport_protocol = true;
    return update;
  }

  // Downloads with `options`: the messages sent, and the bytes or the error text.
  struct Outcome {
    std::vector<std::string> messages;
    std::string error;
    updater::Package package;
  };
  Outcome download(const updater::PendingUpdate& update, const updater::DownloadOptions& options = {}) {
    Outcome outcome;
    auto package = updater::download_update(update, options, [&](std::string m) { outcome.messages.push_back(std::move(m)); });
    if (package) outcome.package = std::move(*package);
    else outcome.error = package.error().message;
    return outcome;
  }

  // Serves `chunks` one by one with a pause between them, with or without a "Content-Length".
  void serve_chunks(std::vector<std::string> chunks, bool with_length) {
    respond_ = [chunks, with_length](const httplib::Request&, httplib::Response& response) {
      std::size_t total = 0;
      for (const auto& chunk : chunks) total += chunk.size();
      auto next = std::make_shared<std::size_t>(0);
      const auto provide = [chunks, next](httplib::DataSink& sink) {
        if (*next > 0) std::this_thread::sleep_for(100ms);
        if (*next == chunks.size()) return false;
        const auto& chunk = chunks[(*next)++];
        sink.write(chunk.data(), chunk.size());
        return true;
      };
      if (with_length) {
        response.set_content_provider(total, "application/octet-stream",
                                      [provide](std::size_t, std::size_t, httplib::DataSink& sink) { return provide(sink); });
      } else {
        response.set_chunked_content_provider("application/octet-stream", [provide, next, chunks](std::size_t, httplib::DataSink& sink) {
          if (*next == chunks.size()) {
            sink.done();
            return true;
          }
          return provide(sink);
        });
      }
    };
  }

  std::vector<httplib::Headers> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  tests::MinisignTool minisign_;
  tests::HttpServer server_;
  std::function<void(const httplib::Request&, httplib::Response&)> respond_ = [](const auto&, auto& response) {
    response.set_content("", "application/octet-stream");
  };
  std::mutex mutex_;  // guards requests_
  std::vector<httplib::Headers> requests_;
};

TEST_F(DownloadTest, ProgressMessagesOfABodyInThreeChunks) {
  const std::string body = std::string(10, 'a') + std::string(20, 'b') + std::string(5, 'c');
  for (const bool with_length : {true, false}) {
    SCOPED_TRACE(with_length ? "with Content-Length" : "chunked, without Content-Length");
    serve_chunks({body.substr(0, 10), body.substr(10, 20), body.substr(30)}, with_length);
    const auto outcome = download(update_for(bytes_of(body)));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.package, bytes_of(body));
    EXPECT_EQ(outcome.messages, (std::vector<std::string>{
                                    with_length ? R"({"event":"Started","data":{"contentLength":35}})"
                                                : R"({"event":"Started","data":{"contentLength":null}})",
                                    R"({"event":"Progress","data":{"chunkLength":10}})",
                                    R"({"event":"Progress","data":{"chunkLength":20}})",
                                    R"({"event":"Progress","data":{"chunkLength":5}})",
                                    R"({"event":"Finished"})",
                                }));
  }
}

TEST_F(DownloadTest, EmptyBodySendsOnlyFinished) {
  const auto outcome = download(update_for({}));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.messages, std::vector<std::string>{R"({"event":"Finished"})"});
}

TEST_F(DownloadTest, RefusedStatusSendsNoMessage) {
  for (const auto& [status, text] : std::vector<std::pair<int, std::string>>{
           {404, "`Download request failed with status: 404 Not Found`"},
           {599, "`Download request failed with status: 599 <unknown status code>`"}}) {
    respond_ = [status](const auto&, auto& response) {
      response.status = status;
      response.set_content("no such package", "text/plain");
    };
    const auto outcome = download(update_for({}));
    EXPECT_EQ(outcome.error, text);
    EXPECT_EQ(outcome.messages, std::vector<std::string>{});
  }
}

TEST_F(DownloadTest, BodyCutOffIsAClientFailureWithoutFinished) {
  respond_ = [](const auto&, httplib::Response& response) {
    response.set_content_provider(100, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // ends the connection half way
      sink.write(std::string(50, 'x').data(), 50);
      return true;
    });
  };
  const auto outcome = download(update_for({}));
  EXPECT_EQ(outcome.error, fmt::format("request or response body error for url ({})", server_.url("/package")));
  ASSERT_FALSE(outcome.messages.empty());
  EXPECT_EQ(outcome.messages.front(), R"({"event":"Started","data":{"contentLength":100}})");
  EXPECT_NE(outcome.messages.back(), R"({"event":"Finished"})");
}

TEST_F(DownloadTest, HeadersReplaceThoseOfTheCheck) {
  auto update = update_for({});
  update.headers = {{"X-Check", "kept"}};
  struct Case {
    std::string name;
    std::optional<updater::HeaderList> headers;
    std::vector<std::pair<std::string, std::string>> expected;  // the sent X- and Accept headers, in order, lower case
  } cases[] = {
      {"none given: the check's", std::nullopt, {{"accept", "application/octet-stream"}, {"x-check", "kept"}}},
      {"an empty list: none", updater::HeaderList{}, {{"accept", "application/octet-stream"}}},
      {"a name twice: both values",
       updater::HeaderList{{"X-Custom", "1"}, {"x-custom", "2"}},
       {{"accept", "application/octet-stream"}, {"x-custom", "1"}, {"x-custom", "2"}}},
      {"an Accept of the page's", updater::HeaderList{{"accept", "text/plain"}}, {{"accept", "text/plain"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(download(update, {c.headers, std::nullopt}).error, "");
    std::vector<std::pair<std::string, std::string>> sent;
    const auto received = requests().back();
    for (const auto& [received_name, value] : received) {
      std::string name = received_name;
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name.starts_with("x-") || name == "accept") sent.emplace_back(name, value);
    }
    EXPECT_EQ(sent, c.expected);
  }
  EXPECT_EQ(download(update, {updater::HeaderList{{"Bad Name", "v"}}, std::nullopt}).error, "invalid HTTP header name");
  EXPECT_EQ(download(update, {updater::HeaderList{{"X-Ok", "a\nb"}}, std::nullopt}).error, "failed to parse header value");
}

TEST_F(DownloadTest, PackagesThatFailTheSignatureCheckAreDropped) {
  const std::string body = "the new program";
  respond_ = [body](const auto&, auto& response) { response.set_content(body, "application/octet-stream"); };
  const auto package = bytes_of(body);
  tests::MinisignTool other;
  struct Case {
    std::string name;
    std::function<void(updater::PendingUpdate&)> change;
    std::string expected;
  } cases[] = {
      {"another key", [&](auto& u) { u.pubkey = base64::encode(other.public_key_file()); },
       "The signature was created with a different key than the one provided"},
      {"an SL signature against an Ed key",
       [&](auto& u) { u.signature = base64::encode(tests::read_file(fixtures / "package-version.sig")); },
       "Unexpected signature algorithm"},
      {"signed for another version", [&](auto& u) { u.signature = update_for(package, "1.2.1").signature; },
       "The update was signed for version 1.2.1 but the update endpoint announced version 1.2.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"unsigned version with requireSignedVersion",
       [&](auto& u) {
         u.signature = update_for(package, "").signature;
         u.require_signed_version = updater::RequireSignedVersion::yes;
       },
       "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
       "Re-sign and re-publish this release, or disable `requireSignedVersion`."},
      {"a flipped byte", [&](auto& u) { u.signature = update_for(bytes_of("the new prograM")).signature; },
       "The signature verification failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto update = update_for(package);
    c.change(update);
    const auto outcome = download(update);
    EXPECT_EQ(outcome.error, c.expected);
    EXPECT_EQ(outcome.messages.back(), R"({"event":"Finished"})");  // the end message comes before the check
  }
  EXPECT_EQ(download(update_for(package)).package, package);
}

TEST_F(DownloadTest, AnAddressWithoutHttpsIsWarnedOfUnlessAllowed) {
  std::vector<std::string> warnings;
  auto previous = quillora::diagnostics::set_sink([&](quillora::diagnostics::Level level, std::string_view text) {
    if (level == quillora::diagnostics::Level::warning) warnings.emplace_back(text);
  });
  auto update = update_for({});
  EXPECT_EQ(download(update).error, "");
  EXPECT_EQ(warnings, std::vector<std::string>{});
  update.dangerous_insecure_transport_protocol = false;
  EXPECT_EQ(download(update).error, "") << "the download goes ahead";
  EXPECT_EQ(warnings.size(), 1u);
  quillora::diagnostics::set_sink(std::move(previous));
}

TEST(ContentLength, PlainUnsignedDecimalOnly) {
  const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
      {"35", 35},  {"+35", 35}, {"0", 0}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt}, {"3 5", std::nullopt}, {"0x23", std::nullopt},
      {"35\xC2\xA0", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(updater::parse_content_length(text), expected) << text;
}

}  // namespace
