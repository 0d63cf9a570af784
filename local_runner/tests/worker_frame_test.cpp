#include "local_runner/runtime/worker_frame.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace rt = quor_local_runner::runtime;

namespace {

constexpr rt::FrameMagic kMagic{'Q', 'U', 'O', 'R', 'P', 'B', 'W', '1'};

std::string be64(std::uint64_t v) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
  return out;
}

std::string frame(std::string_view magic, std::uint64_t l1, std::uint64_t l2, std::string_view body) {
  return std::string(magic) + be64(l1) + be64(l2) + std::string(body);
}

// A pipe pre-filled with `bytes` (written from a thread when larger than a
// pipe holds), closed after them; returns the read end.
class FedPipe {
 public:
  explicit FedPipe(std::string bytes) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    read_ = p[0];
    writer_ = std::thread([fd = p[1], b = std::move(bytes)]() {
      std::size_t off = 0;
      while (off < b.size()) {
        ssize_t n = ::write(fd, b.data() + off, b.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~FedPipe() {
    ::close(read_);
    writer_.join();
  }
  int fd() const { return read_; }

 private:
  int read_ = -1;
  std::thread writer_;
};

}  // namespace

TEST(WorkerFrame, ErrorTexts) {
  EXPECT_EQ(rt::invalid_data().message(), "invalid local worker protocol");
  EXPECT_EQ(rt::allocation_error().message(), "bounded allocation failed");
  EXPECT_EQ(rt::make_error_code(rt::WorkerProtocolErrc::InvalidMapping).message(),
            "invalid fixed Linux worker descriptor mapping");
}

TEST(WorkerFrame, WriterAndReaderAgree) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_TRUE(rt::write_two_part_request(p[1], kMagic, "{\"job\":true}", "/root").has_value());
  ::close(p[1]);
  auto r = rt::read_two_part_request(p[0], kMagic, 100, 100);
  ::close(p[0]);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->first, "{\"job\":true}");
  EXPECT_EQ(r->second, "/root");
}

TEST(WorkerFrame, ReaderCases) {
  const std::string magic(kMagic.data(), 8);
  const auto invalid = rt::invalid_data();
  const auto eof = rt::make_error_code(rt::WorkerProtocolErrc::UnexpectedEof);
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t bound1, bound2;
    std::error_code error;  // empty: accepted
  } cases[] = {
      {"exact frame", frame(magic, 3, 2, "abcde"), 3, 2, {}},
      {"zero lengths", frame(magic, 0, 0, ""), 0, 0, {}},
      {"one trailing byte", frame(magic, 3, 2, "abcdeX"), 3, 2, invalid},
      {"ends inside payload 2", frame(magic, 3, 2, "abcd"), 3, 2, eof},
      {"ends inside the header", magic + be64(3), 3, 2, eof},
      {"empty stream", "", 3, 2, eof},
      {"other magic", frame("QUORPBW2", 3, 2, "abcde"), 3, 2, invalid},
      // Nothing follows the lengths: a reader that allocated or read before
      // checking the bound would report end of file instead.
      {"length 1 one above its bound", frame(magic, 4, 0, ""), 3, 2, invalid},
      {"length 2 one above its bound", frame(magic, 0, 3, ""), 3, 2, invalid},
      {"huge length", frame(magic, UINT64_MAX, 0, ""), UINT64_MAX - 1, 0, invalid},
      {"lengths overflow together", frame(magic, std::uint64_t{1} << 63, std::uint64_t{1} << 63, ""), UINT64_MAX,
       UINT64_MAX, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FedPipe in(c.bytes);
    auto r = rt::read_two_part_request(in.fd(), kMagic, c.bound1, c.bound2);
    if (!c.error) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(WorkerFrame, LargePayloadsArriveWhole) {
  const std::string big(3 << 20, 'j');
  FedPipe in(frame(std::string(kMagic.data(), 8), big.size(), 4, big + "root"));
  auto r = rt::read_two_part_request(in.fd(), kMagic, big.size(), 4096);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->first, big);
  EXPECT_EQ(r->second, "root");
}

TEST(ReadBoundedToEnd, BoundIsInclusive) {
  for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{65536}, std::uint64_t{150000}}) {
    SCOPED_TRACE(size);
    {
      FedPipe in(std::string(size, 'r'));
      auto r = rt::read_bounded_to_end(in.fd(), size);
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->size(), size);
    }
    FedPipe over(std::string(size + 1, 'r'));
    auto r = rt::read_bounded_to_end(over.fd(), size);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), rt::invalid_data());
  }
}

TEST(VerifiedMemoryLimit, AcceptsOnlyAnEqualFiniteLimitAtTheMinimum) {
  // Each case runs in a child process, which sets its own limits and reports
  // through its exit status: 0 accepted with the right value, 1 refused, 2 other.
  struct Case {
    const char* name;
    rlim_t soft, hard;
    std::uint64_t minimum;
    int expected;
  } cases[] = {
      {"equal and at the minimum", 64u << 20, 64u << 20, 64u << 20, 0},
      {"minimum one above", 64u << 20, 64u << 20, (64u << 20) + 1, 1},
      {"soft below hard", 32u << 20, 64u << 20, 0, 1},
      {"unlimited", RLIM_INFINITY, RLIM_INFINITY, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct rlimit rl{c.soft, c.hard};
      if (c.soft != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(2);
      struct rlimit now;
      ::getrlimit(RLIMIT_AS, &now);
      if (c.soft == RLIM_INFINITY && now.rlim_cur != RLIM_INFINITY) ::_exit(c.expected);  // limited from outside
      auto r = rt::verified_linux_worker_memory_limit(c.minimum);
      if (r) ::_exit(*r == c.soft ? 0 : 2);
      ::_exit(r.error() == rt::invalid_data() ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.expected);
  }
}
