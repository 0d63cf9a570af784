#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/testing/testing.hpp"

namespace json = quor_json;

namespace {

// ---- a small logic netlist

struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
struct One {
  friend bool operator==(const One&, const One&) = default;
};
using Bit = std::variant<Zero, One, std::uint32_t>;

enum class Direction : std::uint8_t { Input, Output, Inout };

struct Port {
  std::string name;
  Direction direction = Direction::Input;
  std::vector<Bit> bits;
  friend bool operator==(const Port&, const Port&) = default;
};
struct Net {
  std::uint32_t id = 0;
  std::optional<std::string> name;
  friend bool operator==(const Net&, const Net&) = default;
};
struct Xor {
  Bit a;
  Bit b;
  std::uint32_t y = 0;
  friend bool operator==(const Xor&, const Xor&) = default;
};
struct Mux {
  Bit s;
  Bit a;
  Bit b;
  std::uint32_t y = 0;
  friend bool operator==(const Mux&, const Mux&) = default;
};
struct Tie {
  friend bool operator==(const Tie&, const Tie&) = default;
};
using CellKind = std::variant<Xor, Mux, Tie>;
struct Cell {
  std::string name;
  CellKind kind;
  friend bool operator==(const Cell&, const Cell&) = default;
};
struct Netlist {
  std::string schema;
  std::string top;
  std::vector<Port> ports;
  std::vector<Net> nets;
  std::vector<Cell> cells;
  friend bool operator==(const Netlist&, const Netlist&) = default;
};

// ---- an engine job

struct Operation {
  std::string engine_id;
  std::string operation_id;
  std::string contract_id;
  friend bool operator==(const Operation&, const Operation&) = default;
};
struct AutoSelect {
  friend bool operator==(const AutoSelect&, const AutoSelect&) = default;
};
using Selection = std::variant<AutoSelect, std::string, std::string>;
enum class Fallback : std::uint8_t { Deny, AllowCpu };
struct DevicePreference {
  Selection selection;
  Fallback fallback = Fallback::Deny;
  friend bool operator==(const DevicePreference&, const DevicePreference&) = default;
};
struct Resources {
  std::uint32_t cpu_slots = 0;
  std::uint64_t memory_bytes = 0;
  std::optional<std::uint32_t> device_slots;
  std::optional<std::uint64_t> device_memory_bytes;
  std::uint64_t max_wall_time_ms = 0;
  friend bool operator==(const Resources&, const Resources&) = default;
};
struct Input {
  std::string name;
  std::string sha256;
  std::uint64_t size = 0;
  friend bool operator==(const Input&, const Input&) = default;
};
struct Cancellation {
  std::string cancellation_id;
  std::optional<std::uint64_t> deadline_unix_ms;
  friend bool operator==(const Cancellation&, const Cancellation&) = default;
};
struct Job {
  std::string schema_version;
  Operation operation;
  DevicePreference device_preference;
  Resources resources;
  std::vector<Input> inputs;
  Cancellation cancellation;
  friend bool operator==(const Job&, const Job&) = default;
};

// ---- options

enum class Level : std::uint8_t { Low, High };
struct Reading {
  Level level = Level::Low;
  std::uint32_t count = 0;
};
using Pick = std::variant<Xor, Tie>;

}  // namespace

template <>
struct quor_base::EnumTable<Direction> {
  static constexpr std::array<EnumRow, 3> rows{{{"input", ""}, {"output", ""}, {"inout", ""}}};
};
template <>
struct quor_base::EnumTable<Fallback> {
  static constexpr std::array<EnumRow, 2> rows{{{"deny", ""}, {"allow_cpu", ""}}};
};
template <>
struct quor_base::EnumTable<Level> {
  static constexpr std::array<EnumRow, 2> rows{{{"low", ""}, {"high", ""}}};
};

template <>
struct quor_json::Describe<Bit> {
  static constexpr auto json = external<Bit>("LogicBit", unit("zero"), unit("one"), newtype<std::uint32_t>("net"));
};
template <>
struct quor_json::Describe<Port> {
  static constexpr auto json = record<Port>("LogicPort", field<&Port::name>("name"),
                                            field<&Port::direction>("direction"), field<&Port::bits>("bits"));
};
template <>
struct quor_json::Describe<Net> {
  static constexpr auto json = record<Net>("LogicNet", field<&Net::id>("id"), field<&Net::name>("name").defaulted());
};
template <>
struct quor_json::Describe<Xor> {
  static constexpr auto json = record<Xor>("Xor", field<&Xor::a>("a"), field<&Xor::b>("b"), field<&Xor::y>("y"));
};
template <>
struct quor_json::Describe<Mux> {
  static constexpr auto json =
      record<Mux>("Mux", field<&Mux::s>("s"), field<&Mux::a>("a"), field<&Mux::b>("b"), field<&Mux::y>("y"));
};
template <>
struct quor_json::Describe<Tie> {
  static constexpr auto json = record<Tie>("Tie");
};
template <>
struct quor_json::Describe<CellKind> {
  static constexpr auto json =
      internal<CellKind>("LogicCellKind", "op", alt<Xor>("xor", "Xor"), alt<Mux>("mux", "Mux"), unit("tie"));
};
template <>
struct quor_json::Describe<Cell> {
  static constexpr auto json = record<Cell>("LogicCell", field<&Cell::name>("name"), field<&Cell::kind>("kind"));
};
template <>
struct quor_json::Describe<Netlist> {
  static constexpr auto json =
      record<Netlist>("LogicNetlist", field<&Netlist::schema>("schema"), field<&Netlist::top>("top"),
                      field<&Netlist::ports>("ports"), field<&Netlist::nets>("nets"), field<&Netlist::cells>("cells"));
};
template <>
struct quor_json::Describe<Operation> {
  static constexpr auto json =
      record<Operation>("EngineOperationV1", field<&Operation::engine_id>("engine_id"),
                        field<&Operation::operation_id>("operation_id"), field<&Operation::contract_id>("contract_id"));
};
template <>
struct quor_json::Describe<Selection> {
  static constexpr auto json = adjacent<Selection>("DeviceSelectionV1", "mode", "value", unit("auto"),
                                                   newtype<std::string>("class"), newtype<std::string>("exact_backend"));
};
template <>
struct quor_json::Describe<DevicePreference> {
  static constexpr auto json =
      record<DevicePreference>("DevicePreferenceV1", field<&DevicePreference::selection>("selection"),
                               field<&DevicePreference::fallback>("fallback"));
};
template <>
struct quor_json::Describe<Resources> {
  static constexpr auto json = record<Resources>(
      "EngineResourcesV1", field<&Resources::cpu_slots>("cpu_slots"), field<&Resources::memory_bytes>("memory_bytes"),
      field<&Resources::device_slots>("device_slots"), field<&Resources::device_memory_bytes>("device_memory_bytes"),
      field<&Resources::max_wall_time_ms>("max_wall_time_ms"));
};
template <>
struct quor_json::Describe<Input> {
  static constexpr auto json = record<Input>("ArtifactRefV1", field<&Input::name>("name"),
                                             field<&Input::sha256>("sha256"), field<&Input::size>("size"));
};
template <>
struct quor_json::Describe<Cancellation> {
  static constexpr auto json =
      record<Cancellation>("EngineCancellationV1", field<&Cancellation::cancellation_id>("cancellation_id"),
                           field<&Cancellation::deadline_unix_ms>("deadline_unix_ms"));
};
template <>
struct quor_json::Describe<Job> {
  static constexpr auto json = record<Job>(
      "EngineJobV1", field<&Job::schema_version>("schema_version"), field<&Job::operation>("operation"),
      field<&Job::device_preference>("device_preference"), field<&Job::resources>("resources"),
      field<&Job::inputs>("inputs"), field<&Job::cancellation>("cancellation"));
};
template <>
struct quor_json::Describe<Level> {
  static constexpr auto json = unit_enum<Level>().index_in_content().empty_map_as_unit();
};
template <>
struct quor_json::Describe<Reading> {
  static constexpr auto json = record<Reading>("Reading", field<&Reading::level>("level"),
                                               field<&Reading::count>("count").codec<LenientInteger<std::uint32_t>>());
};
template <>
struct quor_json::Describe<Pick> {
  static constexpr auto json = internal<Pick>("Pick", "kind", alt<Xor>("xor", "Xor"), unit("tie")).index_in_content();
};

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUOR_TEST_DATA_DIR) + "/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The checks every record type passes: a canonical round trip, the object
// form in reversed member order and the array form read to the same value,
// unknown keys name the fields in declaration order, a short array names the
// field count, and a repeated key fails. `sample` must hold every optional.
template <class T>
void expect_conforms(const T& sample) {
  std::string bytes = json::to_compact(sample);
  auto back = json::read<T>(bytes);
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(json::to_compact(*back), bytes);

  auto content = json::read<json::Content>(bytes);
  ASSERT_TRUE(content);
  const auto& members = *content->as_object();
  std::vector<std::string_view> names;
  json::Content reversed = json::Content::object();
  json::Content array = json::Content::array();
  for (const auto& m : members) {
    names.push_back(m.first);
    array.push_back(m.second);
  }
  for (auto it = members.rbegin(); it != members.rend(); ++it) reversed.push_member(it->first, it->second);
  for (const auto& form : {reversed, array}) {
    auto r = json::read<T>(json::to_compact(form));
    ASSERT_TRUE(r) << r.error().describe();
    EXPECT_EQ(json::to_compact(*r), bytes);
  }

  json::Content unknown = *content;
  unknown.push_member("zz_unknown", json::Content());
  auto u = json::read<T>(json::to_compact(unknown));
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error().message,
            "unknown field `zz_unknown`, expected " + json::name_list(names.data(), names.size()));

  if (!members.empty()) {
    json::Content dup = *content;
    dup.push_member(members.front().first, members.front().second);
    auto d = json::read<T>(json::to_compact(dup));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().message, "duplicate field `" + members.front().first + "`");

    json::Content shorter = array;
    shorter.as_array()->pop_back();
    auto s = json::read<T>(json::to_compact(shorter));
    if (json::Codec<T>::may_end_early.back()) {
      // A defaulted last field may be left off.
      EXPECT_TRUE(s);
      return;
    }
    ASSERT_FALSE(s);
    std::string what = json::with_elements("struct " + std::string(json::Describe<T>::json.type_name), names.size());
    EXPECT_EQ(s.error().message, json::invalid_length(names.size() - 1, what).message);
  }
}

TEST(Conformance, NetlistFixtureRecords) {
  auto n = json::read<Netlist>(fixture("netlist.json"));
  ASSERT_TRUE(n) << n.error().describe();
  EXPECT_EQ(n->nets.size(), 4u);
  EXPECT_EQ(n->nets[2], (Net{4, std::nullopt}));
  EXPECT_EQ(n->cells[1].kind, (CellKind{Mux{std::uint32_t{2}, One{}, Zero{}, 5}}));
  EXPECT_EQ(json::to_compact(n->cells[1]),
            R"({"name":"m0","kind":{"op":"mux","s":{"net":2},"a":"one","b":"zero","y":5}})");
  expect_conforms(n->ports[2]);
  expect_conforms(n->nets[0]);
  expect_conforms(n->cells[0]);
  expect_conforms(Xor{Zero{}, std::uint32_t{9}, 3});
  expect_conforms(Mux{Zero{}, One{}, std::uint32_t{1}, 2});
  Netlist whole = *n;
  whole.nets[2].name = "c";
  whole.nets[3].name = "d";
  expect_conforms(whole);
}

TEST(Conformance, JobFixtureRecordsAndIdentity) {
  std::string text = fixture("job.json");
  auto job = json::read<Job>(text);
  ASSERT_TRUE(job) << job.error().describe();
  EXPECT_EQ(std::get<1>(job->device_preference.selection), "cpu");
  EXPECT_FALSE(job->cancellation.deadline_unix_ms);
  std::string canonical = json::to_compact(*job);
  EXPECT_EQ(canonical.find(' '), std::string::npos);
  EXPECT_EQ(canonical.find("deadline_unix_ms"), std::string::npos);
  EXPECT_NE(canonical, text);
  // Indented input and reordered members have the compact form's identity.
  EXPECT_EQ(json::content_sha256(*job), quor_base::hash::sha256_hex(canonical));
  auto again = json::read<Job>(json::to_indented(*job));
  ASSERT_TRUE(again);
  EXPECT_EQ(json::content_sha256(*again), json::content_sha256(*job));
  EXPECT_TRUE(json::read_exact<Job>(canonical));
  EXPECT_FALSE(json::read_exact<Job>(text));
  EXPECT_FALSE(json::read_exact<Job>(json::to_indented(*job)));

  Job full = *job;
  full.resources.device_slots = 1;
  full.resources.device_memory_bytes = 2;
  full.cancellation.deadline_unix_ms = 3;
  expect_conforms(full);
  expect_conforms(full.operation);
  expect_conforms(full.resources);
  expect_conforms(full.inputs[0]);
  expect_conforms(full.cancellation);
}

TEST(Conformance, IndexNamesAndLenientReadersWhereDocumentsAskForThem) {
  // Buffered content may name a value or a tag by index; text never does.
  auto c = json::read<json::Content>(R"({"level":1,"count":-0})");
  ASSERT_TRUE(c);
  auto r = json::read_content<Reading>(*c);
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->level, Level::High);
  EXPECT_EQ(r->count, 0u);
  auto far = json::read<json::Content>(R"({"level":2,"count":1})");
  EXPECT_EQ(json::read_content<Reading>(*far).error().message,
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(json::read<Reading>(R"({"level":1,"count":0})").error().describe(), "expected value at line 1 column 10");
  EXPECT_TRUE(json::read<Reading>(R"({"level":{"high":{}},"count":0})"));
  EXPECT_EQ(json::read<Reading>(R"({"level":"low","count":0.0})").error().describe(),
            "invalid type: floating point `0.0`, expected u32 at line 1 column 26");

  auto pick = json::read<json::Content>(R"({"kind":1})");
  ASSERT_TRUE(pick);
  auto p = json::read_content<Pick>(*pick);
  ASSERT_TRUE(p) << p.error().describe();
  EXPECT_EQ(p->index(), 1u);
  EXPECT_EQ(json::read<Pick>(R"({"kind":1})").error().describe(),
            "invalid type: integer `1`, expected variant identifier at line 1 column 9");
}

}  // namespace
