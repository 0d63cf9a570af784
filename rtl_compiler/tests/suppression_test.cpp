#include "rtl_compiler/coverage/suppression.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/writer.hpp"

namespace {
using quor_rtl_compiler::coverage::Suppression;

TEST(Suppression, OrdersByReasonThenAbsentDetailFirst) {
  std::vector<Suppression> v{Suppression::with_detail("b", "x"), Suppression::with_detail("a", "z"),
                             Suppression::plain("b"), Suppression::with_detail("a", "y"), Suppression::plain("b")};
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], Suppression::with_detail("a", "y"));
  EXPECT_EQ(v[1], Suppression::with_detail("a", "z"));
  EXPECT_EQ(v[2], Suppression::plain("b"));
  EXPECT_EQ(v[3], Suppression::with_detail("b", "x"));
  EXPECT_NE(Suppression::plain("b"), Suppression::with_detail("b", ""));
}

TEST(Suppression, JsonHasDetailOnlyWhenPresent) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_array();
    write_json(w, Suppression::plain("parse-error"));
    write_json(w, Suppression::with_detail("generate-unroll-limit", "8192 \"trips\""));
    w.end_array();
    w.flush();
  }
  EXPECT_EQ(sink.out, R"([{"reason":"parse-error"},{"reason":"generate-unroll-limit","detail":"8192 \"trips\""}])");
}
}  // namespace
