#include "plugins/updater/install_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <utility>

#include "plugins/updater/install_support.h"
#include "standards/base/utf8.h"

extern char** environ;

namespace quillora::plugins::updater::detail {
namespace {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

UpdateResult<std::pair<Descriptor, Descriptor>> make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error(errno));
  return std::pair{Descriptor(ends[0]), Descriptor(ends[1])};
}

enum class Input { inherit, null, pipe };
enum class Output { inherit, pipe };

struct Child {
  pid_t pid = -1;
  Descriptor input, output, error;  // our ends of the pipes
};

UpdateResult<Child> spawn(const std::vector<std::string>& argv, Input input, Output output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct Cleanup {
    posix_spawn_file_actions_t& actions;
    posix_spawnattr_t& attributes;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attributes);
    }
  } cleanup{actions, attributes};

  Child child;
  Descriptor child_input, child_output, child_error;
  if (input == Input::null) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (input == Input::pipe) {
    auto pipe = make_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    std::tie(child_input, child.input) = std::move(*pipe);
    posix_spawn_file_actions_adddup2(&actions, child_input.get(), 0);
  }
  if (output == Output::pipe) {
    auto out = make_pipe();
    if (!out) return std::unexpected(out.error());
    std::tie(child.output, child_output) = std::move(*out);
    auto err = make_pipe();
    if (!err) return std::unexpected(err.error());
    std::tie(child.error, child_error) = std::move(*err);
    posix_spawn_file_actions_adddup2(&actions, child_output.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, child_error.get(), 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The program ignores SIGPIPE; the programs it starts get the default back.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &no_mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  if (const int failed = posix_spawnp(&child.pid, arguments[0], &actions, &attributes, arguments.data(), environ))
    return std::unexpected(os_error(failed));
  return child;
}

UpdateResult<ProgramExit> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
  if (WIFEXITED(status)) return ProgramExit{WEXITSTATUS(status)};
  return ProgramExit{};
}

// Moves `input` into the child and reads its output until both output pipes close; what comes
// from standard output goes to `collected` when given. Gives the first write failure.
UpdateResult<void> exchange(Child& child, std::span<const std::uint8_t> input, SecretBuffer* collected) {
  UpdateResult<void> outcome;
  if (child.input.open()) {
    fcntl(child.input.get(), F_SETFL, fcntl(child.input.get(), F_GETFL) | O_NONBLOCK);
    if (input.empty()) child.input.reset();
  }
  char chunk[4096];
  while (child.input.open() || child.output.open() || child.error.open()) {
    pollfd watched[3] = {{child.input.get(), POLLOUT, 0}, {child.output.get(), POLLIN, 0}, {child.error.get(), POLLIN, 0}};
    if (poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      outcome = std::unexpected(os_error(errno));
      break;
    }
    if (watched[0].revents) {
      const ssize_t written = write(child.input.get(), input.data(), input.size());
      if (written >= 0) input = input.subspan(static_cast<std::size_t>(written));
      else if (errno != EINTR && errno != EAGAIN) outcome = std::unexpected(os_error(errno));
      if (input.empty() || !outcome) child.input.reset();
    }
    for (int i : {1, 2}) {
      if (!watched[i].revents) continue;
      auto& pipe = i == 1 ? child.output : child.error;
      const ssize_t read = ::read(pipe.get(), chunk, sizeof chunk);
      if (read > 0 && i == 1 && collected) collected->append({chunk, static_cast<std::size_t>(read)});
      if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN)) pipe.reset();
    }
  }
  explicit_bzero(chunk, sizeof chunk);
  return outcome;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Where the ill-formed sequence at `start` ends: its lead byte with the continuation bytes that
// could still have completed it (Unicode's maximal subpart, which a lossy decoder replaces by one
// U+FFFD as a whole).
std::size_t end_of_ill_formed(std::string_view text, std::size_t start) {
  const auto lead = static_cast<unsigned char>(text[start]);
  std::size_t length = 1;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  std::size_t end = start + 1;
  for (; end < start + length && end < text.size(); ++end, low = 0x80, high = 0xBF) {
    const auto next = static_cast<unsigned char>(text[end]);
    if (next < low || next > high) break;
  }
  return end;
}

}  // namespace

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void SecretBuffer::append(std::string_view bytes) {
  if (size_ + bytes.size() > capacity_) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + bytes.size(), std::size_t{256}});
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_) std::memcpy(grown.get(), data_.get(), size_);
    const std::size_t size = size_;
    wipe();
    data_ = std::move(grown);
    size_ = size;
    capacity_ = capacity;
  }
  if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void SecretBuffer::wipe() {
  if (data_) explicit_bzero(data_.get(), capacity_);
  data_.reset();
  size_ = capacity_ = 0;
}

UpdateResult<ProgramExit> run_inheriting(const std::vector<std::string>& argv) {
  auto child = spawn(argv, Input::inherit, Output::inherit);
  if (!child) return std::unexpected(child.error());
  return wait_for(child->pid);
}

UpdateResult<CollectedOutput> run_collecting(const std::vector<std::string>& argv) {
  auto child = spawn(argv, Input::null, Output::pipe);
  if (!child) return std::unexpected(child.error());
  CollectedOutput collected;
  auto exchanged = exchange(*child, {}, &collected.output);
  auto exit = wait_for(child->pid);
  if (!exchanged) return std::unexpected(exchanged.error());
  if (!exit) return std::unexpected(exit.error());
  collected.exit = *exit;
  return collected;
}

UpdateResult<ProgramExit> run_feeding(const std::vector<std::string>& argv, std::span<const std::uint8_t> input) {
  auto child = spawn(argv, Input::pipe, Output::pipe);
  if (!child) return std::unexpected(child.error());
  auto exchanged = exchange(*child, input, nullptr);
  auto exit = wait_for(child->pid);
  if (!exchanged) return std::unexpected(exchanged.error());
  return exit;
}

SecretBuffer trimmed_utf8(std::string_view text) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  SecretBuffer decoded;
  std::size_t kept = 0;  // the length up to the last character that is not white space
  bool leading = true;
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t start = position;
    const auto c = utf8::decode_next(text, position);
    if (!c) position = end_of_ill_formed(text, start);
    if (c && is_white_space(*c)) {
      if (!leading) decoded.append(text.substr(start, position - start));
      continue;
    }
    leading = false;
    decoded.append(c ? text.substr(start, position - start) : replacement);
    kept = decoded.view().size();
  }
  SecretBuffer trimmed;
  trimmed.append(decoded.view().substr(0, kept));
  return trimmed;
}

}  // namespace quillora::plugins::updater::detail
