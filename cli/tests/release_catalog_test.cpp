#include <gtest/gtest.h>

#include "cli/release/release_catalog.hpp"

namespace {

using namespace quor_cli::release;

std::string entry(const std::string& path, const std::string& mode = "\"644\"", const std::string& size = "10",
                  const std::string& sha = std::string(64, 'a')) {
  return "{\"path\":\"" + path + "\",\"sha256\":\"" + sha + "\",\"size\":" + size + ",\"mode\":" + mode + "}";
}
const std::string kCap = entry("contracts/engine-capabilities.v1.json");

std::string catalog(const std::string& files, const std::string& count) {
  return "{\"schemaVersion\":2,\"catalogType\":\"tessavirn_cli_release\",\"owner\":\"x\",\"payload\":{\"fileCount\":" +
         count + ",\"files\":[" + files + "]}}";
}

std::string check(const std::string& text) {
  auto v = quor_json::parse_value(text);
  if (!v) return "parse: " + v.error().describe();
  auto r = check_release_catalog(*v);
  if (!r) return r.error().text();
  return "ok " + r->sha256.substr(0, 4) + " " + r->mode + " " + std::to_string(r->size);
}

TEST(ReleaseCatalog, CheckTakesTheCapabilityEntryOrTheFirstBrokenRule) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  std::string many;
  for (int i = 0; i < 255; ++i) many += entry("f" + std::to_string(i)) + ",";
  const std::vector<Case> cases = {
      {"accepted", catalog(kCap + "," + entry("quor", "\"755\"", "0"), "2"), "ok aaaa 644 10"},
      {"256 entries", catalog(many + kCap, "256"), "ok aaaa 644 10"},
      {"257 entries", catalog(many + entry("g") + "," + kCap, "257"), "installed release catalog file list is invalid"},
      {"schema as string", R"({"schemaVersion":"2","catalogType":"tessavirn_cli_release"})",
       "installed release catalog contract is invalid"},
      {"schema as 2.0", R"({"schemaVersion":2.0,"catalogType":"tessavirn_cli_release"})",
       "installed release catalog contract is invalid"},
      {"no payload", R"({"schemaVersion":2,"catalogType":"tessavirn_cli_release"})",
       "installed release catalog payload is missing"},
      {"no files", R"({"schemaVersion":2,"catalogType":"tessavirn_cli_release","payload":{}})",
       "installed release catalog file list is missing"},
      {"empty files", catalog("", "0"), "installed release catalog file list is invalid"},
      {"count as string", catalog(kCap, "\"1\""), "installed release catalog file list is invalid"},
      {"count differs", catalog(kCap, "3"), "installed release catalog file list is invalid"},
      {"entry not an object", catalog("1", "1"), "installed release catalog entry is invalid"},
      {"fifth member", catalog(R"({"path":"a","sha256":"a","size":1,"mode":"644","x":1})", "1"),
       "installed release catalog entry has unknown fields"},
      {"four other members", catalog(R"({"p":"a","sha256":"a","size":1,"mode":"644"})", "1"),
       "installed release catalog path is invalid"},
      {"size as string", catalog(entry("a", "\"644\"", "\"1\""), "1"), "installed release catalog size is invalid"},
      {"negative size", catalog(entry("a", "\"644\"", "-1"), "1"), "installed release catalog size is invalid"},
      {"mode as number", catalog(entry("a", "644"), "1"), "installed release catalog mode is invalid"},
      {"mode with leading zero", catalog(entry("a", "\"0644\""), "1"), "installed release catalog entry is unsafe"},
      {"mode 600", catalog(entry("a", "\"600\""), "1"), "installed release catalog entry is unsafe"},
      {"upper-case digest", catalog(entry("a", "\"644\"", "1", std::string(64, 'A')), "1"),
       "installed release catalog entry is unsafe"},
      {"63-digit digest", catalog(entry("a", "\"644\"", "1", std::string(63, 'a')), "1"),
       "installed release catalog entry is unsafe"},
      {"dot-dot path", catalog(entry("a/../b"), "1"), "installed release catalog entry is unsafe"},
      {"repeated path", catalog(entry("a") + "," + entry("a"), "2"), "installed release catalog entry is unsafe"},
      {"capability entry mode 755", catalog(entry("contracts/engine-capabilities.v1.json", "\"755\""), "1"),
       "engine capability catalog entry is invalid"},
      {"capability entry size 0", catalog(entry("contracts/engine-capabilities.v1.json", "\"644\"", "0"), "1"),
       "engine capability catalog entry is invalid"},
      {"capability entry size 1048577",
       catalog(entry("contracts/engine-capabilities.v1.json", "\"644\"", "1048577"), "1"),
       "engine capability catalog entry is invalid"},
      {"capability entry size 1048576",
       catalog(entry("contracts/engine-capabilities.v1.json", "\"644\"", "1048576"), "1"), "ok aaaa 644 1048576"},
      {"no capability entry", catalog(entry("quor"), "1"), "signed engine capability catalog is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.text), c.expected);
  }
}

TEST(ReleaseCatalog, TextChecks) {
  struct Case {
    std::string text;
    bool safe_path, lower_identifier, dotted_token;
  };
  const std::vector<Case> cases = {
      {"rtl.check", true, false, true},   {"a-b.c2", true, false, true},     {"engine-2", true, true, true},
      {"rtl-", true, true, false},        {"2d-place", true, false, true},  {"", false, false, false},
      {".rtl", true, false, false},      {"rtl..compile", true, false, false}, {"rtl-.x", true, false, false},
      {"Rtl", true, false, false},        {"a_b", true, false, false},      {"/src", false, false, false},
      {"src/", false, false, false},      {"src//lib", false, false, false}, {"./src", false, false, false},
      {"src/../lib", false, false, false}, {"src/lib", true, false, false}, {"a b\\c", true, false, false},
      {"-a", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_safe_relative_path(c.text), c.safe_path);
    EXPECT_EQ(is_lower_identifier(c.text), c.lower_identifier);
    EXPECT_EQ(is_dotted_lower_token(c.text), c.dotted_token);
  }
  EXPECT_TRUE(is_safe_relative_path(std::string(4096, 'a')));
  EXPECT_FALSE(is_safe_relative_path(std::string(4097, 'a')));
}

}  // namespace
