#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"

namespace {

using namespace quor_eda_artifacts;
namespace cell = quor_eda_artifacts::logic_cell;

LogicBit net(LogicNetId id) { return logic_net(id); }

// A small valid design: an AND of a two-bit input, registered by an
// active-low async-reset flip-flop, then a mux onto a two-bit output whose
// upper bit is a constant. Ports and nets share names on purpose.
LogicNetlist valid_netlist() {
  LogicNetlist n;
  n.schema = "logic-netlist-2";
  n.top = "demo top";
  n.input_sha256 = std::string(64, 'a');
  n.ports = {
      {"clk", LogicPortDirection::Input, {net(0)}},
      {"rst", LogicPortDirection::Input, {net(1)}},
      {"a", LogicPortDirection::Input, {net(2), net(3)}},
      {"y", LogicPortDirection::Output, {net(6), logic_one()}},
  };
  n.nets = {{0, "clk"}, {1, "rst"}, {2, "a0"}, {3, "a1"}, {4, "x"}, {5, "q"}, {6, std::nullopt}};
  n.cells = {
      {0, "u_and", 4, cell::And{net(2), net(3)}},
      {1, "u_ff", 5, cell::DffPosedgeAsyncReset{net(0), net(4), net(1), AsyncResetPolarity::ActiveLow, logic_zero()}},
      {2, "u_mux", 6, cell::Mux{net(5), net(2), logic_one()}},
  };
  return n;
}

cell::DffPosedgeAsyncReset& async_ff(LogicNetlist& n) { return std::get<cell::DffPosedgeAsyncReset>(n.cells[1].kind); }

TEST(LogicNetlistValidate, AcceptsTheReferenceDesign) {
  auto n = valid_netlist();
  auto r = n.validate();
  EXPECT_TRUE(r.has_value()) << r.error().message();
}

TEST(LogicNetlistValidate, AcceptsEdgeShapes) {
  struct Case {
    const char* name;
    std::function<void(LogicNetlist&)> edit;
  } cases[] = {
      {"two unnamed nets", [](LogicNetlist& n) { n.nets[4].name.reset(); }},
      {"output port of constants only",
       [](LogicNetlist& n) { n.ports.push_back({"k", LogicPortDirection::Output, {logic_zero(), logic_one()}}); }},
      {"white space inside names",
       [](LogicNetlist& n) {
         n.top = "a\xC2\xA0" "b";
         n.cells[0].name = "u and";
       }},
      {"port, net and cell share one name", [](LogicNetlist& n) { n.cells[0].name = "clk"; }},
      {"flip-flop reads its own output",
       [](LogicNetlist& n) {
         n.schema = "logic-netlist-1";
         n.cells[1].kind = cell::DffPosedge{net(0), net(5)};
       }},
      {"flip-flop reads a later cell",
       [](LogicNetlist& n) { async_ff(n).d = net(6); }},
      {"combinational cell reads an earlier flip-flop", [](LogicNetlist&) {}},
      {"async reset polarity is not examined",
       [](LogicNetlist& n) { async_ff(n).reset_polarity = AsyncResetPolarity::ActiveHigh; }},
      {"reset value one", [](LogicNetlist& n) { async_ff(n).reset_value = logic_one(); }},
      {"constant cell inputs", [](LogicNetlist& n) { n.cells[0].kind = cell::Xor{logic_zero(), logic_one()}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = valid_netlist();
    c.edit(n);
    auto r = n.validate();
    EXPECT_TRUE(r.has_value()) << r.error().message();
  }
}

// Each row breaks the reference design and expects the first failure in the
// fixed order, by its exact text. Rows with two faults pin the order.
TEST(LogicNetlistValidate, ReportsTheFirstFailureInOrder) {
  struct Case {
    const char* name;
    std::function<void(LogicNetlist&)> edit;
    LogicNetlistErrorKind kind;
    std::string message;
  } cases[] = {
      {"unknown schema", [](LogicNetlist& n) { n.schema = "logic-netlist-3"; }, LogicNetlistErrorKind::UnsupportedSchema,
       "unsupported logic netlist schema `logic-netlist-3`"},
      {"schema with a trailing space",
       [](LogicNetlist& n) {
         n.schema = "logic-netlist-2 ";
         n.top = "";
       },
       LogicNetlistErrorKind::UnsupportedSchema, "unsupported logic netlist schema `logic-netlist-2 `"},
      {"empty top", [](LogicNetlist& n) { n.top = ""; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top with trailing space", [](LogicNetlist& n) { n.top = "top "; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top with a tab inside", [](LogicNetlist& n) { n.top = "t\top"; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top led by a no-break space", [](LogicNetlist& n) { n.top = "\xC2\xA0top"; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top ending in an ideographic space", [](LogicNetlist& n) { n.top = "top\xE3\x80\x80"; },
       LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top with a C1 control inside", [](LogicNetlist& n) { n.top = "t\xC2\x9Fp"; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top with DEL inside", [](LogicNetlist& n) { n.top = "t\x7Fp"; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"top that is not UTF-8", [](LogicNetlist& n) { n.top = "t\xFFp"; }, LogicNetlistErrorKind::InvalidTop,
       "logic netlist top must be non-empty, trimmed, and contain no control characters"},
      {"upper-case input digest", [](LogicNetlist& n) { n.input_sha256 = std::string(64, 'A'); },
       LogicNetlistErrorKind::InvalidInputSha256, "input_sha256 must be 64 lowercase hex characters"},
      {"short input digest", [](LogicNetlist& n) { n.input_sha256 = std::string(63, 'a'); },
       LogicNetlistErrorKind::InvalidInputSha256, "input_sha256 must be 64 lowercase hex characters"},
      {"net ids 0, 2",
       [](LogicNetlist& n) {
         n.nets.resize(2);
         n.nets[1].id = 2;
       },
       LogicNetlistErrorKind::NetIdNotDense, "logic net id 2 is not dense and ordered"},
      {"repeated net name", [](LogicNetlist& n) { n.nets[3].name = "a0"; }, LogicNetlistErrorKind::InvalidNetName,
       "duplicate or non-canonical logic net name `a0`"},
      {"net name with leading space", [](LogicNetlist& n) { n.nets[6].name = " n"; },
       LogicNetlistErrorKind::InvalidNetName, "duplicate or non-canonical logic net name ` n`"},
      {"net order before name", [](LogicNetlist& n) {
         n.nets[1].name = "clk";
         n.nets[2].id = 9;
       },
       LogicNetlistErrorKind::InvalidNetName, "duplicate or non-canonical logic net name `clk`"},
      {"repeated port name", [](LogicNetlist& n) { n.ports[1].name = "clk"; }, LogicNetlistErrorKind::InvalidPortName,
       "duplicate or non-canonical logic port name `clk`"},
      {"empty port", [](LogicNetlist& n) { n.ports[2].bits_lsb0.clear(); }, LogicNetlistErrorKind::EmptyPort,
       "logic port `a` has no bits"},
      {"constant input bit", [](LogicNetlist& n) { n.ports[2].bits_lsb0[1] = logic_zero(); },
       LogicNetlistErrorKind::ConstantInputBit, "input port `a` contains a constant bit"},
      {"input port names a missing net", [](LogicNetlist& n) { n.ports[2].bits_lsb0[1] = net(99); },
       LogicNetlistErrorKind::MissingNet, "logic net 99 does not exist"},
      {"output port names a missing net", [](LogicNetlist& n) { n.ports[3].bits_lsb0[0] = net(7); },
       LogicNetlistErrorKind::MissingNet, "logic net 7 does not exist"},
      {"input port lists a net twice", [](LogicNetlist& n) { n.ports[2].bits_lsb0[1] = net(2); },
       LogicNetlistErrorKind::MultipleDrivers, "logic net 2 has multiple drivers: input port a and input port a"},
      {"two input ports drive one net", [](LogicNetlist& n) { n.ports[1].bits_lsb0[0] = net(0); },
       LogicNetlistErrorKind::MultipleDrivers, "logic net 0 has multiple drivers: input port clk and input port rst"},
      {"only input ports", [](LogicNetlist& n) { n.ports.pop_back(); }, LogicNetlistErrorKind::MissingOutputPort,
       "logic netlist must contain an output port"},
      {"no ports at all, cell faults later",
       [](LogicNetlist& n) {
         n.ports.clear();
         n.cells[0].id = 5;
       },
       LogicNetlistErrorKind::MissingOutputPort, "logic netlist must contain an output port"},
      {"cell ids not dense", [](LogicNetlist& n) { n.cells[1].id = 0; }, LogicNetlistErrorKind::CellIdNotDense,
       "logic cell id 0 is not dense and ordered"},
      {"repeated cell name", [](LogicNetlist& n) { n.cells[2].name = "u_and"; }, LogicNetlistErrorKind::InvalidCellName,
       "duplicate or non-canonical logic cell name `u_and`"},
      {"empty cell name", [](LogicNetlist& n) { n.cells[0].name = ""; }, LogicNetlistErrorKind::InvalidCellName,
       "duplicate or non-canonical logic cell name ``"},
      {"flip-flop in the combinational schema", [](LogicNetlist& n) { n.schema = "logic-netlist-0"; },
       LogicNetlistErrorKind::SequentialCellInV0, "logic-netlist-0 cannot contain sequential cell 1"},
      {"plain flip-flop in the combinational schema",
       [](LogicNetlist& n) {
         n.schema = "logic-netlist-0";
         n.cells[1].kind = cell::DffPosedge{net(0), net(4)};
       },
       LogicNetlistErrorKind::SequentialCellInV0, "logic-netlist-0 cannot contain sequential cell 1"},
      {"async flip-flop in schema 1", [](LogicNetlist& n) { n.schema = "logic-netlist-1"; },
       LogicNetlistErrorKind::AsyncResetCellInV1, "logic-netlist-1 cannot contain async-reset DFF cell 1"},
      {"schema check comes before the output check",
       [](LogicNetlist& n) {
         n.schema = "logic-netlist-1";
         n.cells[1].output = 40;
       },
       LogicNetlistErrorKind::AsyncResetCellInV1, "logic-netlist-1 cannot contain async-reset DFF cell 1"},
      {"cell output is a missing net", [](LogicNetlist& n) { n.cells[2].output = 7; }, LogicNetlistErrorKind::MissingNet,
       "logic net 7 does not exist"},
      {"cell drives an input port's net", [](LogicNetlist& n) { n.cells[0].output = 2; },
       LogicNetlistErrorKind::MultipleDrivers, "logic net 2 has multiple drivers: input port a and cell u_and"},
      {"two cells drive one net", [](LogicNetlist& n) { n.cells[2].output = 4; }, LogicNetlistErrorKind::MultipleDrivers,
       "logic net 4 has multiple drivers: cell u_and and cell u_mux"},
      {"cell reads a missing net", [](LogicNetlist& n) { n.cells[2].kind = cell::Buf{net(12)}; },
       LogicNetlistErrorKind::MissingNet, "logic net 12 does not exist"},
      {"cell reads an undriven net",
       [](LogicNetlist& n) {
         n.nets.push_back({7, std::nullopt});
         n.cells[2].kind = cell::Not{net(7)};
       },
       LogicNetlistErrorKind::UndrivenNet, "logic net 7 has no driver"},
      {"combinational cell reads its own output", [](LogicNetlist& n) { n.cells[0].kind = cell::Or{net(2), net(4)}; },
       LogicNetlistErrorKind::NonPriorNetReference, "logic cell 0 references non-prior net 4"},
      {"combinational cell reads a later cell", [](LogicNetlist& n) { n.cells[0].kind = cell::Buf{net(6)}; },
       LogicNetlistErrorKind::NonPriorNetReference, "logic cell 0 references non-prior net 6"},
      {"input bits are checked in slot order",
       [](LogicNetlist& n) {
         n.nets.push_back({7, std::nullopt});
         n.cells[2].kind = cell::Mux{net(6), net(7), net(30)};
       },
       LogicNetlistErrorKind::NonPriorNetReference, "logic cell 2 references non-prior net 6"},
      {"missing net before the undriven one",
       [](LogicNetlist& n) {
         n.nets.push_back({7, std::nullopt});
         n.cells[2].kind = cell::Mux{logic_zero(), net(30), net(7)};
       },
       LogicNetlistErrorKind::MissingNet, "logic net 30 does not exist"},
      {"DFF clock from a two-bit port",
       [](LogicNetlist& n) {
         n.cells[1].kind = cell::DffPosedge{net(3), net(4)};
       },
       LogicNetlistErrorKind::DffClockNotPrimaryInput, "DFF cell 1 clock Net(3) is not a scalar primary input"},
      {"DFF constant clock", [](LogicNetlist& n) { n.cells[1].kind = cell::DffPosedge{logic_zero(), net(4)}; },
       LogicNetlistErrorKind::DffClockNotPrimaryInput, "DFF cell 1 clock Zero is not a scalar primary input"},
      {"DFF clock from a cell", [](LogicNetlist& n) { n.cells[1].kind = cell::DffPosedge{net(4), net(4)}; },
       LogicNetlistErrorKind::DffClockNotPrimaryInput, "DFF cell 1 clock Net(4) is not a scalar primary input"},
      {"async DFF clock from a cell", [](LogicNetlist& n) { async_ff(n).clock = net(4); },
       LogicNetlistErrorKind::AsyncDffClockNotPrimaryInput,
       "async-reset DFF cell 1 clock Net(4) is not a scalar primary input"},
      {"async DFF constant reset", [](LogicNetlist& n) { async_ff(n).reset = logic_one(); },
       LogicNetlistErrorKind::AsyncDffResetNotPrimaryInput,
       "async-reset DFF cell 1 reset One is not a scalar primary input"},
      {"async DFF reset from a two-bit port", [](LogicNetlist& n) { async_ff(n).reset = net(2); },
       LogicNetlistErrorKind::AsyncDffResetNotPrimaryInput,
       "async-reset DFF cell 1 reset Net(2) is not a scalar primary input"},
      {"async DFF clock and reset on one port", [](LogicNetlist& n) { async_ff(n).reset = net(0); },
       LogicNetlistErrorKind::AsyncDffClockResetSameNet,
       "async-reset DFF cell 1 clock and reset both reference net 0"},
      {"async DFF reset value from a net", [](LogicNetlist& n) { async_ff(n).reset_value = net(2); },
       LogicNetlistErrorKind::AsyncDffResetValueNotConstant,
       "async-reset DFF cell 1 reset value Net(2) is not zero or one"},
      {"reset value is not a read net",
       [](LogicNetlist& n) { async_ff(n).reset_value = net(77); },
       LogicNetlistErrorKind::AsyncDffResetValueNotConstant,
       "async-reset DFF cell 1 reset value Net(77) is not zero or one"},
      {"unread, undriven net", [](LogicNetlist& n) { n.nets.push_back({7, "spare"}); }, LogicNetlistErrorKind::UndrivenNet,
       "logic net 7 has no driver"},
      {"undriven nets come after every cell check",
       [](LogicNetlist& n) {
         n.nets.push_back({7, std::nullopt});
         async_ff(n).reset_value = net(2);
       },
       LogicNetlistErrorKind::AsyncDffResetValueNotConstant,
       "async-reset DFF cell 1 reset value Net(2) is not zero or one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = valid_netlist();
    c.edit(n);
    const auto before = n.clone();
    auto r = n.validate();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(n, before);
  }
}

// A chain of buffers long enough that name checks probe past collisions and
// look ahead across the whole list.
LogicNetlist buffer_chain(std::uint32_t cells) {
  LogicNetlist n;
  n.schema = "logic-netlist-0";
  n.top = "chain";
  n.input_sha256 = std::string(64, '0');
  n.ports = {{"i", LogicPortDirection::Input, {net(0)}}, {"o", LogicPortDirection::Output, {net(cells)}}};
  for (std::uint32_t k = 0; k <= cells; ++k) n.nets.push_back({k, "n" + std::to_string(k)});
  for (std::uint32_t k = 0; k < cells; ++k) n.cells.push_back({k, "u" + std::to_string(k), k + 1, cell::Buf{net(k)}});
  return n;
}

TEST(LogicNetlistValidate, FindsTheFirstRepeatedNameInALongList) {
  auto n = buffer_chain(3000);
  ASSERT_TRUE(n.validate().has_value());
  n.cells[2900].name = "u5";
  n.cells[2500].name = "u17";
  auto r = n.validate();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "duplicate or non-canonical logic cell name `u17`");
  n.nets[2999].name = "n2998";
  r = n.validate();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "duplicate or non-canonical logic net name `n2998`");
}

TEST(LogicNetlistValidate, BracesInsideNamesStayLiteral) {
  auto n = valid_netlist();
  n.ports[2].name = "{id}{bit}";
  n.ports[2].bits_lsb0[1] = logic_one();
  auto r = n.validate();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "input port `{id}{bit}` contains a constant bit");
}

TEST(LogicCellKind, InputBitsFollowTheFixedSlotOrder) {
  using Slots = std::array<std::optional<LogicBit>, 3>;
  struct Case {
    const char* name;
    LogicCellKind kind;
    Slots slots;
    bool sequential;
  } cases[] = {
      {"buf", cell::Buf{net(1)}, {net(1), std::nullopt, std::nullopt}, false},
      {"not", cell::Not{logic_one()}, {logic_one(), std::nullopt, std::nullopt}, false},
      {"and", cell::And{net(1), net(2)}, {net(1), net(2), std::nullopt}, false},
      {"or", cell::Or{net(2), net(1)}, {net(2), net(1), std::nullopt}, false},
      {"xor", cell::Xor{logic_zero(), net(1)}, {logic_zero(), net(1), std::nullopt}, false},
      {"mux", cell::Mux{net(3), net(4), net(5)}, {net(3), net(4), net(5)}, false},
      {"dff", cell::DffPosedge{net(0), net(9)}, {net(0), net(9), std::nullopt}, true},
      {"async dff",
       cell::DffPosedgeAsyncReset{net(0), net(9), net(1), AsyncResetPolarity::ActiveHigh, net(8)},
       {net(0), net(9), net(1)},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(input_bits(c.kind), c.slots);
    EXPECT_EQ(is_sequential(c.kind), c.sequential);
  }
}

TEST(LogicNetlist, CanonicalNames) {
  struct Case {
    std::string text;
    bool canonical;
  } cases[] = {
      {"a", true},
      {"a b", true},
      {"\xC3\xA9t\xC3\xA9", true},            // é: non-ASCII letters are fine
      {"a\xC2\xA0" "b", true},                  // no-break space inside
      {"", false},
      {" a", false},
      {"a\n", false},
      {"\xE2\x80\x83" "a", false},              // em space
      {"a\xE2\x80\xA8", false},                 // line separator
      {"a\x01" "b", false},
      {"a\xC2\x80" "b", false},                 // U+0080
      {"a\xC2\xA1" "b", true},                  // U+00A1 is printable
      {"a\xC0\x80", false},                     // overlong, not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_canonical_name(c.text), c.canonical);
  }
}

}  // namespace
