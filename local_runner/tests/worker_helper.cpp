// A worker program for the supervisor tests. Started with one word, it plays
// one kind of worker: well-behaved, slow, noisy, failing or dying. Started as
//   supervise-self <word> <payload 2>
// it re-executes itself as that worker, the way an engine does, and prints
// the reply or the supervisor's error.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/io/io.hpp"
#include "local_runner/runtime/self_worker.hpp"
#include "local_runner/runtime/worker_frame.hpp"

namespace rt = quor_local_runner::runtime;

extern char** environ;

namespace {

constexpr rt::FrameMagic kMagic{'Q', 'U', 'O', 'R', 'T', 'S', 'T', '1'};
constexpr std::uint64_t kBound1 = 4u << 20;
constexpr std::uint64_t kBound2 = 4096;
constexpr std::uint64_t kFloor = 16u << 20;
constexpr int kFailed = 70;

bool write_all(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(1, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int finish(std::string_view reply, int code = 0) { return write_all(reply) ? code : kFailed; }

std::string describe() {
  struct rlimit rl;
  ::getrlimit(RLIMIT_AS, &rl);
  int env = 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) ++env;
  char target[256] = {0};
  ssize_t n = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
  if (n < 0) n = 0;
  std::string out = "as=" + std::to_string(rl.rlim_cur) + "/" + std::to_string(rl.rlim_max);
  out += " env=" + std::to_string(env);
  out += " stderr=" + std::string(target, static_cast<std::size_t>(n));
  out += " group_leader=" + std::string(::getpgrp() == ::getpid() ? "yes" : "no");
  return out;
}

int run(std::string_view word) {
  if (word == "no-read") return 0;
  if (word == "flood") {
    std::string chunk(65536, 'f');
    for (;;)
      if (!write_all(chunk)) return 0;
  }
  if (word == "reply-first") {
    // Replies before reading, so the request and the reply are both in flight.
    if (!write_all(std::string(1u << 20, 'r'))) return kFailed;
  }

  std::uint64_t floor = word == "needs-gib" ? (std::uint64_t{1} << 30) : kFloor;
  if (!rt::verified_linux_worker_memory_limit(floor)) return kFailed;
  auto frame = rt::read_two_part_request(0, kMagic, kBound1, kBound2);
  if (!frame) return kFailed;
  const auto& [p1, p2] = *frame;

  if (word == "echo" || word == "needs-gib") return finish(p1 + "|" + p2);
  if (word == "reply-first") return 0;
  if (word == "describe") return finish(describe());
  if (word == "reply-n") return finish(std::string(std::strtoull(p1.c_str(), nullptr, 10), 'x'));
  if (word == "exit3") return finish("{\"ok\":true}", 3);
  if (word == "signal") {
    write_all("partial");
    ::kill(::getpid(), SIGKILL);
  }
  if (word == "mapped-fd") {
    // Payload 1 names the parent's source descriptor, which must not leak in.
    int source = static_cast<int>(std::strtol(p1.c_str(), nullptr, 10));
    bool source_closed = ::fcntl(source, F_GETFD) < 0 && errno == EBADF;
    if (::write(5, "mapped", 6) != 6) return kFailed;
    return finish(source_closed ? "source closed" : "source open");
  }
  if (word == "alloc") {
    std::size_t n = std::strtoull(p1.c_str(), nullptr, 10);
    void* p = std::malloc(n);
    std::string reply = p != nullptr ? "granted" : "refused";
    std::free(p);
    return finish(reply);
  }
  if (word == "sleep-solo") {
    std::string path = p2 + "/worker.pid";
    std::string pid = std::to_string(::getpid());
    int fd = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return kFailed;
    (void)!::write(fd, pid.data(), pid.size());
    ::close(fd);
    ::rename((path + ".tmp").c_str(), path.c_str());
    ::sleep(300);
    return 0;
  }
  if (word == "sleep") {
    // A grandchild in the same process group writes its pid where the test
    // can find it, then both sleep past any deadline.
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      std::string path = p2 + "/grandchild.pid";
      std::string pid = std::to_string(::getpid());
      int fd = ::open((path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        (void)!::write(fd, pid.data(), pid.size());
        ::close(fd);
        ::rename((path + ".tmp").c_str(), path.c_str());
      }
      ::sleep(300);
      ::_exit(0);
    }
    ::sleep(300);
    return 0;
  }
  return kFailed;
}

int supervise_self(const char* word, const char* payload2) {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 2;
  exe[n] = '\0';
  auto r = rt::supervise_linux_self_worker(exe, word, kMagic, "from-parent", payload2, 256u << 20, kFloor, 30, 0,
                                           1u << 20);
  if (r) return finish(*r);
  switch (r.error()) {
    case rt::SelfWorkerError::Start:
      return finish("Start", 1);
    case rt::SelfWorkerError::Failed:
      return finish("Failed", 1);
    case rt::SelfWorkerError::WallTime:
      return finish("WallTime", 1);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  quor_base::io::init_process();
  if (argc == 4 && std::string_view(argv[1]) == "supervise-self") return supervise_self(argv[2], argv[3]);
  if (argc != 2) return kFailed;
  return run(argv[1]);
}
