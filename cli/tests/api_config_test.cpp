#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/testing/testing.hpp"
#include "cli/api/api_config.hpp"

namespace {

using quor_cli::api::read_request_json_file;
using quor_cli::api::RequestFileError;
using quor_json::Value;

TEST(ApiConfig, TheOriginIsTrimmed) {
  ::setenv("QUOR_TOKEN", " t ", 1);
  ::setenv("QUOR_ORG_ID", "\u3000o\u00a0", 1);
  ::setenv("QUOR_API_BASE", "  https://example.test  \t", 1);
  auto c = quor_cli::api::ApiConfig::from_env();
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->api_base, "https://example.test");
  EXPECT_EQ(c->token, "t");
  EXPECT_EQ(c->org_id, "o");
  for (const char* v : {"QUOR_TOKEN", "QUOR_ORG_ID", "QUOR_API_BASE"}) ::unsetenv(v);
}

TEST(ApiConfig, RequestFiles) {
  quor_testing::TempWorkspace ws;
  std::string exact = "\"" + std::string(65534, 'a') + "\"";
  ws.write("exact.json", exact);
  ws.write("over.json", exact + " ");
  ws.write("empty.json", "");
  ws.write("number.json", " 42 \n");
  ws.write("bad.json", "{\"a\":1} x");
  ::mkdir(ws.file("dir").c_str(), 0700);
  ::symlink(ws.file("number.json").c_str(), ws.file("link.json").c_str());
  struct Case {
    const char* name;
    std::string path;
    std::optional<RequestFileError> error;
  };
  const Case cases[] = {
      {"exactly the limit", ws.file("exact.json"), std::nullopt},
      {"one byte over", ws.file("over.json"), RequestFileError::TooLarge},
      {"empty", ws.file("empty.json"), RequestFileError::InvalidJson},
      {"trailing text", ws.file("bad.json"), RequestFileError::InvalidJson},
      {"a bare number", ws.file("number.json"), std::nullopt},
      {"a link to a file", ws.file("link.json"), std::nullopt},
      {"a directory", ws.file("dir"), RequestFileError::NotRegularFile},
      {"missing", ws.file("missing.json"), RequestFileError::ReadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_request_json_file(c.path);
    if (c.error) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), *c.error);
    } else {
      ASSERT_TRUE(r.has_value()) << quor_cli::api::request_file_error_code(r.error());
    }
  }
  EXPECT_EQ(*read_request_json_file(ws.file("number.json")), Value(42));
  EXPECT_EQ(quor_cli::api::request_file_error_code(RequestFileError::NotRegularFile), "REQUEST_NOT_REGULAR_FILE");

  // "-" and "-/" are standard input; "./-" is a file.
  for (std::string dash : {"-", "-/"}) {
    int fd = ::open(ws.file("number.json").c_str(), O_RDONLY | O_CLOEXEC);
    auto r = read_request_json_file(dash, fd);
    ::close(fd);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, Value(42));
  }
  int fd = ::open(ws.file("over.json").c_str(), O_RDONLY | O_CLOEXEC);
  auto big = read_request_json_file("-", fd);
  ::close(fd);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error(), RequestFileError::TooLarge);
  EXPECT_EQ(read_request_json_file("./-").error(), RequestFileError::ReadFailed);
}

TEST(ApiConfig, Redaction) {
  using quor_cli::api::redact_json_value;
  using quor_cli::api::redact_text;
  EXPECT_EQ(redact_text("xSSy", "S"), "x[REDACTED][REDACTED]y");
  EXPECT_EQ(redact_text("aaaa", "aa"), "[REDACTED][REDACTED]");
  EXPECT_EQ(redact_text("aaa", "aa"), "[REDACTED]a");
  EXPECT_EQ(redact_text("none", "zz"), "none");

  auto doc = quor_json::parse_value(
      R"({"k":"my key sec here","n":12,"b":true,"list":["sec","x",{"sec":1}],"zsec":2,"z[REDACTED]":3,"asec":0,"a[REDACTED]":9})");
  ASSERT_TRUE(doc.has_value());
  Value v = std::move(*doc);
  redact_json_value(v, "sec");
  // Keys that meet after redaction keep the one that sorted later before.
  EXPECT_EQ(quor_json::to_compact_value(v),
            R"({"a[REDACTED]":0,"b":true,"k":"my key [REDACTED] here","list":["[REDACTED]","x",{"[REDACTED]":1}],)"
            R"("n":12,"z[REDACTED]":2})");

  EXPECT_EQ(quor_cli::api::json_string_value_from_text("\xff" "a"), Value("\xef\xbf\xbd" "a"));
}

}  // namespace
