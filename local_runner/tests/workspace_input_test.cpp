#include "local_runner/runtime/workspace_input.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/fs/fs.hpp"

namespace rt = quor_local_runner::runtime;
namespace fs = quor_base::fs;
using E = rt::WorkspaceInputError;

namespace {

const std::string kJob(64, 'a');
const std::string kSet = std::string(63, '0') + "f";

class WorkspaceInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = fs::ScratchDir::create();
    ASSERT_TRUE(d.has_value());
    ws_.emplace(std::move(*d));
  }
  const std::string& root() const { return ws_->path(); }
  // Creates parent directories as needed, one segment at a time (a whole
  // path may be longer than the system takes in one call).
  void put(const std::string& rel, const std::string& bytes) {
    fs::UniqueFd dir(::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    for (;;) {
      std::size_t slash = rel.find('/', start);
      if (slash == std::string::npos) break;
      auto next = fs::mkdir_open_at(dir.get(), rel.substr(start, slash - start), 0700);
      ASSERT_TRUE(next.has_value());
      dir = std::move(*next);
      start = slash + 1;
    }
    int fd = ::openat(dir.get(), rel.substr(start).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << rel.size();
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  std::string p(const std::string& rel) const { return root() + "/" + rel; }
  std::expected<std::string, E> read(const std::string& ref, std::uint64_t limit = 1 << 20) {
    return rt::read_workspace_input_bounded(root(), ref, limit);
  }
  std::string out_ref(const std::string& name) const {
    return "workspace://outputs/" + kJob + "/" + kSet + "/" + name;
  }
  std::string out_path(const std::string& name) const { return "outputs/" + kJob + "/" + kSet + "/" + name; }

  std::optional<fs::ScratchDir> ws_;
};

}  // namespace

TEST_F(WorkspaceInputTest, ReadsInputFilesBySegments) {
  put("inputs/a/b/c.json", "{\"c\":1}");
  put("inputs/top.txt", "");
  auto r = read("workspace://inputs/a/b/c.json");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "{\"c\":1}");
  auto empty = read("workspace://inputs/top.txt");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
}

TEST_F(WorkspaceInputTest, RefusesMalformedReferencesWithoutTouchingTheDisk) {
  // The root does not exist: only a refusal before any file access gives
  // InvalidReference rather than Io.
  std::string deep;
  for (int i = 0; i < 129; ++i) deep += (i ? "/" : "") + std::string("d");
  struct Case {
    const char* name;
    std::string ref;
  } cases[] = {
      {"bare input prefix", "workspace://inputs/"},
      {"doubled slash", "workspace://inputs/a//c.json"},
      {"trailing slash", "workspace://inputs/a/"},
      {"leading slash", "workspace://inputs//a"},
      {"dot dot", "workspace://inputs/../x"},
      {"dot", "workspace://inputs/./x"},
      {"backslash", "workspace://inputs/a\\b"},
      {"reserved name", "workspace://inputs/con"},
      {"reserved com1", "workspace://inputs/dir/com1"},
      {"space", "workspace://inputs/a b"},
      {"129 segments", "workspace://inputs/" + deep},
      {"other scheme", "file://inputs/a"},
      {"other directory", "workspace://data/a"},
      {"upper-case scheme", "WORKSPACE://inputs/a"},
      {"bare output prefix", "workspace://outputs/"},
      {"upper-case digest", "workspace://outputs/" + std::string(64, 'A') + "/" + kSet + "/f"},
      {"short digest", "workspace://outputs/" + std::string(63, 'a') + "/" + kSet + "/f"},
      {"two output segments", "workspace://outputs/" + kJob + "/" + kSet},
      {"four output segments", "workspace://outputs/" + kJob + "/" + kSet + "/d/f"},
      {"bad output name", "workspace://outputs/" + kJob + "/" + kSet + "/nul"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rt::read_workspace_input_bounded("/nonexistent/workspace", c.ref, 100);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), E::InvalidReference);
  }
}

TEST_F(WorkspaceInputTest, SegmentCountAndReferenceLengthBoundsAreInclusive) {
  std::string rel = "inputs";
  std::string ref = "workspace://inputs";
  for (int i = 0; i < 127; ++i) {
    rel += "/d";
    ref += "/d";
  }
  put(rel + "/f", "deep");
  auto r = read(ref + "/f");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "deep");

  std::string name(255, 'n');
  std::string ref4096 = "workspace://inputs/";
  std::string rel4096 = "inputs/";
  while (ref4096.size() + 256 <= 4096) {
    ref4096 += name + "/";
    rel4096 += name + "/";
  }
  std::string last(4096 - ref4096.size(), 'z');
  put(rel4096 + last, "long");
  ASSERT_EQ((ref4096 + last).size(), 4096u);
  EXPECT_EQ(read(ref4096 + last).value_or("<error>"), "long");
  put(rel4096 + last + "z", "longer");
  EXPECT_EQ(read(ref4096 + last + "z").error(), E::InvalidReference);
}

TEST_F(WorkspaceInputTest, LimitIsInclusive) {
  put("inputs/f", "12345");
  EXPECT_EQ(read("workspace://inputs/f", 5).value_or("<error>"), "12345");
  auto over = read("workspace://inputs/f", 4);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), E::LimitExceeded);
  auto max = read("workspace://inputs/f", UINT64_MAX);
  ASSERT_FALSE(max.has_value());
  EXPECT_EQ(max.error(), E::LimitExceeded);
}

TEST_F(WorkspaceInputTest, LinksPipesAndOtherKindsAreIo) {
  put("inputs/real/f", "x");
  ASSERT_EQ(::symlink("real", p("inputs/linkdir").c_str()), 0);
  ASSERT_EQ(::symlink("real/f", p("inputs/linkfile").c_str()), 0);
  ASSERT_EQ(::mkfifo(p("inputs/fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string ref;
  } cases[] = {
      {"link in the middle", "workspace://inputs/linkdir/f"},
      {"link at the end", "workspace://inputs/linkfile"},
      {"named pipe", "workspace://inputs/fifo"},
      {"directory", "workspace://inputs/real"},
      {"missing", "workspace://inputs/missing"},
      {"file as directory", "workspace://inputs/real/f/g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read(c.ref);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), E::Io);
  }
}

TEST_F(WorkspaceInputTest, RootAndInputsMustBeRealDirectories) {
  put("inputs/f", "x");
  auto link_root = fs::ScratchDir::create();
  ASSERT_TRUE(link_root.has_value());
  std::string link = link_root->path() + "/ws";
  ASSERT_EQ(::symlink(root().c_str(), link.c_str()), 0);
  EXPECT_EQ(rt::read_workspace_input_bounded(link, "workspace://inputs/f", 10).error(), E::Io);
  EXPECT_EQ(rt::read_workspace_input_bounded(root() + "/missing", "workspace://inputs/f", 10).error(), E::Io);

  auto other = fs::ScratchDir::create();
  ASSERT_TRUE(other.has_value());
  ASSERT_EQ(::mkdir((other->path() + "/real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("real", (other->path() + "/inputs").c_str()), 0);
  EXPECT_EQ(rt::read_workspace_input_bounded(other->path(), "workspace://inputs/f", 10).error(), E::Io);
}

TEST_F(WorkspaceInputTest, ReadsCommittedOutputs) {
  put(out_path("result.json"), "{\"r\":2}");
  auto r = read(out_ref("result.json"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "{\"r\":2}");
  EXPECT_EQ(read(out_ref("result.json"), 6).error(), E::LimitExceeded);
  EXPECT_EQ(read(out_ref("missing.json")).error(), E::Io);
}

TEST_F(WorkspaceInputTest, CommittedOutputWithASecondLinkIsIo) {
  put(out_path("result.json"), "{}");
  ASSERT_EQ(::link(p(out_path("result.json")).c_str(), p("elsewhere").c_str()), 0);
  EXPECT_EQ(read(out_ref("result.json")).error(), E::Io);
}

TEST_F(WorkspaceInputTest, CommittedOutputBehindALinkIsIo) {
  put("real/" + kSet + "/f", "x");
  ASSERT_EQ(::mkdir(p("outputs").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(p("outputs/" + kJob).c_str(), 0700), 0);
  ASSERT_EQ(::symlink(p("real/" + kSet).c_str(), p("outputs/" + kJob + "/" + kSet).c_str()), 0);
  EXPECT_EQ(read(out_ref("f")).error(), E::Io);
}

TEST(ReadOpenRegularFile, RefusesOtherKindsAndOversizeByFstat) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  EXPECT_EQ(rt::read_open_regular_file_bounded(p[0], S_IFIFO | 0600, 0, 10).error(), E::Io);
  // A size above the limit fails before any read (the pipe is empty and would block).
  EXPECT_EQ(rt::read_open_regular_file_bounded(p[0], S_IFREG | 0600, 11, 10).error(), E::LimitExceeded);
  // A file that grew past its fstat size is still caught by the read.
  ASSERT_EQ(::write(p[1], "abcdefghijk", 11), 11);
  ::close(p[1]);
  EXPECT_EQ(rt::read_open_regular_file_bounded(p[0], S_IFREG | 0600, 3, 10).error(), E::LimitExceeded);
  ::close(p[0]);
}
