// The whole update road of the real program, driven by its own page: the check against a local
// HTTPS endpoint, the download with its progress channel, the installation over the AppImage that
// "APPIMAGE" names (a small program made here), then "plugin:process|restart", which starts the new
// program with the arguments of the first start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "standards/base64/base64.h"
#include "tests/plugins/updater/install_fixtures.h"
#include "tests/src/launched.h"
#include "tests/standards/minisign/minisign_tool.h"
#include "tests/support/http_server.h"
#include "tests/support/test_authority.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The page runs the road as soon as it loads and posts what it saw to "/report".
constexpr std::string_view front_end = R"(<!doctype html><title>updating</title><script>
(async () => {
  const i = window.__VELTO_INTERNALS__;
  const report = (r) => fetch('/report', {method: 'POST', body: JSON.stringify(r)});
  try {
    const update = await i.invoke('plugin:updater|check', {});
    const events = [];
    const channel = i.transformCallback((m) => { if (!m.end) events.push(m.message.event); });
    const bytes = await i.invoke('plugin:updater|download', {rid: update.rid, onEvent: '__CHANNEL__:' + channel});
    const installed = await i.invoke('plugin:updater|install', {updateRid: update.rid, bytesRid: bytes});
    await report({version: update.version, events: [...new Set(events)], installed});
    await i.invoke('plugin:process|restart', {});
  } catch (e) {
    await report({error: String(e)});
  }
})();
</script>)";

// Goes by the iterators and not by a terminating null, so the zero bytes inside a gzip package are
// kept.
std::string text_of(const tests::Package& bytes) { return {bytes.begin(), bytes.end()}; }

// Two servers take part: one offers the update over HTTPS, the other serves the page and receives
// its report. The test only starts the program and waits; the evidence is the report, the bytes of
// the AppImage, and the file the new program writes.
TEST(UpdateRoad, CheckDownloadInstallOverTheAppImageAndRestartIntoTheNewProgram) {
  tests::ScratchDirectory scratch;
  const auto apps = scratch.make("apps");
  const auto appimage = apps / "Quillora.AppImage";
  const auto started = scratch.path() / "new-program-started";
  const std::string old_program = "#!/bin/sh\nexit 3\n";
  tests::write_bytes(appimage, {old_program.begin(), old_program.end()}, 0755);
  // The new program notes its arguments and ends.
  const std::string new_program = fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" > '{}'\n", started.string());
  // The entry is a shell script and not an ELF file; the package is recognised by its gzip start,
  // and the entry is chosen by its extension.
  const auto package = tests::tar_gz({{.path = "Quillora.AppImage", .data = {new_program.begin(), new_program.end()},
                                       .mode = 0755, .directory = false}});

  tests::MinisignTool minisign;
  tests::TestAuthority authority;
  tests::HttpServer updates(authority.issue());
  updates.serve("/Quillora.AppImage.tar.gz", text_of(package), "application/octet-stream");
  // The signature covers the compressed package as it is served, not the program inside. Its
  // comment names version 0.2.0, the same as the manifest, and both have to change together.
  const std::string signature = base64::encode(minisign.sign(package, "timestamp:1\tversion:0.2.0"));
  std::string manifest;
  // The handler reads the manifest at each request, because its text holds a URL that is known
  // only once the server has started. It is filled in below before the program is launched, so no
  // request can meet the empty string.
  updates.handle("/desktop/latest.json", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(manifest, "application/json");
  });
  ASSERT_TRUE(updates.start());
  manifest = json{{"version", "0.2.0"},
                  {"platforms",
                   {{"linux-x86_64-appimage",
                     {{"url", updates.url("/Quillora.AppImage.tar.gz")}, {"signature", signature}}}}}}
                 .dump();

  tests::HttpServer page;
  page.serve("/", std::string(front_end));
  // The report arrives on a thread of the server, so both the handler and the test hold this lock
  // when they touch it.
  std::mutex mutex;
  std::optional<json> report;
  page.server().Post("/report", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    // With exceptions turned off, a body that isn't JSON gives a discarded value, which then fails
    // the comparison in the test instead of throwing inside the server.
    report = json::parse(request.body, nullptr, false);
    response.set_content("", "text/plain");
  });
  ASSERT_TRUE(page.start());

  const json context = {
      {"frontEndUrl", page.url("/")},
      {"plugins",
       {{"updater",
         {{"endpoints", {updates.url("/desktop/latest.json")}},
          {"pubkey", base64::encode(minisign.public_key_file())},
          {"windows", {{"installMode", "passive"}}}}}}}};
  tests::TemporaryHome home;
  auto env = home.environment();
  // The program gets its whole setup from the environment: the context with the page and the
  // updater's settings, the AppImage to replace, the certificate that makes it accept the local
  // HTTPS server, and a temporary directory that the test can look through afterwards.
  env["QUILLORA_TEST_CONTEXT"] = context.dump();
  env["APPIMAGE"] = appimage.string();
  env["SSL_CERT_FILE"] = authority.certificate().string();
  env["TMPDIR"] = scratch.make("tmp").string();
  // The argument with a space shows whether the restart passes the arguments on one by one; joined
  // and split again, they would give three lines instead of two.
  tests::Launched program({QUILLORA_TEST_SHELL, "--first", "two words"}, env);

  const auto status = program.wait(60s);
  ASSERT_TRUE(status.has_value()) << "the program did not end: " << program.err();
  EXPECT_EQ(*status, 0) << program.err();
  {
    std::lock_guard lock(mutex);
    ASSERT_TRUE(report.has_value()) << program.err();
    // The page removes repeated events but keeps their first order, so the number of "Progress"
    // messages doesn't matter. If a call fails, the report holds only "error", and the mismatch
    // prints its text.
    EXPECT_EQ(*report, json::parse(R"({"version": "0.2.0", "events": ["Started", "Progress", "Finished"],
                                       "installed": null})"));
  }
  EXPECT_EQ(tests::read_bytes(appimage), tests::Package(new_program.begin(), new_program.end()));
  // The new program may write its file after the first process has ended, so the test looks for it
  // up to 100 times at 100 ms, about 10 seconds, before it reads.
  for (int waited = 0; waited < 100 && !std::filesystem::exists(started); ++waited) std::this_thread::sleep_for(100ms);
  std::ifstream arguments(started);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(arguments), {}), "--first\ntwo words\n")
      << "the new program was started with the arguments of the first start";
  // Neither the download nor the installation may leave a directory or file with this prefix in
  // the temporary directory given through TMPDIR.
  for (const auto& name : tests::names_in(scratch.path() / "tmp")) EXPECT_FALSE(name.starts_with("velto_")) << name;
}

}  // namespace
