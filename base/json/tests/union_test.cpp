#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/json.hpp"

namespace json = quor_json;

namespace {

// A netlist-shaped cell kind: internally tagged by "op".
struct Buf {
  std::uint32_t a = 0;
  std::uint32_t y = 0;
  friend bool operator==(const Buf&, const Buf&) = default;
};
struct Mux {
  std::uint32_t s = 0;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  friend bool operator==(const Mux&, const Mux&) = default;
};
struct Tie {
  friend bool operator==(const Tie&, const Tie&) = default;
};
using CellKind = std::variant<Buf, Mux, Tie>;

// "zero", "one" or {"net": n}.
struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
struct One {
  friend bool operator==(const One&, const One&) = default;
};
using Bit = std::variant<Zero, One, std::uint32_t>;

// {"mode": ..., "value": ...}.
struct Auto {
  friend bool operator==(const Auto&, const Auto&) = default;
};
using Selection = std::variant<Auto, std::string, std::string>;

using Loose = std::variant<std::uint64_t, std::string, Buf>;
using Entry = std::variant<Buf, Tie>;

struct Netlist {
  std::vector<CellKind> cells;
  std::vector<Bit> bits;
  friend bool operator==(const Netlist&, const Netlist&) = default;
};

struct Device {
  Selection selection;
  friend bool operator==(const Device&, const Device&) = default;
};

// A kind whose fields are bits: an internally tagged union read in either form.
struct And2 {
  Bit a;
  Bit b;
  friend bool operator==(const And2&, const And2&) = default;
};
using Gate = std::variant<And2, Tie>;

}  // namespace

template <>
struct quor_json::Describe<Buf> {
  static constexpr auto json = record<Buf>("Buf", field<&Buf::a>("a"), field<&Buf::y>("y"));
};
template <>
struct quor_json::Describe<Mux> {
  static constexpr auto json = record<Mux>("Mux", field<&Mux::s>("s"), field<&Mux::a>("a"), field<&Mux::b>("b"));
};
template <>
struct quor_json::Describe<Tie> {
  static constexpr auto json = record<Tie>("Tie");
};
template <>
struct quor_json::Describe<CellKind> {
  static constexpr auto json =
      internal<CellKind>("LogicCellKind", "op", alt<Buf>("buf", "Buf"), alt<Mux>("mux", "Mux"), unit("tie"));
};
template <>
struct quor_json::Describe<Bit> {
  static constexpr auto json = external<Bit>("LogicBit", unit("zero"), unit("one"), newtype<std::uint32_t>("net"));
};
template <>
struct quor_json::Describe<Selection> {
  static constexpr auto json = adjacent<Selection>("DeviceSelectionV1", "mode", "value", unit("auto"),
                                                   newtype<std::string>("class"),
                                                   newtype<std::string>("exact_backend"));
};
template <>
struct quor_json::Describe<Loose> {
  static constexpr auto json =
      untagged<Loose>("Loose", newtype<std::uint64_t>(), newtype<std::string>(), newtype<Buf>());
};
template <>
struct quor_json::Describe<Entry> {
  static constexpr auto json = internal<Entry>("GdsEntry", "kind", alt<Buf>("buf", "Buf"), unit("tie")).object_only();
};
template <>
struct quor_json::Describe<And2> {
  static constexpr auto json = record<And2>("And2", field<&And2::a>("a"), field<&And2::b>("b"));
};
template <>
struct quor_json::Describe<Gate> {
  static constexpr auto json = internal<Gate>("Gate", "op", alt<And2>("and", "And"), unit("tie"));
};
template <>
struct quor_json::Describe<Netlist> {
  static constexpr auto json =
      record<Netlist>("Netlist", field<&Netlist::cells>("cells"), field<&Netlist::bits>("bits"));
};
template <>
struct quor_json::Describe<Device> {
  static constexpr auto json = record<Device>("Device", field<&Device::selection>("selection"));
};

namespace {

template <class T>
std::string error_of(std::string_view text) {
  auto r = json::read<T>(text);
  if (r) return "<ok>";
  return r.error().describe();
}

TEST(Unions, InternallyTaggedReadsTagAnywhereAndArrayForm) {
  auto n = json::read<Netlist>(
      R"({"cells":[{"a":1,"op":"buf","y":2},["mux",1,2,3],{"op":"tie","extra":[1]},["tie"]],"bits":["zero",{"net":7},{"one":null}]})");
  ASSERT_TRUE(n) << n.error().describe();
  EXPECT_EQ(n->cells, (std::vector<CellKind>{Buf{1, 2}, Mux{1, 2, 3}, Tie{}, Tie{}}));
  EXPECT_EQ(n->bits, (std::vector<Bit>{Zero{}, std::uint32_t{7}, One{}}));
  EXPECT_EQ(json::to_compact(*n),
            R"({"cells":[{"op":"buf","a":1,"y":2},{"op":"mux","s":1,"a":2,"b":3},{"op":"tie"},{"op":"tie"}],"bits":["zero",{"net":7},"one"]})");
}

TEST(Unions, TaggedMessages) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"cells":[{"a":1,"y":2}],"bits":[]})", "missing field `op` at line 1 column 23"},
      {R"({"cells":[{"op":"buf","op":"buf"}],"bits":[]})", "duplicate field `op` at line 1 column 26"},
      {R"({"cells":[{"op":"nand"}],"bits":[]})", "unknown variant `nand`, expected one of `buf`, `mux`, `tie` at line 1 column 22"},
      {R"({"cells":[{"op":3}],"bits":[]})", "invalid type: integer `3`, expected variant identifier at line 1 column 17"},
      {R"({"cells":[{"op":"mux","s":1,"a":2}],"bits":[]})", "missing field `b` at line 1 column 35"},
      {R"({"cells":[["mux",1,2]],"bits":[]})",
       "invalid length 2, expected struct variant LogicCellKind::Mux with 3 elements at line 1 column 22"},
      {R"({"cells":[["tie",1]],"bits":[]})", "invalid length 1, expected 0 elements in sequence at line 1 column 20"},
      {R"({"cells":[[]],"bits":[]})", "missing field `op` at line 1 column 12"},
      {R"({"cells":["buf"],"bits":[]})",
       "invalid type: string \"buf\", expected internally tagged enum LogicCellKind at line 1 column 15"},
      {R"({"cells":[],"bits":["net"]})", "invalid type: unit variant, expected newtype variant at line 1 column 26"},
      {R"({"cells":[],"bits":[{"net":1,"one":null}]})", "expected value at line 1 column 29"},
      {R"({"cells":[],"bits":[{"net":"1"}]})", "invalid type: string \"1\", expected u32 at line 1 column 30"},
      {R"({"cells":[],"bits":[5]})", "expected value at line 1 column 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<Netlist>(c.input), c.expected);
  }
}

// After the tag, the elements of the array form are held back like the
// members of the object form: captured first, then read as buffered content
// once the array has closed.
TEST(Unions, ArrayFormReadsFieldsLikeHeldBackMembers) {
  auto g = json::read<Gate>(R"(["and",{"zero":{}},{"one":null}])");
  ASSERT_TRUE(g) << g.error().describe();
  EXPECT_EQ(*g, (Gate{And2{Zero{}, One{}}}));
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"op":"and","a":{"zero":{}},"b":"one"})", "<ok>"},
      {R"(["and",{"zero":{}},"one"])", "<ok>"},
      {R"(["tie"])", "<ok>"},
      {R"(["and","zero","one","one"])", "invalid length 3, expected 2 elements in sequence at line 1 column 26"},
      {R"(["and","zero","one",])", "trailing comma at line 1 column 21"},
      {R"(["tie","zero"])", "invalid length 1, expected 0 elements in sequence at line 1 column 14"},
      {R"(["and","zero"])", "invalid length 1, expected struct variant Gate::And with 2 elements at line 1 column 14"},
      {R"(["and"])", "invalid length 0, expected struct variant Gate::And with 2 elements at line 1 column 7"},
      // A bad field is reported only once the array has closed ...
      {R"(["and",5,"one"] )", "invalid type: integer `5`, expected string or map at line 1 column 16"},
      // ... so a syntax error after it wins; the tag is judged at once.
      {R"(["and",5,"one")", "EOF while parsing a list at line 1 column 14"},
      {R"(["nand",5,)", "unknown variant `nand`, expected `and` or `tie` at line 1 column 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<Gate>(c.input), c.expected);
    // Trees read the held-back elements the same way, without positions.
    auto v = json::parse_value(c.input);
    if (!v) continue;
    auto rv = json::read_value<Gate>(*v);
    std::string plain = c.expected.substr(0, c.expected.find(" at line "));
    EXPECT_EQ(rv ? "<ok>" : rv.error().describe(), plain);
  }
}

TEST(Unions, AdjacentlyTaggedTakesEitherOrderAndSkipsOthers) {
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"selection":{"mode":"auto"}})", "<ok>"},
      {R"({"selection":{"mode":"auto","value":null}})", "<ok>"},
      {R"({"selection":{"value":"gpu","note":[1,{}],"mode":"class"}})", "<ok>"},
      {R"({"selection":{"mode":"class"}})", "missing field `value` at line 1 column 29"},
      {R"({"selection":{"value":1}})", "missing field `mode` at line 1 column 24"},
      {R"({"selection":{"mode":"auto","mode":"auto"}})", "duplicate field `mode` at line 1 column 34"},
      {R"({"selection":"auto"})", "invalid type: string \"auto\", expected adjacently tagged enum DeviceSelectionV1 at line 1 column 19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(error_of<Device>(c.input), c.expected);
  }
  auto d = json::read<Device>(R"({"selection":{"value":"gpu","mode":"class"}})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->selection.index(), 1u);
  EXPECT_EQ(json::to_compact(*d), R"({"selection":{"mode":"class","value":"gpu"}})");
  EXPECT_EQ(json::to_compact(Device{Auto{}}), R"({"selection":{"mode":"auto"}})");
}

TEST(Unions, UntaggedTriesAlternativesInOrder) {
  auto a = json::read<Loose>("7");
  auto b = json::read<Loose>("\"x\"");
  auto c = json::read<Loose>(R"({"y":2,"a":1})");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->index(), 0u);
  EXPECT_EQ(b->index(), 1u);
  EXPECT_EQ(std::get<2>(*c), (Buf{1, 2}));
  EXPECT_EQ(error_of<Loose>("[1]"), "data did not match any variant of untagged enum Loose");
  EXPECT_EQ(error_of<std::vector<Loose>>("[1, {\"a\":1} ]"),
            "data did not match any variant of untagged enum Loose at line 1 column 13");
}

TEST(Unions, ObjectOnlyRefusesTheArrayForm) {
  EXPECT_EQ(error_of<Entry>(R"(["buf",1,2])"), "invalid type: sequence, expected internally tagged enum GdsEntry at line 1 column 0");
  auto e = json::read<Entry>(R"({"y":2,"kind":"buf","a":1})");
  ASSERT_TRUE(e);
  EXPECT_EQ(std::get<0>(*e), (Buf{1, 2}));
}

TEST(Unions, TreeSourcesReadTheSameShapes) {
  std::string text = R"({"cells":[{"a":1,"op":"buf","y":2},["mux",1,2,3],{"op":"tie"}],"bits":["zero",{"net":7}]})";
  auto direct = json::read<Netlist>(text);
  auto value = json::parse_value(text);
  auto content = json::read<json::Content>(text);
  ASSERT_TRUE(direct && value && content);
  auto via_value = json::read_value<Netlist>(*value);
  auto via_content = json::read_content<Netlist>(*content);
  ASSERT_TRUE(via_value) << via_value.error().describe();
  ASSERT_TRUE(via_content) << via_content.error().describe();
  EXPECT_EQ(*via_value, *direct);
  EXPECT_EQ(*via_content, *direct);
  EXPECT_EQ(json::to_compact_value(json::to_value(*direct)),
            R"({"bits":["zero",{"net":7}],"cells":[{"a":1,"op":"buf","y":2},{"a":2,"b":3,"op":"mux","s":1},{"op":"tie"}]})");

  struct Case {
    std::string input;
    std::string value, content;
  } cases[] = {
      {R"({"cells":[["mux",1,2,3,4]],"bits":[]})", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"cells":[{"op":"buf","op":"tie"}],"bits":[]})", "<ok>", "duplicate field `op`"},
      {R"({"cells":[],"bits":[{"net":1,"one":null}]})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"({"cells":[],"bits":[3]})", "invalid type: integer `3`, expected string or map",
       "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto v = json::parse_value(c.input);
    auto k = json::read<json::Content>(c.input);
    ASSERT_TRUE(v && k);
    auto rv = json::read_value<Netlist>(*v);
    auto rc = json::read_content<Netlist>(*k);
    EXPECT_EQ(rv ? "<ok>" : rv.error().describe(), c.value);
    EXPECT_EQ(rc ? "<ok>" : rc.error().describe(), c.content);
  }
}

}  // namespace
