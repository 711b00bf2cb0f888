// The real program opens a link of its page with the user's launcher: a page of
// http://localhost:3000, one of the remote origins the grants admit, clicks a "_blank" link to the
// production origin, and the fake "xdg-open" first on PATH receives exactly that address. The
// fixed port is free in a private network namespace of this test process.
#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/plugins/opener/fake_launchers.h"
#include "tests/src/launched.h"
#include "tests/support/http_server.h"

namespace {

using namespace std::chrono_literals;

// Moves this process (its main thread, and every thread and child it starts from now on) into a
// network namespace of its own, whose loopback is up.
std::string enter_private_network() {
  if (unshare(CLONE_NEWNET) != 0) return fmt::format("no private network namespace: {}", std::strerror(errno));
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fmt::format("no socket: {}", std::strerror(errno));
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0 && ((request.ifr_flags |= IFF_UP), true) &&
                  ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  const int error = errno;
  close(fd);
  return up ? std::string() : fmt::format("the loopback stays down: {}", std::strerror(error));
}

TEST(OpenerE2e, APageLinkToTheProductionOriginReachesTheFirstLauncher) {
  if (const auto refused = enter_private_network(); !refused.empty())
    GTEST_SKIP() << refused << " (the test needs root for port 3000 of its own)";

  const std::string address = "https://" QUILLORA_PRODUCTION_HOST "/notes/7?view=full#top";
  std::atomic<bool> page_served = false;
  tests::HttpServer server;
  // The front end of the test build sends its window on to the page of http://localhost:3000,
  // which is no local page of the program but a remote one, admitted by the remote grants.
  server.serve("/", "<!doctype html><script>location.replace('http://localhost:3000/page')</script>");
  server.handle("/page", [&](const httplib::Request&, httplib::Response& response) {
    page_served = true;
    response.set_content(
        fmt::format(R"(<!doctype html><title>page</title>
<a id="link" href="{}" target="_blank">notes</a>
<script>addEventListener('load', () => document.getElementById('link').click());</script>)",
                    address),
        "text/html");
  });
  ASSERT_TRUE(server.start(3000));

  tests::FakeLaunchers launchers;
  launchers.add("xdg-open");
  tests::TemporaryHome home;
  auto env = home.environment();
  const char* path = std::getenv("PATH");
  env["PATH"] = launchers.directory() + ":" + (path ? path : "/usr/bin:/bin");
  env["QUILLORA_TEST_CONTEXT"] = nlohmann::json({{"frontEndUrl", "http://127.0.0.1:3000/"}}).dump();
  tests::Launched app({QUILLORA_TEST_SHELL}, env);

  const auto records = launchers.wait_for("xdg-open", 1, 90s);
  ASSERT_EQ(records.size(), 1u) << "page served: " << page_served << "\n" << app.err();
  EXPECT_EQ(records[0].arguments, std::vector<std::string>{address});
  EXPECT_NE(records[0].parent, app.pid());
  EXPECT_EQ(records[0].streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
  EXPECT_EQ(app.wait(0ms), std::nullopt) << "the program is still running";
  EXPECT_EQ(launchers.started(), std::vector<std::string>{"xdg-open"});
}

}  // namespace
