// The text page of the coverage report.
#include <gtest/gtest.h>

#include <string>

#include "rtl_compiler/coverage/text.hpp"

namespace {

namespace cov = quor_rtl_compiler::coverage;

std::string tally_text(const cov::Tally& t) {
  cov::StringTextOut out;
  EXPECT_TRUE(cov::write_tally(out, "modules", t).has_value());
  return out.out;
}

std::string page(const cov::CoverageReport& r) {
  cov::StringTextOut out;
  EXPECT_TRUE(cov::write_text(out, r, {}).has_value());
  return out.out;
}

TEST(CoverageText, TallyBlockLayout) {
  cov::Tally empty;
  EXPECT_EQ(tally_text(empty), "modules         0 analyzed /    0 suppressed /    0 total   (100.0%)\n");

  cov::Tally t;
  t.analyzed = 2;
  t.suppressed = 1;
  t.total = 3;
  t.suppressed_external = 1;
  cov::ReasonTally ext;
  ext.reason = "instantiated-module-not-given";
  ext.description = "no source given for the instantiated module (external cell)";
  ext.external = true;
  ext.count = 1;
  ext.examples = {"top.sv::top/u0 (ip)"};
  cov::ReasonTally tool;
  tool.description = "block has no body node";
  tool.count = 12;
  t.reasons = {ext, tool};
  EXPECT_EQ(tally_text(t),
            "modules         2 analyzed /    1 suppressed /    3 total   (66.7%)\n"
            "                1 of the suppressed are external (no source given); 100.0% of what we were actually given\n"
            "    no source given for the instantiated module (external cell)    1 [external]\n"
            "        top.sv::top/u0 (ip)\n"
            "    block has no body node               12 \n");
}

TEST(CoverageText, ListsTopEightCausesAndTopFiveOpaqueModules) {
  cov::CoverageReport r;
  for (int i = 0; i < 9; ++i) r.expressions.unknown_roots["cause " + std::to_string(i)] = static_cast<std::uint32_t>(i + 1);
  for (int i = 0; i < 6; ++i) {
    cov::ModuleCoverage m;
    m.file = "f.sv";
    m.module = std::string(1, static_cast<char>('a' + i));
    m.analyzed = true;
    m.opaque_names = 2;
    r.modules.push_back(m);
  }
  const std::string text = page(r);
  EXPECT_NE(text.find("    (signals excluded: unmodelled region)   12\n"
                      "        f.sv::a [2 signals]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("        f.sv::e [2 signals]\nproc blocks"), std::string::npos) << text;
  EXPECT_NE(text.find("    unknown: cause 8                                     9\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    unknown: cause 1 "), std::string::npos);
  EXPECT_EQ(text.find("    unknown: cause 0 "), std::string::npos);
}

TEST(CoverageText, NotMeasuredCensusesPrintOneLineEach) {
  const cov::CoverageReport r;   // the default report: nothing measured
  const std::string text = page(r);
  EXPECT_NE(text.find("subroutines  ordinary subroutine census not measured\n"), std::string::npos);
  EXPECT_NE(text.find("             class type-reference census not measured\n"
                      "             out-of-class method census not measured\n"
                      "expressions      0 known /    0 unknown /    0 no-width /     0 total   (100.0% known, 100.0% of "
                      "the ones that have a width)\n"
                      "rules           0 active   /    0 blind      /   53 absent  /    0 n/a  (of 53)\n\n"
                      "  code     band         seen  judged   n/a blind  fired  status       rule\n"
                      "  SV1001   syntax          0       0     0     0      0  absent       unexpected-token\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("WARNING"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  active = no site was left unexamined. Only 'judged > 0, fired = 0' means clean.\n"));
}

TEST(CoverageText, LostSyncWarningNamesTheFiles) {
  cov::CoverageReport r;
  r.files = {{"a.sv", true, 0}, {"b.sv", false, 0}};
  const std::string text = page(r);
  EXPECT_NE(text.find("    WARNING: 1 file(s) lost parser sync \xE2\x80\x94 every semantic rule is off for them\n"
                      "        a.sv\n\n"),
            std::string::npos)
      << text;
}

class FailingOut final : public cov::TextOut {
 public:
  int lines = 0;
  std::expected<void, std::string> line(std::string_view) override {
    if (++lines == 3) return std::unexpected(std::string("disk full"));
    return {};
  }
};

TEST(CoverageText, FirstFailedLineEndsThePage) {
  FailingOut out;
  const auto r = cov::write_text(out, cov::CoverageReport{}, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "disk full");
  EXPECT_EQ(out.lines, 3);
}

}  // namespace
