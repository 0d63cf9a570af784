// The lexical path rules and the plan-only account records.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/testing/testing.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/paths.hpp"

namespace {

using namespace quor_cli::dispatch;

struct Case {
  const char* name;
  std::string path;
  std::string error;  // empty: accepted unchanged
};

TEST(DispatchPaths, ProjectRelativeRule) {
  const std::string L = "EDA inspection input";
  std::string c64, c65;
  for (int i = 0; i < 64; ++i) c64 += i ? "/a" : "a";
  c65 = c64 + "/a";
  const Case cases[] = {
      {"empty fails on length", "", L + " path must contain 1..=4096 UTF-8 bytes"},
      {"absolute", "/x", L + " path must be project-relative"},
      {"64 components pass", c64, ""},
      {"65 components fail", c65, L + " path must contain at most 64 components"},
      {"inner dot", "a/./b", L + " path must contain only nonempty normal components"},
      {"trailing slash", "a/", L + " path must contain only nonempty normal components"},
      {"255-byte component", std::string(255, 'x'), ""},
      {"256-byte component", std::string(256, 'x'), L + " path components must not exceed 255 UTF-8 bytes"},
      {"drive letter is fine here", "c:/x", ""},
      {"a tab is fine here", "a\tb", ""},
      {"not UTF-8", "a\xff", L + " path must be valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = validate_project_relative_path(c.path, L);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, c.path);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(DispatchPaths, PortableRule) {
  const std::string L = "EDA GDS artifact store source";
  const Case cases[] = {
      {"drive letter", "c:/x", L + " path must use portable project-relative syntax"},
      {"backslash", "a\\b", L + " path must use portable project-relative syntax"},
      {"tab", "a\tb", L + " path must not contain control characters"},
      {"C1 control", "a\xc2\x85", L + " path must not contain control characters"},
      {"colon later is fine", "ab:c", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = validate_portable_project_relative_path(c.path, L);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value());
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(DispatchPaths, SchematicRule) {
  const std::string H = "rtl schematic source file";
  std::string many;
  for (int i = 0; i < 129; ++i) many += i ? "/a" : "a";
  const Case cases[] = {
      {"dot components are kept", "./rtl/./top.sv", ""},
      {"only dots", ".", H + " must contain 1 to 128 path components"},
      {"129 components", many, H + " must contain 1 to 128 path components"},
      {"4097 bytes", std::string(4097, 'a'), H + " must contain 1 to 4096 bytes"},
      {"DEL byte", "a\x7f", H + " must not start with '-' or contain control bytes"},
      {"parent", "a/..", H + " must be relative to the selected project and cannot contain '..'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = validate_schematic_path(c.path, "source file");
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, c.path);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(DispatchPaths, QjNumericalInput) {
  for (const char* bad : {"/a.json", "a//b.json", "a/./b.json", "a/", "x:y.json", "x?.json", "", "a\\b", "a%20"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(check_qj_numerical_input(bad).has_value());
  }
  EXPECT_FALSE(check_qj_numerical_input(std::string(4097, 'a')).has_value());
  EXPECT_TRUE(check_qj_numerical_input(std::string(4096, 'a')).has_value());
  EXPECT_TRUE(check_qj_numerical_input("a/b.json").has_value());
}

TEST(DispatchPaths, StandardInputIsComparedAsAPath) {
  EXPECT_TRUE(is_stdin_path("-"));
  EXPECT_TRUE(is_stdin_path("-/"));
  EXPECT_FALSE(is_stdin_path("./-"));
  EXPECT_FALSE(is_stdin_path("--"));
}

TEST(DispatchPaths, LossyTextReplacesInvalidBytes) {
  EXPECT_EQ(path_text_lossy("a\xff.sv"), "a\xef\xbf\xbd.sv");
}

TEST(DispatchPaths, TargetAnalysisArgumentCount) {
  quor_cli::rtl::RtlTargetAnalysisArgs a;
  EXPECT_EQ(target_analysis_arguments("admit", a).size(), 23u);
  a.cell_decomposition = true;
  auto with = target_analysis_arguments("admit", a);
  ASSERT_EQ(with.size(), 24u);
  EXPECT_EQ(with[13], "--cell-decomposition");
}

// The account commands print through the context's descriptors.
std::string printed(const AccountScaffold& s, bool json) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  Context ctx{json, {0, fds[1], 2}};
  auto r = print_account_scaffold(ctx, s);
  ::close(fds[1]);
  EXPECT_EQ(r.value_or(-1), 0);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return out;
}

TEST(DispatchAccount, PlanOnlyRecords) {
  quor_cli::LoginArgs login;
  login.profile = "work";
  EXPECT_EQ(printed(login_scaffold(login), false),
            "[scaffold] login profile=work \u2014 wire PKCE browser login and the OS credential store\n");
  login.no_browser = true;
  EXPECT_EQ(login_scaffold(login).next, "wire a device-safe non-browser login flow");
  quor_cli::ProfileArgs p;
  EXPECT_EQ(printed(logout_scaffold(p), true),
            "{\n  \"status\": \"scaffold\",\n  \"command\": \"logout\",\n  \"profile\": \"default\",\n"
            "  \"next\": \"wire credential revocation and keychain deletion\"\n}\n");
  p.profile = "a \"q\" \u00e9";
  EXPECT_EQ(printed(whoami_scaffold(p), false),
            "[scaffold] whoami profile=a \"q\" \u00e9 \u2014 wire refresh, identity lookup, and organization selection\n");
  EXPECT_NE(printed(whoami_scaffold(p), true).find("\"profile\": \"a \\\"q\\\" \u00e9\""), std::string::npos);
}

}  // namespace
