// Bounded reading of every quor-rtl input: limits counted exactly, files
// checked by descriptor, symbolic links refused only for requests and
// results, and messages that name the input and show its path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "rtl_engine/bin/quor_rtl/bounded_input.hpp"
#include "rtl_engine/tests/rtl_program_run.hpp"

namespace {

using quor_rtl_testing::failure_text;
using quor_rtl_testing::run_rtl;

// A sparse file: its size is known before reading without writing it all.
void sized_file(const std::string& path, std::uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

TEST(RtlBoundedInput, FileAtTheLimitIsReadAndOneByteMoreIsRefused) {
  quor_testing::TempWorkspace ws;
  ws.write("at.txt", std::string(100, 'a'));
  ws.write("over.txt", std::string(101, 'a'));
  auto at = quor_rtl::read_bounded_regular_file(ws.file("at.txt"), "logic netlist", 100);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->size(), 100u);
  auto over = quor_rtl::read_bounded_regular_file(ws.file("over.txt"), "logic netlist", 100);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "logic netlist exceeds 100 bytes: " + quoted(ws.file("over.txt")));
}

TEST(RtlBoundedInput, SourceBudgetAndUtf8Messages) {
  quor_testing::TempWorkspace ws;
  ws.write("a.sv", "0123456789\xff rest");
  ws.write("b.sv", std::string(20, 'b'));
  struct Case {
    const char* name;
    std::string file;
    std::uint64_t per_file;
    std::uint64_t budget;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"invalid at byte 10", "a.sv", 100, 100, "SystemVerilog source is not valid UTF-8 at byte 10: "},
      {"per-file limit", "b.sv", 19, 100, "SystemVerilog source exceeds 19 bytes: "},
      {"bundle budget", "b.sv", 100, 19, "SystemVerilog source bundle exceeds 268435456 bytes before reading: "},
      {"exactly the budget", "b.sv", 20, 20, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = quor_rtl::read_bounded_utf8_regular_file(ws.file(c.file), "SystemVerilog source", c.per_file, c.budget);
    if (c.message.empty()) {
      EXPECT_TRUE(r.has_value());
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.message + quoted(ws.file(c.file)));
    }
  }
}

TEST(RtlBoundedInput, FilesOfTheCommands) {
  quor_testing::TempWorkspace ws;
  ws.write("real.json", "{}");
  ASSERT_EQ(::symlink(ws.file("real.json").c_str(), ws.file("link.json").c_str()), 0);
  ASSERT_EQ(::mkfifo(ws.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(ws.file("dir").c_str(), 0700), 0);
  sized_file(ws.file("big.json"), 16777217);
  sized_file(ws.file("big.sv"), 67108865);
  const std::string missing = ws.file("missing.json");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // prefix when `prefix`
    bool prefix = false;
  };
  const std::vector<Case> cases = {
      {"fifo as netlist", {"map", "--netlist", ws.file("fifo"), "--liberty", missing},
       "logic netlist is not a regular file: " + quoted(ws.file("fifo"))},
      {"directory as liberty", {"map", "--netlist", ws.file("real.json"), "--liberty", ws.file("dir")},
       "Liberty is not a regular file: " + quoted(ws.file("dir"))},
      {"netlist above limit before liberty is opened", {"map", "--netlist", ws.file("big.json"), "--liberty", missing},
       "logic netlist exceeds 16777216 bytes: " + quoted(ws.file("big.json"))},
      {"empty netlist path is read", {"map", "--netlist", "", "--liberty", missing},
       "failed to open logic netlist \"\": No such file or directory", true},
      {"source above limit", {"synth", "--top", "t", ws.file("big.sv")},
       "SystemVerilog source exceeds 67108864 bytes: " + quoted(ws.file("big.sv"))},
      {"missing source", {"synth", "--top", "t", missing},
       "failed to open SystemVerilog source " + quoted(missing) + ": No such file or directory", true},
      {"symlink as simulation request", {"simulate", "run", ws.file("link.json")},
       "RTL simulation request must not be a symlink: " + quoted(ws.file("link.json"))},
      {"missing simulation request", {"simulate-v2", "admit", missing},
       "failed to inspect RTL simulation request " + quoted(missing) + ": No such file or directory", true},
      {"directory as simulation request", {"simulate", "admit", ws.file("dir")},
       "RTL simulation request is not a regular file: " + quoted(ws.file("dir"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_rtl(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    if (c.prefix) {
      EXPECT_TRUE(r.err.starts_with("quor-rtl: " + c.message)) << r.err;
    } else {
      EXPECT_EQ(r.err, failure_text(c.message));
    }
  }
}

TEST(RtlBoundedInput, SymlinkedSourceIsRead) {
  quor_testing::TempWorkspace ws;
  ws.write("top.sv", "module top(input a, output y);\n  assign y = a;\nendmodule\n");
  ASSERT_EQ(::symlink(ws.file("top.sv").c_str(), ws.file("link.sv").c_str()), 0);
  auto r = run_rtl({"synth", "--top", "top", "--netlist-only", "--source", "top.sv", ws.file("link.sv")});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(RtlBoundedInput, StandardInputRequestsComeBackEmptyWhenEmpty) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  auto r = quor_rtl::read_simulation_request("-", fds[0]);
  ::close(fds[0]);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "");
}

}  // namespace
