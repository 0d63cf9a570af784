// The bounded idioms a subroutine summary accepts, each only in its exact shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/tests/sem_support.hpp"

namespace {

namespace md = quor_rtl_compiler::rules::model;

struct Case {
  const char* name;
  const char* decl;
  bool modelled;
  const char* writes;
};

std::string names(const md::subroutine::NameSet& s) {
  std::string out;
  for (const auto& n : s) out += (out.empty() ? "" : " ") + n;
  return out;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = sem_support::build(std::string("module m;\n  string mq[$];\n  string bq[$:7];\n  int two[$][$];\n  int g;\n") +
                                      c.decl + "\nendmodule\n");
    const auto subs = md::subroutine::subroutine_summaries_in(u.view(), *u.p->find(quor_rtl_compiler::cst::NodeKind::ModuleDecl));
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(subs.back().modelled, c.modelled);
    EXPECT_EQ(names(subs.back().writes), c.writes);
  }
}

TEST(LintEffectShapes, Queues) {
  check({
      {"push_back on a module queue", "task t(); mq.push_back(\"a\"); endtask", true, "mq"},
      {"delete on a module queue", "task t(); mq.delete(); endtask", true, "mq"},
      {"bounded queue", "task t(); bq.push_back(\"a\"); endtask", false, ""},
      {"two unpacked dimensions", "task t(); two.delete(); endtask", false, ""},
      {"value with an update", "task t(); int i; mq.push_back($sformatf(\"%0d\", i++)); endtask", false, ""},
      {"input formal queue", "task t(input string q[$]); q.push_back(\"a\"); endtask", false, ""},
      {"output formal queue", "task t(output string q[$]); q.push_back(\"a\"); endtask", true, ""},
      {"size of a queue", "function automatic int f(); return mq.size(); endfunction", true, ""},
      {"member access on a queue", "function automatic int f(); return mq.foo; endfunction", false, ""},
  });
}

TEST(LintEffectShapes, StringsAndFormatting) {
  check({
      {"len and substr", "function automatic string f(); string s; int i; g = s.len(); return s.substr(i, i + 1); endfunction",
       true, "g"},
      {"substr with a call", "function automatic string f(); string s; return s.substr(h(1), 2); endfunction", false, ""},
      {"other string method", "function automatic string f(); string s; return s.toupper(); endfunction", false, ""},
      {"sscanf into an int function",
       "function automatic int f(); string s; f = $sscanf(s, \"%d\", f); endfunction", true, ""},
      {"sscanf with another format",
       "function automatic int f(); string s; f = $sscanf(s, \"%h\", f); endfunction", false, ""},
      {"sscanf in a logic function",
       "function automatic logic [31:0] f(); string s; f = $sscanf(s, \"%d\", f); endfunction", false, ""},
      {"swrite as the only statement", "function automatic string f; input int v; $swrite(f, \"%0d\", v); endfunction",
       true, ""},
      {"swrite after a declaration", "function automatic string f(); int v; $swrite(f, \"%0d\", v); endfunction", false,
       ""},
      {"swrite with a second statement",
       "function automatic string f; input int v; $swrite(f, \"%0d\", v); v = 1; endfunction", false, ""},
      {"streaming join", "function automatic string j(ref string q[$]); j = {>>{q}}; endfunction", true, ""},
      {"streaming join over an input", "function automatic string j(input string q[$]); j = {>>{q}}; endfunction", false,
       ""},
      {"streaming join of a static function", "function string j(ref string q[$]); j = {>>{q}}; endfunction", false, ""},
  });
}

TEST(LintEffectShapes, ForeachLoops) {
  check({
      {"over a local string", "function automatic int f(); string s; int n; foreach (s[i]) n = n + i; return n; endfunction",
       true, ""},
      {"over a module queue", "function automatic int f(); int n; foreach (mq[i]) n = i; return n; endfunction", false, ""},
      {"writing the collection",
       "function automatic void f(); string s; foreach (s[i]) s[i] = \"a\"; endfunction", false, ""},
      {"incrementing the index", "function automatic void f(); string s; foreach (s[i]) i++; endfunction", false, ""},
      {"in a static function", "function int f(); string s; int n; foreach (s[i]) n = i; return n; endfunction", false,
       ""},
  });
}

}  // namespace
