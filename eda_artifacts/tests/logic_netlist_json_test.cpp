#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace cell = quor_eda_artifacts::logic_cell;

const std::string kDigest(64, 'a');

// A netlist document around the given lists; the texts are fixed.
std::string doc(const std::string& ports, const std::string& nets, const std::string& cells) {
  return R"({"schema":"logic-netlist-2","top":"t","input_sha256":")" + kDigest + R"(","ports":[)" + ports +
         R"(],"nets":[)" + nets + R"(],"cells":[)" + cells + "]}";
}
std::string doc_with_kind(const std::string& kind) {
  return doc("", "", R"({"id":0,"name":"u","output":0,"kind":)" + kind + "}");
}
std::string doc_with_port_bit(const std::string& bit) {
  return doc(R"({"name":"p","direction":"input","bits_lsb0":[)" + bit + "]}", "", "");
}

// The message of the read error without its position, or "<ok>".
std::string read_message(const std::string& text) {
  auto r = LogicNetlist::read_json(text);
  return r ? "<ok>" : r.error().message;
}

// The canonical document used by the identity tests, written by hand.
constexpr std::string_view kSmallCompact =
    R"({"schema":"logic-netlist-1","top":"top","input_sha256":")"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    R"(","ports":[{"name":"clk","direction":"input","bits_lsb0":[{"net":0}]},)"
    R"({"name":"a","direction":"input","bits_lsb0":[{"net":1},{"net":2}]},)"
    R"({"name":"y","direction":"output","bits_lsb0":[{"net":4},"one","zero"]}],)"
    R"("nets":[{"id":0,"name":"clk"},{"id":1},{"id":2,"name":"a1"},{"id":3},{"id":4,"name":"q"}],)"
    R"("cells":[{"id":0,"name":"u0","output":3,"kind":{"op":"xor","a":{"net":1},"b":{"net":2}}},)"
    R"({"id":1,"name":"u1","output":4,"kind":{"op":"dff_posedge","clock":{"net":0},"d":{"net":3}}}]})";

// The same netlist reformatted: white space, other key orders, array forms,
// explicit null names and object-form enumerations.
constexpr std::string_view kSmallReformatted = R"(
{
  "cells": [
    [0, "u0", 3, {"b": {"net": 2}, "a": {"net": 1}, "op": "xor"}],
    {"kind": ["dff_posedge", {"net": 0}, {"net": 3}], "output": 4, "name": "u1", "id": 1}
  ],
  "nets": [[0, "clk"], {"name": null, "id": 1}, {"name": "a1", "id": 2}, [3], [4, "q"]],
  "ports": [
    ["clk", {"input": null}, [{"net": 0}]],
    {"bits_lsb0": [{"net": 1}, {"net": 2}], "direction": "input", "name": "a"},
    {"direction": "output", "name": "y", "bits_lsb0": [{"net": 4}, {"one": null}, "zero"]}
  ],
  "input_sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
  "top": "top", "schema": "logic-netlist-1"
}
)";

TEST(LogicNetlistJson, ReadsAndWritesTheCanonicalForm) {
  auto n = LogicNetlist::read_json(kSmallCompact);
  ASSERT_TRUE(n.has_value()) << n.error().describe();
  EXPECT_EQ(n->nets[1].name, std::nullopt);
  EXPECT_EQ(n->ports[2].bits_lsb0, (std::vector<LogicBit>{logic_net(4), logic_one(), logic_zero()}));
  EXPECT_EQ(n->cells[1].kind, LogicCellKind(cell::DffPosedge{logic_net(0), logic_net(3)}));
  EXPECT_TRUE(n->validate().has_value());
  EXPECT_EQ(n->write_json(), kSmallCompact);
}

TEST(LogicNetlistJson, IdentityIsTheDigestOfTheCompactBytes) {
  auto n = LogicNetlist::read_json(kSmallCompact);
  ASSERT_TRUE(n.has_value());
  // Pinned: any change of the writer changes every stored identity.
  EXPECT_EQ(n->content_sha256(), "7aea2dff669930b167ced7a38966927b00a17135a9480af1d5d0433fa5c47fbe");
  EXPECT_EQ(n->content_sha256(), quor_base::hash::sha256_hex(kSmallCompact));
}

TEST(LogicNetlistJson, IdentityIgnoresTheInputFormatting) {
  auto canonical = LogicNetlist::read_json(kSmallCompact);
  auto reformatted = LogicNetlist::read_json(kSmallReformatted);
  ASSERT_TRUE(canonical.has_value());
  ASSERT_TRUE(reformatted.has_value()) << reformatted.error().describe();
  EXPECT_EQ(*reformatted, *canonical);
  EXPECT_EQ(reformatted->write_json(), kSmallCompact);
  EXPECT_EQ(reformatted->content_sha256(), canonical->content_sha256());
}

TEST(LogicNetlistJson, IdentityDoesNotValidate) {
  // An unknown schema, a broken digest and a dangling net still read, write
  // and have an identity; only validation refuses them.
  LogicNetlist n;
  n.schema = "logic-netlist-9";
  n.top = " ";
  n.input_sha256 = "XYZ";
  n.cells.push_back({7, "", 99, cell::Buf{logic_net(12)}});
  const std::string bytes = n.write_json();
  EXPECT_EQ(bytes,
            R"({"schema":"logic-netlist-9","top":" ","input_sha256":"XYZ","ports":[],"nets":[],)"
            R"("cells":[{"id":7,"name":"","output":99,"kind":{"op":"buf","a":{"net":12}}}]})");
  EXPECT_EQ(n.content_sha256(), quor_base::hash::sha256_hex(bytes));
  auto back = LogicNetlist::read_json(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, n);
  ASSERT_FALSE(back->validate().has_value());
  EXPECT_EQ(back->validate().error().message(), "unsupported logic netlist schema `logic-netlist-9`");
}

TEST(LogicNetlistJson, IdentitySeesEveryDifference) {
  auto base = LogicNetlist::read_json(kSmallCompact);
  ASSERT_TRUE(base.has_value());
  std::vector<LogicNetlist> variants(4, base->clone());
  variants[0].nets[1].name = "n1";                               // a name added
  std::swap(variants[1].ports[0], variants[1].ports[1]);           // list order
  variants[2].ports[2].bits_lsb0[1] = logic_zero();               // a bit
  std::get<cell::DffPosedge>(variants[3].cells[1].kind).d = logic_net(2);
  for (const auto& v : variants) EXPECT_NE(v.content_sha256(), base->content_sha256());
}

TEST(LogicCellKindJson, EveryKindRoundTrips) {
  const LogicCellKind kinds[] = {
      cell::Buf{logic_net(1)},
      cell::Not{logic_one()},
      cell::And{logic_net(1), logic_zero()},
      cell::Or{logic_zero(), logic_net(4294967295u)},
      cell::Xor{logic_net(0), logic_net(0)},
      cell::Mux{logic_net(3), logic_zero(), logic_one()},
      cell::DffPosedge{logic_net(0), logic_net(5)},
      cell::DffPosedgeAsyncReset{logic_net(0), logic_net(5), logic_net(1), AsyncResetPolarity::ActiveLow, logic_zero()},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.index());
    const std::string bytes = quor_json::to_compact(k);
    auto back = quor_json::read<LogicCellKind>(bytes);
    ASSERT_TRUE(back.has_value()) << back.error().describe();
    EXPECT_EQ(*back, k);
    EXPECT_EQ(quor_json::to_compact(*back), bytes);
  }
  EXPECT_EQ(quor_json::to_compact(kinds[7]),
            R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":{"net":5},"reset":{"net":1},)"
            R"("reset_polarity":"active_low","reset_value":"zero"})");
}

// Kinds read inside a cell: either the canonical form they read as, or the
// exact message of the first error.
TEST(LogicCellKindJson, ReaderCases) {
  struct Case {
    std::string kind;
    std::string expect;  // canonical kind on success, else the message
  } cases[] = {
      {R"({"a":{"net":4},"op":"not"})", R"({"op":"not","a":{"net":4}})"},
      {R"({"op":"and","b":"one","a":"zero"})", R"({"op":"and","a":"zero","b":"one"})"},
      {R"(["mux",{"net":0},"zero","one"])", R"({"op":"mux","select":{"net":0},"when_false":"zero","when_true":"one"})"},
      {R"({"op":"buf","a":{"zero":{}}})", R"({"op":"buf","a":"zero"})"},
      {R"({"op":"buf","a":{"one":null}})", R"({"op":"buf","a":"one"})"},
      {R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":{"active_low":{}},"reset_value":{"net":3}})",
       R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":"active_low","reset_value":{"net":3}})"},
      {R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":{"active_high":null},"reset_value":"one"})",
       R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":"active_high","reset_value":"one"})"},
      {R"({"op":"not"})", "missing field `a`"},
      {R"({"op":"not","a":"one","b":"one"})", "unknown field `b`, expected `a`"},
      {R"({"op":"not","A":"one"})", "unknown field `A`, expected `a`"},
      {R"({"op":"or","a":"one","c":"one"})", "unknown field `c`, expected `a` or `b`"},
      {R"({"op":"mux","x":"one"})", "unknown field `x`, expected one of `select`, `when_false`, `when_true`"},
      {R"({"op":"dff_posedge","clock":"zero","x":1})", "unknown field `x`, expected `clock` or `d`"},
      {R"({"op":"dff_posedge_async_reset","q":1})",
       "unknown field `q`, expected one of `clock`, `d`, `reset`, `reset_polarity`, `reset_value`"},
      {R"({"op":"and","a":"one","a":"zero","b":"one"})", "duplicate field `a`"},
      {R"({"op":"mux","select":{"net":0},"when_true":"one"})", "missing field `when_false`"},
      {R"({"a":"one"})", "missing field `op`"},
      {R"({"op":"buf","op":"buf","a":"one"})", "duplicate field `op`"},
      {R"({"op":null,"a":"one"})", "invalid type: null, expected variant identifier"},
      {R"({"op":1,"a":"one"})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"op":"nand","a":"one","b":"one"})",
       "unknown variant `nand`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`, "
       "`dff_posedge_async_reset`"},
      {R"({"op":"Buf","a":"one"})",
       "unknown variant `Buf`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`, "
       "`dff_posedge_async_reset`"},
      {R"("buf")", "invalid type: string \"buf\", expected internally tagged enum LogicCellKind"},
      {"7", "invalid type: integer `7`, expected internally tagged enum LogicCellKind"},
      {"null", "invalid type: null, expected internally tagged enum LogicCellKind"},
      {R"(["mux",{"net":0}])", "invalid length 1, expected struct variant LogicCellKind::Mux with 3 elements"},
      {R"(["buf"])", "invalid length 0, expected struct variant LogicCellKind::Buf with 1 element"},
      {"[]", "missing field `op`"},
      {R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":"ACTIVE_LOW","reset_value":"one"})",
       "unknown variant `ACTIVE_LOW`, expected `active_high` or `active_low`"},
      {R"({"op":"dff_posedge_async_reset","clock":{"net":0},"d":"one","reset":{"net":1},)"
       R"("reset_polarity":{"active_low":1},"reset_value":"one"})",
       "invalid type: integer `1`, expected unit"},
      {R"({"op":"buf","a":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"op":"buf","a":{}})", "invalid value: map, expected map with a single key"},
      {R"({"op":"buf","a":{"zero":null,"one":null}})", "invalid value: map, expected map with a single key"},
      {R"({"op":"buf","a":"two"})", "unknown variant `two`, expected one of `zero`, `one`, `net`"},
      {R"({"op":"buf","a":"ZERO"})", "unknown variant `ZERO`, expected one of `zero`, `one`, `net`"},
      {R"({"op":"buf","a":"net"})", "invalid type: unit variant, expected newtype variant"},
      {R"({"op":"buf","a":{"zero":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"op":"buf","a":{"net":-1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"op":"buf","a":{"net":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"op":"buf","a":{"net":1.5}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"op":"buf","a":{"net":"1"}})", "invalid type: string \"1\", expected u32"},
      // The tag is checked as soon as it is read; the fields only later.
      {R"({"a":5,"op":"nope"})",
       "unknown variant `nope`, expected one of `buf`, `not`, `and`, `or`, `xor`, `mux`, `dff_posedge`, "
       "`dff_posedge_async_reset`"},
      {R"({"a":5,"x":1,"op":"buf"})", "invalid type: integer `5`, expected string or map"},
      {R"({"x":1,"op":"mux"})", "unknown field `x`, expected one of `select`, `when_false`, `when_true`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto r = LogicNetlist::read_json(doc_with_kind(c.kind));
    if (c.expect.starts_with("{")) {
      ASSERT_TRUE(r.has_value()) << r.error().describe();
      EXPECT_EQ(quor_json::to_compact(r->cells.at(0).kind), c.expect);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message, c.expect);
    }
  }
}

// The array form of a kind reads its fields the way the object form reads
// its held-back members: {"zero":{}} is a bit, and a surplus element is a
// length error of the buffered sequence.
TEST(LogicCellKindJson, ArrayFormReadsFieldsLikeHeldBackMembers) {
  struct Case {
    std::string kind;
    std::string expect;
  } cases[] = {
      {R"(["buf",{"zero":{}}])", "<ok>"},
      {R"(["and","zero","one","one"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["not","zero","one"])", "invalid length 2, expected 1 element in sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(read_message(doc_with_kind(c.kind)), c.expect);
  }
}

TEST(LogicNetlistJson, ReaderCases) {
  const std::string port = R"({"name":"p","direction":"output","bits_lsb0":["one"]})";
  const std::string cell0 = R"({"id":0,"name":"u","output":0,"kind":{"op":"buf","a":"one"}})";
  struct Case {
    const char* name;
    std::string text;
    std::string expect;  // "<ok>" or the message
  } cases[] = {
      {"unknown schema reads", R"({"schema":"x","top":"","input_sha256":"","ports":[],"nets":[],"cells":[]})", "<ok>"},
      {"array form of the netlist", R"(["s","t","d",[],[],[]])", "<ok>"},
      {"short netlist array", R"(["s","t"])", "invalid length 2, expected struct LogicNetlist with 6 elements"},
      {"long netlist array", R"(["s","t","d",[],[],[],1])", "trailing characters"},
      {"netlist as a string", R"("x")", "invalid type: string \"x\", expected struct LogicNetlist"},
      {"unknown netlist key", R"({"schema":"s","extra":1})",
       "unknown field `extra`, expected one of `schema`, `top`, `input_sha256`, `ports`, `nets`, `cells`"},
      {"repeated netlist key", R"({"schema":"s","ports":[],"ports":[]})", "duplicate field `ports`"},
      {"first missing netlist key", R"({"schema":"s","nets":[]})", "missing field `top`"},
      {"top not a string", R"({"schema":"s","top":1})", "invalid type: integer `1`, expected a string"},
      {"ports not an array", R"({"schema":"s","top":"t","input_sha256":"","ports":{}})",
       "invalid type: map, expected a sequence"},
      {"fourth port key", doc(R"({"name":"p","direction":"input","bits_lsb0":[],"width":1})", "", ""),
       "unknown field `width`, expected one of `name`, `direction`, `bits_lsb0`"},
      {"port as a number", doc("5", "", ""), "invalid type: integer `5`, expected struct LogicPort"},
      {"short port array", doc(R"(["p","output"])", "", ""),
       "invalid length 2, expected struct LogicPort with 3 elements"},
      {"port direction inout", doc(R"({"name":"p","direction":"inout","bits_lsb0":[]})", "", ""),
       "unknown variant `inout`, expected `input` or `output`"},
      {"direction as an object", doc(R"({"name":"p","direction":{"output":null},"bits_lsb0":[]})", "", ""), "<ok>"},
      {"direction object with a value", doc(R"({"name":"p","direction":{"input":1},"bits_lsb0":[]})", "", ""),
       "invalid type: integer `1`, expected unit"},
      {"direction object with an empty map", doc(R"({"name":"p","direction":{"input":{}},"bits_lsb0":[]})", "", ""),
       "invalid type: map, expected unit"},
      {"direction as an empty object", doc(R"({"name":"p","direction":{},"bits_lsb0":[]})", "", ""),
       "expected value"},
      {"direction object with two keys",
       doc(R"({"name":"p","direction":{"input":null,"output":null},"bits_lsb0":[]})", "", ""), "expected value"},
      {"direction as a number", doc(R"({"name":"p","direction":0,"bits_lsb0":[]})", "", ""), "expected value"},
      {"bits not an array", doc(R"({"name":"p","direction":"input","bits_lsb0":"one"})", "", ""),
       "invalid type: string \"one\", expected a sequence"},
      {"bit zero as an object", doc_with_port_bit(R"({"zero":null})"), "<ok>"},
      {"bit with an empty map outside a kind", doc_with_port_bit(R"({"zero":{}})"),
       "invalid type: map, expected unit"},
      {"bare net", doc_with_port_bit(R"("net")"), "invalid type: unit variant, expected newtype variant"},
      {"unknown bit", doc_with_port_bit(R"("x")"), "unknown variant `x`, expected one of `zero`, `one`, `net`"},
      {"unknown bit key", doc_with_port_bit(R"({"wire":1})"),
       "unknown variant `wire`, expected one of `zero`, `one`, `net`"},
      {"bit as a number", doc_with_port_bit("7"), "expected value"},
      {"bit as an empty object", doc_with_port_bit("{}"), "expected value"},
      {"net bit of 2^32", doc_with_port_bit(R"({"net":4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {"net without a name", doc(port, R"({"id":3})", ""), "<ok>"},
      {"net with a null name", doc(port, R"({"id":3,"name":null})", ""), "<ok>"},
      {"net arrays", doc(port, R"([5],[5,null],[5,"n"])", ""), "<ok>"},
      {"empty net array", doc(port, "[]", ""), "invalid length 0, expected struct LogicNet with 2 elements"},
      {"long net array", doc(port, R"([5,"n",1])", ""), "trailing characters"},
      {"unknown net key", doc(port, R"({"id":3,"alias":"x"})", ""), "unknown field `alias`, expected `id` or `name`"},
      {"net as null", doc(port, "null", ""), "invalid type: null, expected struct LogicNet"},
      {"net id of 2^32", doc(port, R"({"id":4294967296})", ""), "invalid value: integer `4294967296`, expected u32"},
      {"net id of -1", doc(port, R"({"id":-1})", ""), "invalid value: integer `-1`, expected u32"},
      {"net id as a float", doc(port, R"({"id":1.0})", ""), "invalid type: floating point `1.0`, expected u32"},
      {"net id as a string", doc(port, R"({"id":"3"})", ""), "invalid type: string \"3\", expected u32"},
      {"largest net id", doc(port, R"({"id":4294967295})", ""), "<ok>"},
      {"cell without output", doc(port, "", R"({"id":0,"name":"u","kind":{"op":"buf","a":"one"}})"),
       "missing field `output`"},
      {"unknown cell key", doc(port, "", R"({"id":0,"name":"u","output":0,"kind":{"op":"buf","a":"one"},"x":1})"),
       "unknown field `x`, expected one of `id`, `name`, `output`, `kind`"},
      {"cell as a boolean", doc(port, "", "true"), "invalid type: boolean `true`, expected struct LogicCell"},
      {"short cell array", doc(port, "", R"([0,"u",1])"),
       "invalid length 3, expected struct LogicCell with 4 elements"},
      {"cell array", doc(port, "", R"([0,"u",1,["buf","one"]])"), "<ok>"},
      {"cell name null", doc(port, "", R"({"id":0,"name":null,"output":0,"kind":{"op":"buf","a":"one"}})"),
       "invalid type: null, expected a string"},
      {"a second document", doc(port, "", cell0) + " {}", "trailing characters"},
      {"a stray character", doc(port, "", cell0) + "x", "trailing characters"},
      {"a final line feed", doc(port, "", cell0) + "\n", "<ok>"},
      {"nesting inside a held-back member", doc_with_kind(R"({"op":"buf","a":)" + std::string(100000, '[')),
       "recursion limit exceeded"},
      {"nesting where a text is due", std::string(100000, '['), "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_message(c.text), c.expect);
  }
}

TEST(LogicNetlistJson, ErrorsCarryTheirPosition) {
  struct Case {
    std::string text;
    std::string describe;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid length 0, expected struct LogicNetlist with 6 elements at line 1 column 2"},
      {"\"x\"", "invalid type: string \"x\", expected struct LogicNetlist at line 1 column 3"},
      {"{\n\"schema\":\"s\",\n\"schema\":\"s\"}", "duplicate field `schema` at line 3 column 8"},
      {R"({"schema":"s","top":"t","input_sha256":"d","ports":[],"nets":[],"cells":[]} x)",
       "trailing characters at line 1 column 77"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = LogicNetlist::read_json(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().describe(), c.describe);
  }
  // A field error inside a kind is found only once the kind object closed.
  const std::string text = doc_with_kind(R"({"op":"buf","a":5})");
  auto r = LogicNetlist::read_json(text);
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(r.error().position.has_value());
  EXPECT_GE(r.error().position->column, text.find("5})") + 2);
}

}  // namespace
