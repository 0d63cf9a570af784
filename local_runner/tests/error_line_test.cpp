#include "local_runner/error_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/io/io.hpp"

namespace lr = quor_local_runner;

TEST(ErrorLine, CompactKeysInOrderWithOneNewline) {
  EXPECT_EQ(lr::error_line(lr::kLocalRunnerErrorSchema, "input_io", "failed to read job input"),
            "{\"schema\":\"tessavirn.localRunner.error.v1\",\"category\":\"input_io\","
            "\"message\":\"failed to read job input\"}\n");
  EXPECT_EQ(lr::error_line("s", "c", "quote \" and\nline"), "{\"schema\":\"s\",\"category\":\"c\","
                                                            "\"message\":\"quote \\\" and\\nline\"}\n");
}

TEST(ErrorLine, WritesTheLineAndReturnsTheExitCode) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const lr::CategoryRow row{"usage", 2, "usage: quor-physical-runner"};
  EXPECT_EQ(lr::write_error_line(lr::kLocalRunnerErrorSchema, row, p[1]), 2);
  ::close(p[1]);
  auto got = quor_base::io::read_fd_bounded(p[0], 1000);
  ::close(p[0]);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, lr::error_line(lr::kLocalRunnerErrorSchema, "usage", "usage: quor-physical-runner"));
  // A closed descriptor is ignored; the exit code still comes back.
  EXPECT_EQ(lr::write_error_line(lr::kLocalRunnerErrorSchema, row, -1), 2);
}
