/*
 * Wraps an httplib server whose blocking listen call runs on a thread of its own. Handlers are
 * registered first, start() binds the port and launches the thread, and stop() ends the listening
 * and joins it. The port is stored before start() returns, and the addresses given to tests are
 * built from it.
 */
#include "tests/support/http_server.h"

namespace tests {

namespace {

// One request per connection: a kept-alive connection would hold stop() for its whole timeout.
// A connection opened ahead of need gets a short wait for its request, for the same reason.
std::unique_ptr<httplib::Server> short_lived(std::unique_ptr<httplib::Server> server) {
  server->set_keep_alive_max_count(1);
  server->set_keep_alive_timeout(1);
  return server;
}

}  // namespace

HttpServer::HttpServer() : server_(short_lived(std::make_unique<httplib::Server>())) {}

HttpServer::HttpServer(const ServerCertificate& certificate)
    : server_(short_lived(
          std::make_unique<httplib::SSLServer>(certificate.certificate.c_str(), certificate.key.c_str()))),
      scheme_("https") {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::handle(const std::string& path, httplib::Server::Handler handler) {
  server_->Get(path, std::move(handler));
}

void HttpServer::serve(const std::string& path, std::string body, std::string content_type) {
  // The handler owns the body and type, so they outlive this call and serve repeated requests.
  handle(path, [body = std::move(body), content_type = std::move(content_type)](const httplib::Request&,
                                                                               httplib::Response& res) {
    res.set_content(body, content_type);
  });
}

bool HttpServer::start(int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ < 0) return false;
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
  }
  // The socket is bound before the thread starts, so a port that is taken is reported to the
  // caller. Returning only once the server runs lets a following stop() act on a listening server.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
  return true;
}

void HttpServer::stop() {
  // Does nothing before start() or on a second call, such as the destructor's after an explicit
  // stop(). The server must stop first, since the thread ends only when listening does.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

// Meaningful only after a successful start(), as port_ is 0 until then.
std::string HttpServer::origin() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

std::string HttpServer::url(std::string_view path) const { return origin() + std::string(path); }

}  // namespace tests
