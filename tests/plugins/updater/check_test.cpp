// The update check against local HTTPS servers whose certificates a test authority signed, trusted
// through "SSL_CERT_FILE".
#include "plugins/updater/check.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "plugins/updater/manifest.h"
#include "tests/support/http_server.h"
#include "tests/support/test_authority.h"

namespace {

using namespace quillora::plugins::updater;
using quillora::shell::PackageKind;
using nlohmann::json;
using namespace std::chrono_literals;

tests::TestAuthority* authority = nullptr;

class UpdateCheck : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    authority = new tests::TestAuthority();
    setenv("SSL_CERT_FILE", authority->certificate().c_str(), 1);
    for (const char* name : {"SSL_CERT_DIR", "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
  }
  static void TearDownTestSuite() {
    delete authority;
    authority = nullptr;
  }

  // An HTTPS server with a certificate of the test authority, started; it counts its requests.
  std::unique_ptr<tests::HttpServer> https_server() {
    auto server = std::make_unique<tests::HttpServer>(authority->issue());
    return server;
  }

  // Serves `body` with `status` at `path` of `server`, noting each request.
  void serve(tests::HttpServer& server, const std::string& path, std::string body, int status = 200) {
    server.handle(path, [this, body = std::move(body), status](const httplib::Request& request, httplib::Response& response) {
      note(request);
      response.status = status;
      if (!body.empty()) response.set_content(body, "application/json");
    });
  }

  void note(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  std::vector<httplib::Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  UpdaterSettings settings(std::vector<std::string> endpoints) {
    UpdaterSettings settings;
    for (const auto& endpoint : endpoints) settings.endpoints.push_back(*url::parse(endpoint));
    settings.pubkey = "RWQ=";
    return settings;
  }

  static CheckEnvironment environment(std::string_view version = "0.1.7",
                                      std::optional<PackageKind> kind = PackageKind::appimage) {
    return CheckEnvironment{*semver::parse(version), kind, std::nullopt, std::string("/opt/quillora/quillora")};
  }

  // The check's outcome: the error text, "null", or the result that the page would receive.
  static std::string outcome(const UpdateResult<std::optional<PendingUpdate>>& update) {
    if (!update) return update.error().message;
    if (!*update) return "null";
    return update_check_result(1, **update).dump();
  }

  std::mutex mutex_;
  std::vector<httplib::Request> requests_;
};

std::string manifest(std::string_view version, std::string_view platforms = "") {
  if (platforms.empty())
    return fmt::format(R"({{"version":"{}","url":"https://127.0.0.1/p.AppImage.tar.gz","signature":"c2ln"}})", version);
  return fmt::format(R"({{"version":"{}","platforms":{}}})", version, platforms);
}

// A loopback port where nothing listens.
int closed_port() {
  const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(socket_fd);
  return ntohs(address.sin_port);
}

// A plain HTTP listener on a free loopback port: answers one request with `answer` and keeps the
// request's text as it arrived, since a parsing server would drop header lines without a value.
class RawListener {
 public:
  explicit RawListener(std::string answer = "HTTP/1.1 204 No Content\r\n\r\n") : answer_(std::move(answer)) {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(socket_, 1);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int client = accept(socket_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      while (request_.find("\r\n\r\n") == std::string::npos) {
        const auto read = recv(client, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        request_.append(buffer, static_cast<std::size_t>(read));
      }
      send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      close(client);
    });
  }
  ~RawListener() {
    shutdown(socket_, SHUT_RDWR);  // ends an accept still waiting
    if (thread_.joinable()) thread_.join();
    close(socket_);
  }

  [[nodiscard]] int port() const { return port_; }
  // The request, once it has been answered.
  std::string request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  std::string answer_;
  int socket_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

TEST(EndpointSubstitution, FillsThePlaceholdersInPathAndQuery) {
  const struct {
    std::string_view endpoint;
    std::string_view version;
    std::string_view target;
    std::optional<PackageKind> kind;
    std::string_view expected;
  } cases[] = {
      {"https://u.example/desktop/latest.json", "0.1.7", "linux", PackageKind::appimage,
       "https://u.example/desktop/latest.json"},
      {"https://u.example/u/{{current_version}}?v={{current_version}}", "1.0.0+build.5", "linux", PackageKind::appimage,
       "https://u.example/u/1.0.0%2Bbuild.5?v=1.0.0%2Bbuild.5"},
      {"https://u.example/{{target}}/{{arch}}/{{bundle_type}}?t={{target}}&a={{arch}}&b={{bundle_type}}", "0.1.7",
       "linux-arm", PackageKind::deb, "https://u.example/linux-arm/x86_64/deb?t=linux-arm&a=x86_64&b=deb"},
      {"https://u.example/{{bundle_type}}", "0.1.7", "linux", PackageKind::pacman, "https://u.example/unknown"},
      {"https://u.example/{{bundle_type}}", "0.1.7", "linux", std::nullopt, "https://u.example/unknown"},
      {"https://u.example/{{current_version}}", "1.0.0-rc.1", "linux", PackageKind::rpm, "https://u.example/1.0.0-rc.1"},
  };
  for (const auto& [endpoint, version, target, kind, expected] : cases)
    EXPECT_EQ(substitute_endpoint(*url::parse(endpoint), *semver::parse(version), target, kind), expected) << endpoint;
}

TEST_F(UpdateCheck, AsksTheEndpointWithTheCurrentVersionInPathAndQuery) {
  auto server = https_server();
  serve(*server, R"(/u/.*)", manifest("1.1.0"));
  ASSERT_TRUE(server->start());
  const auto update = check_for_update(settings({server->url("/u/{{current_version}}?v={{current_version}}")}), {},
                                       environment("1.0.0+build.5"));
  ASSERT_TRUE(update && *update) << outcome(update);
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].target, "/u/1.0.0%2Bbuild.5?v=1.0.0%2Bbuild.5");
  EXPECT_EQ(requests()[0].get_header_value("User-Agent"), "velto-plugin-updater/2.14.1");
  EXPECT_EQ(requests()[0].get_header_value("Accept"), "application/json");
  EXPECT_EQ((*update)->current_version, "1.0.0+build.5");
}

TEST_F(UpdateCheck, AnswersTheResultWithTheManifestAsServed) {
  auto server = https_server();
  const std::string body =
      R"({"version":"v0.2.0","zeta":[1,{"b":2,"a":1}],"notes":"Fixes","pub_date":"2024-05-01T12:30:00.500+02:00",)"
      R"("platforms":{"linux-x86_64-appimage":{"url":"https://127.0.0.1/q.AppImage.tar.gz","signature":"c2ln","size":3}}})";
  serve(*server, "/latest.json", body);
  ASSERT_TRUE(server->start());
  const auto update = check_for_update(settings({server->url("/latest.json")}), {}, environment());
  ASSERT_TRUE(update && *update) << outcome(update);
  EXPECT_EQ(update_check_result(7, **update).dump(),
            R"({"rid":7,"currentVersion":"0.1.7","version":"0.2.0","date":"2024-05-01T12:30:00.5+02:00",)"
            R"("body":"Fixes","rawJson":)" + json::parse(body).dump() + "}");
  EXPECT_EQ((*update)->target, "linux-x86_64-appimage");
  EXPECT_EQ((*update)->download_url.href(), "https://127.0.0.1/q.AppImage.tar.gz");
  EXPECT_EQ((*update)->signature, "c2ln");
  EXPECT_EQ((*update)->executable_path, "/opt/quillora/quillora");
  EXPECT_EQ((*update)->pubkey, "RWQ=");
}

TEST_F(UpdateCheck, NoContentEndsTheCheckWithoutAskingLaterEndpoints) {
  auto first = https_server(), second = https_server();
  serve(*first, "/latest.json", "", 204);
  serve(*second, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(first->start() && second->start());
  EXPECT_EQ(outcome(check_for_update(settings({first->url("/latest.json"), second->url("/latest.json")}), {},
                                     environment())),
            "null");
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(UpdateCheck, AnUnreachableEndpointThenAServerErrorReportsTheFirstFailure) {
  auto second = https_server();
  serve(*second, "/latest.json", "", 500);
  // A refusal whose announced body never comes: the connection closes after the head.
  second->handle("/broken.json", [this](const httplib::Request& request, httplib::Response& response) {
    note(request);
    response.status = 500;
    response.set_content_provider(100, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
  });
  ASSERT_TRUE(second->start());
  const auto unreachable = fmt::format("https://127.0.0.1:{}/latest.json", closed_port());
  for (const auto* path : {"/latest.json", "/broken.json"}) {
    EXPECT_EQ(outcome(check_for_update(settings({unreachable, second->url(path)}), {}, environment())),
              fmt::format("error sending request for url ({})", unreachable))
        << path;
  }
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(UpdateCheck, OnlyRefusedStatusesGiveTheGenericFailure) {
  auto server = https_server();
  serve(*server, "/missing", "", 404);
  ASSERT_TRUE(server->start());
  EXPECT_EQ(outcome(check_for_update(settings({server->url("/missing")}), {}, environment())),
            "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdateCheck, ABodyThatIsNotJsonEndsTheCheck) {
  auto first = https_server(), second = https_server();
  serve(*first, "/latest.json", "<html>not json</html>");
  serve(*second, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(first->start() && second->start());
  EXPECT_EQ(outcome(check_for_update(settings({first->url("/latest.json"), second->url("/latest.json")}), {},
                                     environment())),
            "error decoding response body");
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(UpdateCheck, ABodyOverTheLimitIsNotRead) {
  auto server = https_server();
  serve(*server, "/large.json", "[" + std::string(max_manifest_size, ' ') + "]");
  ASSERT_TRUE(server->start());
  EXPECT_EQ(outcome(check_for_update(settings({server->url("/large.json")}), {}, environment())),
            "error decoding response body");
}

TEST_F(UpdateCheck, AManifestThatDoesNotReadMovesOnAndIsReportedWhenNoneDoes) {
  auto first = https_server(), second = https_server();
  serve(*first, "/a.json", R"({"version":"0.2.0","pub_date":"2024-13-01"})");
  serve(*second, "/b.json", manifest("0.3.0"));
  ASSERT_TRUE(first->start() && second->start());
  EXPECT_EQ(outcome(check_for_update(settings({first->url("/a.json")}), {}, environment())), "month out of range at 5");
  const auto update = check_for_update(settings({first->url("/a.json"), second->url("/b.json")}), {}, environment());
  ASSERT_TRUE(update && *update) << outcome(update);
  EXPECT_EQ((*update)->version, "0.3.0");
}

TEST_F(UpdateCheck, ChoosesTheTarget) {
  const std::string appimage = R"("linux-x86_64-appimage":{"url":"https://127.0.0.1/a","signature":"YQ=="})";
  const std::string generic = R"("linux-x86_64":{"url":"https://127.0.0.1/g","signature":"Zw=="})";
  const std::string arm = R"("linux-arm":{"url":"https://127.0.0.1/arm","signature":"cg=="})";
  const struct {
    std::string title;
    std::string body;
    std::optional<std::string> target;
    std::optional<PackageKind> kind;
    std::string expected;  // chosen target and address, or the error
  } cases[] = {
      {"name alias and top-level pair", R"({"name":"v0.2.0","url":"https://127.0.0.1/t","signature":"dA=="})",
       std::nullopt, PackageKind::appimage, "linux-x86_64-appimage https://127.0.0.1/t"},
      {"top-level pair ignored beside platforms",
       R"({"version":"0.2.0","url":"https://127.0.0.1/t","signature":"dA==","platforms":{)" + generic + "}}",
       std::nullopt, PackageKind::appimage, "linux-x86_64 https://127.0.0.1/g"},
      {"bundle target first", R"({"version":"0.2.0","platforms":{)" + generic + "," + appimage + "}}", std::nullopt,
       PackageKind::appimage, "linux-x86_64-appimage https://127.0.0.1/a"},
      {"no suffix for pacman", R"({"version":"0.2.0","platforms":{)" + appimage + "," + generic + "}}", std::nullopt,
       PackageKind::pacman, "linux-x86_64 https://127.0.0.1/g"},
      {"neither candidate", R"({"version":"0.2.0","platforms":{)" + arm + "}}", std::nullopt, PackageKind::appimage,
       "None of the fallback platforms `[\"linux-x86_64-appimage\", \"linux-x86_64\"]` were found in the response "
       "`platforms` object"},
      {"neither candidate without a kind", R"({"version":"0.2.0","platforms":{}})", std::nullopt, std::nullopt,
       "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object"},
      {"override found", R"({"version":"0.2.0","platforms":{)" + appimage + "," + arm + "}}", "linux-arm",
       PackageKind::appimage, "linux-arm https://127.0.0.1/arm"},
      {"override missing", R"({"version":"0.2.0","platforms":{)" + appimage + "}}", "linux-arm", PackageKind::appimage,
       "the platform `linux-arm` was not found in the response `platforms` object"},
      {"override with the top-level pair", R"({"version":"0.2.0","url":"https://127.0.0.1/t","signature":"dA=="})",
       "anything", PackageKind::appimage, "anything https://127.0.0.1/t"},
  };
  auto server = https_server();
  std::atomic<std::size_t> which = 0;
  server->handle("/latest.json", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(cases[which].body, "application/json");
  });
  ASSERT_TRUE(server->start());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    which = i;
    CheckArguments arguments;
    arguments.target = cases[i].target;
    const auto update =
        check_for_update(settings({server->url("/latest.json")}), arguments, environment("0.1.7", cases[i].kind));
    const auto chosen = update && *update ? (*update)->target + " " + (*update)->download_url.href() : outcome(update);
    EXPECT_EQ(chosen, cases[i].expected) << cases[i].title;
  }
}

TEST_F(UpdateCheck, OffersOnlyANewerVersionUnlessDowngradesAreAllowed) {
  const struct {
    std::string_view offered;
    bool allow_downgrades;
    bool update;
  } cases[] = {
      {"0.1.7", false, false}, {"0.1.7-beta", false, false}, {"0.1.8-beta", false, true}, {"0.1.6", false, false},
      {"0.1.7+build.1", false, true}, {"0.1.6", true, true}, {"0.1.7", true, false}, {"0.1.7+build.1", true, true},
      {"v0.1.8", false, true},
  };
  auto server = https_server();
  std::atomic<std::size_t> which = 0;
  server->handle("/latest.json", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(manifest(cases[which].offered), "application/json");
  });
  ASSERT_TRUE(server->start());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    which = i;
    auto with = settings({server->url("/latest.json")});
    with.allow_downgrades = cases[i].allow_downgrades;
    const auto update = check_for_update(with, {}, environment());
    ASSERT_TRUE(update) << update.error().message;
    EXPECT_EQ(update->has_value(), cases[i].update) << cases[i].offered << " downgrades " << cases[i].allow_downgrades;
  }
}

TEST_F(UpdateCheck, GivenHeadersReplaceEachOtherWithoutRegardToCaseAndTheAcceptHeader) {
  auto server = https_server();
  serve(*server, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(server->start());
  CheckArguments arguments;
  arguments.headers = HeaderList{{"Accept", "text/plain"}, {"X-Channel", "beta"}, {"x-channel", "nightly"}};
  const auto update = check_for_update(settings({server->url("/latest.json")}), arguments, environment());
  ASSERT_TRUE(update && *update) << outcome(update);
  const auto request = requests().at(0);
  EXPECT_EQ(request.get_header_value_count("Accept"), 1u);
  EXPECT_EQ(request.get_header_value("Accept"), "text/plain");
  EXPECT_EQ(request.get_header_value_count("X-Channel"), 1u);
  EXPECT_EQ(request.get_header_value("X-Channel"), "nightly");
  EXPECT_EQ((*update)->headers, (HeaderList{{"Accept", "text/plain"}, {"X-Channel", "nightly"}}));

  arguments.headers = HeaderList{{"X-Channel", "beta"}};
  const auto without_accept = check_for_update(settings({server->url("/latest.json")}), arguments, environment());
  ASSERT_TRUE(without_accept && *without_accept) << outcome(without_accept);
  EXPECT_EQ((*without_accept)->headers, (HeaderList{{"X-Channel", "beta"}}));  // the added "Accept" is not kept
  EXPECT_EQ(requests().at(1).get_header_value("Accept"), "application/json");
}

TEST_F(UpdateCheck, HeadersWithBlankValuesAreSentEmpty) {
  RawListener listener;
  auto insecure = settings({fmt::format("http://127.0.0.1:{}/latest.json", listener.port())});
  insecure.dangerous_insecure_transport_protocol = true;
  CheckArguments arguments;
  arguments.headers = HeaderList{{"Accept", " "}, {"X-Blank", " \t "}, {"X-Empty", ""}, {"X-Set", "a b"}};
  EXPECT_EQ(outcome(check_for_update(insecure, arguments, environment())), "null");
  const auto request = listener.request();
  for (const auto* line : {"\r\nAccept:\r\n", "\r\nX-Blank:\r\n", "\r\nX-Empty:\r\n", "\r\nX-Set: a b\r\n"})
    EXPECT_NE(request.find(line), std::string::npos) << line << " in " << request;
}

TEST_F(UpdateCheck, BadArgumentsFailBeforeAnyRequest) {
  auto server = https_server();
  serve(*server, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(server->start());
  const auto endpoint = server->url("/latest.json");
  const struct {
    std::optional<HeaderList> headers;
    std::optional<std::string> proxy;
    std::string expected;
  } cases[] = {
      {HeaderList{{"Bad Name", "x"}}, std::nullopt, "invalid HTTP header name"},
      {HeaderList{{"", "x"}}, std::nullopt, "invalid HTTP header name"},
      {HeaderList{{"X-Ok", "line\nbreak"}}, std::nullopt, "failed to parse header value"},
      {HeaderList{{"X-Ok", std::string("nul\0", 4)}}, std::nullopt, "failed to parse header value"},
      {std::nullopt, "proxy.example", url::parse("proxy.example").error().message},
      {std::nullopt, "ftp://proxy.example/", "builder error"},
  };
  for (const auto& [headers, proxy, expected] : cases) {
    CheckArguments arguments;
    arguments.headers = headers;
    arguments.proxy = proxy;
    EXPECT_EQ(outcome(check_for_update(settings({endpoint}), arguments, environment())), expected);
  }
  EXPECT_EQ(outcome(check_for_update(settings({}), {}, environment())), "Updater does not have any endpoints set.");
  EXPECT_TRUE(requests().empty());
}

TEST(ProxyAddress, NamesThePortThatTheSchemeImplies) {
  const struct {
    std::string_view proxy;
    std::string_view expected;
  } cases[] = {
      {"http://proxy.example", "http://proxy.example:80"},
      {"https://proxy.example/", "https://proxy.example:443"},
      {"http://user:p%40ss@proxy.example:3128/path?q", "http://user:p%40ss@proxy.example:3128"},
      {"socks5h://[::1]:1081", "socks5h://[::1]:1081"},
      {"socks5://proxy.example", "socks5://proxy.example"},
  };
  for (const auto& [proxy, expected] : cases) EXPECT_EQ(proxy_address(*url::parse(proxy)), expected) << proxy;
}

TEST_F(UpdateCheck, TheGivenProxyOrElseTheEnvironmentsCarriesTheRequest) {
  // A plain HTTP endpoint where nothing listens, behind a proxy that answers for it.
  tests::HttpServer proxy;
  std::atomic<int> asked = 0;
  proxy.server().set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.target.starts_with("http://")) ++asked;
    response.set_content(manifest("0.2.0"), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  ASSERT_TRUE(proxy.start());
  auto insecure = settings({fmt::format("http://127.0.0.1:{}/latest.json", closed_port())});
  insecure.dangerous_insecure_transport_protocol = true;

  CheckArguments arguments;
  arguments.proxy = proxy.origin();
  const auto given = check_for_update(insecure, arguments, environment());
  ASSERT_TRUE(given && *given) << outcome(given);
  EXPECT_EQ((*given)->proxy->href(), proxy.origin() + "/");

  setenv("http_proxy", proxy.origin().c_str(), 1);
  const auto from_environment = check_for_update(insecure, {}, environment());
  unsetenv("http_proxy");
  ASSERT_TRUE(from_environment && *from_environment) << outcome(from_environment);
  EXPECT_EQ(asked, 2);
}

TEST_F(UpdateCheck, ATunnelThatTheProxyRefusesOrBreaksIsATransportFailure) {
  // The proxy's own answer to CONNECT is no answer of the endpoint: the request got none.
  const auto endpoint = fmt::format("https://127.0.0.1:{}/latest.json", closed_port());
  for (const auto* answer : {"HTTP/1.1 200 Connection established\r\n\r\n", "HTTP/1.1 403 Forbidden\r\n\r\n"}) {
    RawListener proxy(answer);
    CheckArguments arguments;
    arguments.proxy = fmt::format("http://127.0.0.1:{}", proxy.port());
    EXPECT_EQ(outcome(check_for_update(settings({endpoint}), arguments, environment())),
              fmt::format("error sending request for url ({})", endpoint))
        << answer;
    EXPECT_TRUE(proxy.request().starts_with("CONNECT ")) << answer;
  }
}

TEST_F(UpdateCheck, ACertificateTheStoreDoesNotTrustIsATransportFailure) {
  tests::TestAuthority stranger("Stranger authority");
  tests::HttpServer untrusted(stranger.issue());
  serve(untrusted, "/latest.json", manifest("0.2.0"));
  auto trusted = https_server();
  serve(*trusted, "/latest.json", manifest("0.3.0"));
  ASSERT_TRUE(untrusted.start() && trusted->start());

  EXPECT_EQ(outcome(check_for_update(settings({untrusted.url("/latest.json")}), {}, environment())),
            fmt::format("error sending request for url ({})", untrusted.url("/latest.json")));
  const auto moved_on =
      check_for_update(settings({untrusted.url("/latest.json"), trusted->url("/latest.json")}), {}, environment());
  ASSERT_TRUE(moved_on && *moved_on) << outcome(moved_on);
  EXPECT_EQ((*moved_on)->version, "0.3.0");

  auto accepting = settings({untrusted.url("/latest.json")});
  accepting.dangerous_accept_invalid_certs = true;
  const auto accepted = check_for_update(accepting, {}, environment());
  ASSERT_TRUE(accepted && *accepted) << outcome(accepted);
  EXPECT_EQ((*accepted)->version, "0.2.0");
  EXPECT_TRUE((*accepted)->dangerous_accept_invalid_certs);

  auto hostnames_only = settings({trusted->url("/latest.json")});
  hostnames_only.dangerous_accept_invalid_hostnames = true;
  EXPECT_EQ(outcome(check_for_update(hostnames_only, {}, environment())), "builder error");
}

TEST_F(UpdateCheck, FollowsAtMostTenRedirects) {
  auto server = https_server();
  server->handle(R"(/r/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    const int left = std::stoi(request.matches[1]);
    if (left == 0) return response.set_content(manifest("0.2.0"), "application/json");
    response.set_redirect("/r/" + std::to_string(left - 1));
  });
  ASSERT_TRUE(server->start());
  const auto ten = check_for_update(settings({server->url("/r/10")}), {}, environment());
  ASSERT_TRUE(ten && *ten) << outcome(ten);
  EXPECT_EQ(outcome(check_for_update(settings({server->url("/r/11")}), {}, environment())),
            fmt::format("error following redirect for url ({})", server->url("/r/1")));
}

TEST_F(UpdateCheck, PlainHttpIsAskedOnlyWhenInsecureTransportIsAllowed) {
  tests::HttpServer plain;
  serve(plain, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(plain.start());
  const json entry = {{"pubkey", "RWQ="}, {"endpoints", {plain.url("/latest.json")}}};
  EXPECT_EQ(read_updater_settings(entry).error().message,
            "The configured updater endpoint must use a secure protocol like `https`.");
  json allowed = entry;
  allowed["dangerousInsecureTransportProtocol"] = true;
  const auto settings = read_updater_settings(allowed);
  ASSERT_TRUE(settings) << settings.error().message;
  const auto update = check_for_update(*settings, {}, environment());
  ASSERT_TRUE(update && *update) << outcome(update);
  EXPECT_TRUE((*update)->dangerous_insecure_transport_protocol);

  // The client speaks only http and https: another scheme ends the check before later endpoints.
  allowed["endpoints"] = {"file:///etc/passwd", plain.url("/latest.json")};
  EXPECT_EQ(outcome(check_for_update(*read_updater_settings(allowed), {}, environment())),
            "builder error for url (file:///etc/passwd)");
}

TEST_F(UpdateCheck, ATimeOutIsATransportFailure) {
  auto server = https_server();
  server->handle("/slow.json", [](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(1500ms);
    response.set_content(manifest("0.2.0"), "application/json");
  });
  ASSERT_TRUE(server->start());
  CheckArguments arguments;
  arguments.timeout = 200ms;
  EXPECT_EQ(outcome(check_for_update(settings({server->url("/slow.json")}), arguments, environment())),
            fmt::format("error sending request for url ({})", server->url("/slow.json")));
}

TEST_F(UpdateCheck, TheAppImagePathIsTheExecutableWhenSet) {
  auto server = https_server();
  serve(*server, "/latest.json", manifest("0.2.0"));
  ASSERT_TRUE(server->start());
  auto with_appimage = environment();
  with_appimage.appimage = "/home/u/Quillora.AppImage";
  const auto update = check_for_update(settings({server->url("/latest.json")}), {}, with_appimage);
  ASSERT_TRUE(update && *update) << outcome(update);
  EXPECT_EQ((*update)->executable_path, "/home/u/Quillora.AppImage");

  auto without = environment();
  without.executable_path = std::unexpected(quillora::Error{"No such file or directory"});
  EXPECT_EQ(outcome(check_for_update(settings({server->url("/latest.json")}), {}, without)), "No such file or directory");
}

}  // namespace
