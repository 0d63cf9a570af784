// The check pipeline of the library: units, finding order and the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_compiler/lib.hpp"

namespace {

namespace rc = quor_rtl_compiler;
namespace dg = quor_rtl_compiler::diag;

dg::Diagnostic finding(dg::RuleId code, rc::source::FileId file, std::uint32_t start, std::uint32_t end,
                       std::string note) {
  return dg::Diagnostic::from_rule(code, {file, start, end}).with_note(note);
}

TEST(CheckPipeline, FindingsSortByFileSpanCodeThenEmission) {
  std::vector<dg::Diagnostic> v;
  v.push_back(finding(1015, 1, 0, 1, "a"));
  v.push_back(finding(1001, 0, 5, 9, "b"));
  v.push_back(finding(1004, 0, 5, 9, "c"));
  v.push_back(finding(1001, 0, 5, 9, "d"));
  v.push_back(finding(1013, 0, 5, 6, "e"));
  v.push_back(finding(1002, 0, 2, 30, "f"));
  rc::sort_findings(v);
  std::string order;
  for (const dg::Diagnostic& d : v) order += d.notes[0];
  EXPECT_EQ(order, "febdca");
}

TEST(CheckPipeline, SamePathTwiceGivesTwoUnitsOverOneFile) {
  quor_testing::TempWorkspace ws;
  ws.write("a.sv", "module a;\n  wire w = `UNDEF;\nendmodule\n");
  ws.write("b.sv", "module b;\nendmodule\n");
  const std::vector<std::string> paths = {ws.file("a.sv"), ws.file("b.sv"), ws.file("a.sv")};
  auto r = rc::check_files(paths, {});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->units.size(), 3u);
  EXPECT_EQ(r->source_map.files().size(), 2u);
  ASSERT_EQ(r->diagnostics.size(), 2u);
  EXPECT_EQ(r->diagnostics[0].span, r->diagnostics[1].span);
  EXPECT_EQ(r->diagnostics[0].code, 1015);
  EXPECT_FALSE(r->has_errors());
  EXPECT_EQ(r->envelope().summary.warnings, 2u);
  EXPECT_GE(r->timings.total, r->timings.load);
}

TEST(CheckPipeline, ErrorsAndReadFailures) {
  quor_testing::TempWorkspace ws;
  ws.write("bad.sv", "module bad;\n  logic x\nendmodule\n");
  const std::vector<std::string> bad = {ws.file("bad.sv")};
  auto r = rc::check_files(bad, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->has_errors());

  ws.write("latin1.sv", "// caf\xe9\n");
  const std::vector<std::string> missing = {ws.file("bad.sv"), ws.file("missing.sv")};
  auto m = rc::check_files(missing, {});
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().text, "No such file or directory (os error 2)");
  const std::vector<std::string> latin = {ws.file("latin1.sv")};
  auto l = rc::check_files(latin, {});
  ASSERT_FALSE(l.has_value());
  EXPECT_EQ(l.error().text, "stream did not contain valid UTF-8");
}

TEST(CheckPipeline, SourceFilesAreBounded) {
  quor_testing::TempWorkspace ws;
  ws.write("big.sv", std::string(65, ' '));
  ws.write("fits.sv", std::string(64, ' '));
  EXPECT_TRUE(rc::read_source_file(ws.file("fits.sv"), 64).has_value());
  auto big = rc::read_source_file(ws.file("big.sv"), 64);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().text, "file is larger than 64 bytes");
}

}  // namespace
