#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/testing/testing.hpp"

namespace json = quor_json;

namespace {

struct Status {
  std::string status;
  std::string command;
  std::string profile;
  std::string next;
};

struct Route {
  std::string id;
  std::optional<std::uint32_t> layer;
  std::optional<double> cost;
};

struct Sparse {
  std::optional<std::uint32_t> a;
  std::optional<std::uint32_t> b;
};

struct Nest {
  std::vector<std::vector<std::uint8_t>> lists;
  std::map<std::string, Sparse> maps;
  std::vector<std::string> words;
};

}  // namespace

template <>
struct quor_json::Describe<Status> {
  static constexpr auto json =
      record<Status>("Status", field<&Status::status>("status"), field<&Status::command>("command"),
                     field<&Status::profile>("profile"), field<&Status::next>("next"));
};
template <>
struct quor_json::Describe<Route> {
  static constexpr auto json = record<Route>("Route", field<&Route::id>("id"), field<&Route::layer>("layer"),
                                             field<&Route::cost>("cost"))
                                   .absent(Absent::Null);
};
template <>
struct quor_json::Describe<Sparse> {
  static constexpr auto json =
      record<Sparse>("Sparse", field<&Sparse::a>("a"), field<&Sparse::b>("b").absent(Absent::Null));
};
template <>
struct quor_json::Describe<Nest> {
  static constexpr auto json = record<Nest>("Nest", field<&Nest::lists>("lists"), field<&Nest::maps>("maps"),
                                            field<&Nest::words>("words"));
};

namespace {

TEST(Writers, IndentedLayoutPutsEveryValueOnItsOwnLine) {
  Status s{"scaffold", "logout", "default", "wire credential revocation and keychain deletion"};
  EXPECT_EQ(json::to_indented(s),
            "{\n"
            "  \"status\": \"scaffold\",\n"
            "  \"command\": \"logout\",\n"
            "  \"profile\": \"default\",\n"
            "  \"next\": \"wire credential revocation and keychain deletion\"\n"
            "}");
  Nest n{{{}, {1, 2}}, {{"k", Sparse{}}}, {}};
  EXPECT_EQ(json::to_indented(n),
            "{\n"
            "  \"lists\": [\n"
            "    [],\n"
            "    [\n"
            "      1,\n"
            "      2\n"
            "    ]\n"
            "  ],\n"
            "  \"maps\": {\n"
            "    \"k\": {\n"
            "      \"b\": null\n"
            "    }\n"
            "  },\n"
            "  \"words\": []\n"
            "}");
  EXPECT_EQ(json::to_compact(n), R"({"lists":[[],[1,2]],"maps":{"k":{"b":null}},"words":[]})");
}

TEST(Writers, AbsentOptionalsFollowTheRecordOrFieldPolicy) {
  EXPECT_EQ(json::to_compact(Route{"r", std::nullopt, std::nullopt}), R"({"id":"r","layer":null,"cost":null})");
  EXPECT_EQ(json::to_compact(Route{"r", 2, 0.5}), R"({"id":"r","layer":2,"cost":0.5})");
  EXPECT_EQ(json::to_compact(Sparse{}), R"({"b":null})");
  EXPECT_EQ(json::to_compact(Sparse{1, 2}), R"({"a":1,"b":2})");
  EXPECT_EQ(json::to_compact_value(json::to_value(Route{"r", std::nullopt, std::numeric_limits<double>::quiet_NaN()})),
            R"({"cost":null,"id":"r","layer":null})");
}

TEST(Writers, EverySinkSeesTheSameBytes) {
  // Large enough to cross the writer's chunk many times, with escapes
  // straddling chunk ends.
  Nest n;
  for (int i = 0; i < 20000; ++i) {
    n.words.push_back("w" + std::to_string(i) + (i % 7 == 0 ? "\x01\"\\\n" : "") + std::string(i % 13, 'x'));
    n.lists.push_back({static_cast<std::uint8_t>(i % 256)});
  }
  std::string expected = json::to_compact(n);
  ASSERT_GT(expected.size(), 300000u);
  auto back = json::read<Nest>(expected);
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(json::to_compact(*back), expected);

  json::CountingSink count;
  json::write_canonical(n, count);
  EXPECT_EQ(count.count, expected.size());

  json::HashSink hash;
  json::write_canonical(n, hash);
  EXPECT_EQ(hash.finish_hex(), quor_base::hash::sha256_hex(expected));
  EXPECT_EQ(json::content_sha256(n), quor_base::hash::sha256_hex(expected));

  json::ComparingSink same(expected);
  json::write_canonical(n, same);
  EXPECT_TRUE(same.equal());
  json::ComparingSink shorter(std::string_view(expected).substr(0, expected.size() - 1));
  json::write_canonical(n, shorter);
  EXPECT_FALSE(shorter.equal());
  std::string longer = expected + " ";
  json::ComparingSink longer_sink(longer);
  json::write_canonical(n, longer_sink);
  EXPECT_FALSE(longer_sink.equal());

  // A string sink that already holds text is appended to.
  json::StringSink prefixed;
  prefixed.out = "x";
  json::write_canonical(Sparse{}, prefixed);
  EXPECT_EQ(prefixed.out, "x{\"b\":null}");

  quor_testing::TempWorkspace ws;
  std::string path = ws.path() + "/out.json";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  json::FdSink file(fd);
  json::write_canonical(n, file);
  ASSERT_TRUE(file.flush());
  ::close(fd);
  int rfd = ::open(path.c_str(), O_RDONLY);
  std::string got;
  char buf[65536];
  for (ssize_t k; (k = ::read(rfd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(k));
  ::close(rfd);
  EXPECT_EQ(got, expected);
}

TEST(Writers, FdSinkReportsTheFirstWriteError) {
  // A descriptor open for reading only refuses every write.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  json::FdSink sink(fd);
  json::write_canonical(Sparse{1, 2}, sink);
  auto r = sink.flush();
  ::close(fd);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, EBADF);
}

TEST(Identity, HexAndEmptyListDigests) {
  EXPECT_EQ(quor_base::hash::hex_lower(std::string(32, '\0')), std::string(64, '0'));
  EXPECT_EQ(quor_base::hash::hex_lower(std::string(32, '\xff')), std::string(64, 'f'));
  EXPECT_EQ(json::content_sha256(std::vector<std::string>{}), quor_base::hash::sha256_hex("[]"));
  EXPECT_TRUE(quor_base::hash::is_lower_sha256_hex(json::content_sha256(Sparse{})));
}

}  // namespace
