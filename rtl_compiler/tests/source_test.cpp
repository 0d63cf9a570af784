#include <gtest/gtest.h>

#include "base/testing/testing.hpp"
#include "rtl_compiler/source.hpp"

namespace src = quor_rtl_compiler::source;
using src::FileSpan;
using src::PSpan;
using src::SegmentKind;

namespace {

src::ExpansionSpan verbatim(std::uint32_t us, std::uint32_t ue, src::FileId f, std::uint32_t fs) {
  src::ExpansionSpan s;
  s.kind = SegmentKind::Verbatim;
  s.unit_start = us;
  s.unit_end = ue;
  s.file = f;
  s.file_start = fs;
  s.file_end = fs + (ue - us);
  return s;
}

src::ExpansionSpan synthetic(std::uint32_t us, std::uint32_t ue) {
  src::ExpansionSpan s;
  s.kind = SegmentKind::Synthetic;
  s.unit_start = us;
  s.unit_end = ue;
  return s;
}

src::ExpansionSpan expanded(std::uint32_t us, std::uint32_t ue, FileSpan call, std::string name) {
  src::ExpansionSpan s;
  s.kind = SegmentKind::Expanded;
  s.unit_start = us;
  s.unit_end = ue;
  s.call_site = call;
  s.frames.push_back({std::move(name), call, FileSpan{call.file, 0, 5}});
  return s;
}

}  // namespace

TEST(SourceFile, LineStartsAndColumns) {
  EXPECT_EQ(src::SourceFile::compute_line_starts(""), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(src::SourceFile::compute_line_starts("a\n\nb\r\n"), (std::vector<std::uint32_t>{0, 2, 3, 6}));
  src::SourceMap map;
  src::FileId e = map.add_file("e.sv", "");
  EXPECT_EQ(map.file(e).line_col(0), (src::LineCol{1, 1}));
  EXPECT_EQ(map.file(e).line_col(99), (src::LineCol{1, 1}));
  // A two-byte character followed by a line feed.
  src::FileId f = map.add_file("f.sv", "\xC3\xA9\nx");
  const src::SourceFile& sf = map.file(f);
  EXPECT_EQ(sf.line_col(0), (src::LineCol{1, 1}));
  EXPECT_EQ(sf.line_col(1), (src::LineCol{1, 1}));
  EXPECT_EQ(sf.line_col(2), (src::LineCol{1, 2}));
  EXPECT_EQ(sf.line_col(3), (src::LineCol{2, 1}));
  EXPECT_EQ(sf.line_col(4), (src::LineCol{2, 2}));
  EXPECT_EQ(sf.line_col(1000), (src::LineCol{2, 2}));
}

TEST(SourceMap, UpsertReplacesTheTextOfAnEqualPath) {
  src::SourceMap map;
  src::FileId a = map.upsert_file("dir//a.sv", "one");
  src::FileId b = map.upsert_file("dir/a.sv/", "two\n");
  EXPECT_EQ(a, b);
  EXPECT_EQ(map.file(a).text, "two\n");
  EXPECT_EQ(map.file(a).path, "dir//a.sv");
  EXPECT_EQ(map.file(a).line_starts.size(), 2u);
  EXPECT_NE(map.upsert_file("dir/b.sv", ""), a);
}

TEST(SourceMap, PathEqualityIsComponentWise) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {{"a//b", "a/b", true},   {"a/b/", "a/b", true},  {"./a", "a", false},
                        {"a/./b", "a/b", true},  {"/a", "a", false},     {"a/../b", "b", false},
                        {"A", "a", false},       {"./a/./b", "./a/b", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(src::paths_equal(c.a, c.b), c.equal);
  }
}

TEST(SourceMap, LogicalPathNormalisation) {
  EXPECT_EQ(src::normalize_logical_path("a/./b/../c"), "a/c");
  EXPECT_EQ(src::normalize_logical_path("../x"), std::nullopt);
  EXPECT_EQ(src::normalize_logical_path("/.."), std::nullopt);
  EXPECT_EQ(src::normalize_logical_path("/a/../b"), "/b");
  EXPECT_EQ(src::normalize_logical_path("./a"), "a");
  EXPECT_EQ(src::lexically_normalize_absolute("/a/./b/../../.."), "/");
  src::SourceMap map;
  map.add_file("x/../inc/defs.svh", "text");
  src::FileId b = map.add_file("inc/other.svh", "");
  EXPECT_EQ(map.find_by_logical_path("inc/./defs.svh"), 0u);
  EXPECT_EQ(map.find_by_logical_path("inc/other.svh"), b);
  EXPECT_EQ(map.find_by_logical_path("../inc/defs.svh"), std::nullopt);
  EXPECT_EQ(map.find_by_logical_path("defs.svh"), std::nullopt);
}

TEST(SourceMap, NormalizePathCanonicalisesTheLongestExistingAncestor) {
  quor_testing::TempWorkspace ws;
  ws.write("real/a.sv", "x");
  auto real = src::normalize_path(ws.file("real"));
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ(src::normalize_path(ws.file("real/./a.sv")).value(), *real + "/a.sv");
  EXPECT_EQ(src::normalize_path(ws.file("real/missing/../b.sv")).value(), *real + "/b.sv");
  auto rel = src::normalize_path("no/such/dir");
  ASSERT_TRUE(rel.has_value());
  EXPECT_EQ(rel->front(), '/');
  EXPECT_TRUE(rel->ends_with("/no/such/dir"));
}

TEST(SourceMap, LowersSpansThroughSegments) {
  src::SourceMap map;
  // File: "assign s = `ADD(a,b);\n" (the use spans 11..21); unit text "x\n" is
  // unrelated filler here, segments decide everything.
  src::FileId f = map.add_file("t.sv", "line one\nassign s = `ADD(a,b);\nend\n");
  src::UnitId u = map.reserve_unit(f);
  // Unreserved-filled unit lowers everything to the root's start.
  EXPECT_EQ(map.lower(PSpan{u, 3, 4}), (FileSpan{f, 0, 0}));
  FileSpan call{f, 20, 30};
  // unit: [0,9) verbatim "line one\n", [9,10) synthetic, [10,21) verbatim
  // "assign s = ", [21,26) expanded "a + b", [26,28) verbatim ";\n",
  // [28,30) synthetic.
  std::vector<src::ExpansionSpan> segs{verbatim(0, 9, f, 0),    synthetic(9, 10),
                                       verbatim(10, 21, f, 9),  expanded(21, 26, call, "ADD"),
                                       verbatim(26, 28, f, 30), synthetic(28, 30)};
  map.replace_unit(u, f, std::string(30, 'x'), segs, {}, {}, {}, false);
  EXPECT_EQ(map.unit(u).files, (std::vector<src::FileId>{f}));

  EXPECT_EQ(map.lower(PSpan{u, 2, 5}), (FileSpan{f, 2, 5}));
  auto in_macro = map.lower_traced(PSpan{u, 22, 23});
  EXPECT_EQ(in_macro.span, call);
  ASSERT_TRUE(in_macro.trace.has_value());
  EXPECT_EQ(in_macro.trace->at(0).macro_name, "ADD");
  // Verbatim start, end inside a later expansion of the same file: widened to
  // the end of the macro use.
  EXPECT_EQ(map.lower(PSpan{u, 12, 23}), (FileSpan{f, 11, 30}));
  // Inserted line feeds right after verbatim text: an empty span at its end.
  EXPECT_EQ(map.lower(PSpan{u, 9, 10}), (FileSpan{f, 9, 9}));
  // Inserted line feeds after a macro use would lower to that use.
  std::vector<src::ExpansionSpan> segs2{verbatim(0, 4, f, 0), expanded(4, 6, call, "M"), synthetic(6, 8)};
  src::UnitId u2 = map.reserve_unit(f);
  map.replace_unit(u2, f, std::string(8, 'y'), segs2, {}, {}, {}, false);
  EXPECT_EQ(map.lower(PSpan{u2, 6, 7}), call);
  EXPECT_EQ(map.lower_traced(PSpan{u2, 6, 7}).trace, std::nullopt);
  EXPECT_EQ(map.pspan_text(PSpan{u2, 1, 3}), "yy");
}

TEST(SourceMap, IncludeChainListsTheInnermostDirectiveFirst) {
  src::SourceMap map;
  src::FileId root = map.add_file("root.sv", "`include \"a.svh\"\n");
  src::FileId a = map.add_file("a.svh", "`include \"b.svh\"\n");
  src::FileId b = map.add_file("b.svh", "wire w;\n");
  src::UnitId u = map.reserve_unit(root);
  std::vector<src::IncludeRecord> recs{{root, a, FileSpan{root, 0, 16}, 1, 20},
                                       {a, b, FileSpan{a, 0, 16}, 2, 10}};
  map.replace_unit(u, root, std::string(21, 'z'), {}, {}, {a, b, root, a}, recs, true);
  EXPECT_EQ(map.unit(u).files, (std::vector<src::FileId>{root, a, b}));
  auto chain = map.include_chain_at(PSpan{u, 5, 6});
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].included, b);
  EXPECT_EQ(chain[1].included, a);
  EXPECT_EQ(map.include_chain_at(PSpan{u, 15, 16}).size(), 1u);
  EXPECT_TRUE(map.include_chain_at(PSpan{u, 0, 1}).empty());
}

TEST(SourceMap, SuppressedRegionsOverlapStrictly) {
  src::SourceMap map;
  src::FileId f = map.add_file("t.sv", "");
  src::UnitId u = map.reserve_unit(f);
  map.replace_unit(u, f, std::string(20, 'q'), {}, {PSpan{99, 5, 10}}, {}, {}, false);
  EXPECT_EQ(map.unit(u).suppressed[0].unit, u);
  EXPECT_TRUE(map.is_suppressed(PSpan{u, 7, 7}));
  EXPECT_FALSE(map.is_suppressed(PSpan{u, 10, 10}));
  EXPECT_FALSE(map.is_suppressed(PSpan{u, 5, 5}));
  EXPECT_TRUE(map.is_suppressed(PSpan{u, 0, 6}));
  EXPECT_FALSE(map.is_suppressed(PSpan{u, 10, 12}));
  EXPECT_TRUE(map.is_suppressed(PSpan{u, 9, 12}));
}

TEST(SourceFile, ColumnsOnLongLinesMatchACharacterCount) {
  // One long line of mixed one- to four-byte characters, then a short one.
  std::string text;
  const char* chars[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < 30000; ++i) text += chars[(i * 7) % 4];
  text += "\nxyz";
  src::SourceMap map;
  src::FileId f = map.add_file("long.sv", text);
  const src::SourceFile& sf = map.file(f);
  std::uint32_t expected_col = 1;
  for (std::uint32_t off = 0; off < text.size(); ++off) {
    bool starts_char = (static_cast<unsigned char>(text[off]) & 0xC0) != 0x80;
    if (off % 997 == 0 || text[off] == '\n') {
      src::LineCol lc = sf.line_col(off);
      EXPECT_EQ(lc.line, 1u);
      // Inside a character the column is that of its first byte.
      EXPECT_EQ(lc.col, starts_char ? expected_col : expected_col - 1) << off;
    }
    if (starts_char) ++expected_col;
    if (text[off] == '\n') break;
  }
  EXPECT_EQ(sf.line_col(static_cast<std::uint32_t>(text.size())), (src::LineCol{2, 4}));
}

TEST(SourceMap, OverlapTestAgreesForSortedAndUnsortedRegions) {
  src::SourceMap map;
  src::FileId f = map.add_file("t.sv", "");
  src::UnitId sorted = map.reserve_unit(f);
  map.replace_unit(sorted, f, std::string(40, 'q'), {}, {PSpan{0, 2, 4}, PSpan{0, 4, 9}, PSpan{0, 20, 30}}, {}, {},
                   false);
  src::UnitId unsorted = map.reserve_unit(f);
  map.replace_unit(unsorted, f, std::string(40, 'q'), {}, {PSpan{0, 20, 30}, PSpan{0, 2, 4}, PSpan{0, 4, 9}}, {},
                   {}, false);
  EXPECT_TRUE(map.unit(sorted).suppressed_disjoint);
  EXPECT_FALSE(map.unit(unsorted).suppressed_disjoint);
  for (std::uint32_t s = 0; s <= 40; ++s) {
    for (std::uint32_t e = s; e <= 40; ++e) {
      bool want = (2 < e && s < 4) || (4 < e && s < 9) || (20 < e && s < 30);
      ASSERT_EQ(map.is_suppressed(PSpan{sorted, s, e}), want) << s << "," << e;
      ASSERT_EQ(map.is_suppressed(PSpan{unsorted, s, e}), want) << s << "," << e;
    }
  }
}
