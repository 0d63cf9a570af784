// The stage timings record and its report.
#include <gtest/gtest.h>

#include <string>

#include "rtl_compiler/timing.hpp"

namespace {

namespace timing = quor_rtl_compiler::timing;
using timing::Duration;

Duration ms(double v) { return Duration::from_nanos(static_cast<std::uint64_t>(v * 1e6)); }

// The stage lines of a report, in order, without the detail lines.
std::vector<std::string> stage_lines(const std::string& report) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < report.size()) {
    std::size_t e = report.find('\n', p);
    std::string line = report.substr(p, e - p);
    if (line.starts_with("  ") && !line.starts_with("    ")) out.push_back(line);
    p = e + 1;
  }
  return out;
}

TEST(StageTimings, AllZeroRunPrintsZeroShares) {
  timing::StageTimings t;
  std::string report = t.render();
  auto lines = stage_lines(report);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "  load               0.000 ms    0.0%");
  EXPECT_EQ(lines[7], "  design_index       0.000 ms    0.0%");
  EXPECT_EQ(lines[11], "  coverage           0.000 ms    0.0%");
  EXPECT_EQ(lines[12], "  (unattributed)     0.000 ms    0.0%");
  EXPECT_EQ(lines[13], "  TOTAL              0.000 ms");
  EXPECT_TRUE(report.starts_with("timing (wall, whole run)\n  load "));
  // Every detail block is printed, right after its stage.
  EXPECT_NE(report.find("  design_index       0.000 ms    0.0%\n"
                        "    contextual_width_index.candidate_scan 0.000 ms  calls=0 poison_requests=0 "
                        "poison_builds=0 poison_skips_no_direct_interface=0\n"
                        "    contextual_width_index.recursive_walk 0.000 ms  root_calls=0 module_visits=0  "
                        "(inclusive)\n"),
            std::string::npos);
  EXPECT_NE(report.find("  hierarchy          0.000 ms    0.0%\n    hierarchy.node_visits 0\n"), std::string::npos);
  EXPECT_NE(report.find("    rules.node_pass.part_select_facts requests=0 cache_hits=0 cache_misses=0  (count-only)\n"
                        "  coverage "),
            std::string::npos);
}

TEST(StageTimings, LongestStageFirstAndTiesKeepTableOrder) {
  timing::StageTimings t;
  t.parse = ms(4);
  t.preproc = ms(1);
  t.load = ms(1);
  t.rules = ms(2);
  t.total = ms(10);
  t.rules_detail.contract_requests = {7, 3, 4};
  t.rules_detail.variant_resolution_calls = 5;
  t.rules_detail.model_pass = {ms(1.5), 2};
  t.hierarchy_detail.node_visits = 9;
  std::string report = t.render();
  auto lines = stage_lines(report);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "  parse              4.000 ms   40.0%");
  EXPECT_EQ(lines[1], "  rules              2.000 ms   20.0%");
  EXPECT_EQ(lines[2], "  load               1.000 ms   10.0%");
  EXPECT_EQ(lines[3], "  preproc            1.000 ms   10.0%");
  EXPECT_EQ(lines[4], "  lex                0.000 ms    0.0%");
  EXPECT_EQ(lines[12], "  (unattributed)     2.000 ms   20.0%");
  EXPECT_EQ(lines[13], "  TOTAL             10.000 ms");
  EXPECT_NE(report.find("\n    rules.model_pass 1.500 ms  calls=2  (inclusive)\n"), std::string::npos);
  EXPECT_NE(report.find("\n    rules.model_pass.instance_analysis.variant_resolution_calls 5\n"), std::string::npos);
  EXPECT_NE(report.find("\n    rules.model_pass.instance_analysis.contract_requests 7 cache_hits=3 cache_misses=4\n"),
            std::string::npos);
  EXPECT_NE(report.find("\n    hierarchy.node_visits 9\n"), std::string::npos);
}

TEST(StageTimings, StagesBeyondTheTotalLeaveNothingUnattributed) {
  timing::StageTimings t;
  t.lex = ms(3);
  t.parse = ms(2.5);
  t.total = ms(5);
  auto lines = stage_lines(t.render());
  EXPECT_EQ(lines[12], "  (unattributed)     0.000 ms    0.0%");
}

TEST(StageTimings, UnattributedBorrowsAcrossWholeSeconds) {
  timing::StageTimings t;
  t.lex = {0, 600'000'000};
  t.total = {2, 100'000'000};
  auto lines = stage_lines(t.render());
  EXPECT_EQ(lines[0], "  lex              600.000 ms   28.6%");
  EXPECT_EQ(lines[12], "  (unattributed)  1500.000 ms   71.4%");
}

TEST(StageTimings, AmortisedLine) {
  timing::StageTimings t;
  t.total = ms(12.5);
  EXPECT_EQ(timing::amortised_line(t, 1), "  amortised         12.500 ms/file over 1 file(s)\n");
  EXPECT_EQ(timing::amortised_line(t, 0), "  amortised         12.500 ms/file over 0 file(s)\n");
  EXPECT_EQ(timing::amortised_line(t, 4), "  amortised          3.125 ms/file over 4 file(s)\n");
}

TEST(StageTimings, DurationsCarryNanosecondsAndSaturate) {
  Duration d{1, 999'999'999};
  d.add(Duration{0, 2});
  EXPECT_EQ(d, (Duration{2, 1}));
  Duration big{~std::uint64_t{0}, 5};
  big.add(Duration{0, 999'999'999});
  EXPECT_EQ(big, (Duration{~std::uint64_t{0}, 999'999'999}));
}

TEST(StageTimings, TimeIntoReturnsTheResultAndAddsTime) {
  Duration d{5, 0};
  int v = timing::time_into(d, [] { return 42; });
  EXPECT_EQ(v, 42);
  EXPECT_GE(d, (Duration{5, 0}));
  std::string moved = timing::time_into(d, [] { return std::string("kept"); });
  EXPECT_EQ(moved, "kept");
}

}  // namespace
