// The checker program reporting the assertion rules of a module and the UVM
// rules of a testbench class, in text and in JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"

namespace {

quor_testing::ProgramRun riru(const std::vector<std::string>& args) {
  quor_testing::RunOptions o;
  o.cwd = QUOR_TEST_DATA_DIR + "/riru";
  return quor_testing::run_program("quor-riru", args, {}, o);
}

TEST(RiruAssertionAndUvmLint, TextNamesEachFindingWithItsNoteOrExpansion) {
  const auto r = riru({"check", "lint_assertions.sv", "lint_uvm.sv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "lint_assertions.sv:2:12: warning[SV6505] property 'never_used' is declared but never asserted, assumed "
            "or covered; it checks nothing\n"
            "    note: §16.12: a property declaration describes a behaviour; it does not check for one. Nothing "
            "happens until an 'assert property', 'assume property' or 'cover property' directive names it — so an "
            "unbound property is not a check that is passing, it is a check that never ran\n"
            "    see: IEEE 1800-2017 clause 16.12\n"
            "lint_assertions.sv:3:3: warning[SV6501] this concurrent assert has no clock: no clocking event, no "
            "enclosing clocked block, and no 'default clocking' in 'checks'\n"
            "    note: §16.16: a concurrent assertion's leading clock may be explicit, inherited from a named "
            "property, taken from the enclosing procedural block, or supplied by a 'default clocking'. With none of "
            "them the clock cannot be resolved and the assertion is not merely unclocked — it is illegal, and tools "
            "do not agree on what to do with it\n"
            "    see: IEEE 1800-2017 clause 16.16\n"
            "lint_assertions.sv:3:3: warning[SV6502] this concurrent assert is not disabled during reset: no "
            "'disable iff' and no 'default disable iff' in 'checks'\n"
            "    note: §16.12.2: 'disable iff (!rst_n)' aborts the attempts that are in flight when reset asserts — "
            "they are recorded as disabled, not as failures. Without it, an attempt launched before reset samples "
            "undriven values and reports a failure the design never had. 'default disable iff (!rst_n);' declares "
            "it once for the whole module and is accepted here\n"
            "    see: IEEE 1800-2017 clause 16.12.2\n"
            "lint_assertions.sv:4:15: warning[SV6503] immediate 'assert' inside an always_comb block fires on "
            "combinational glitches; use the deferred form ('assert #0')\n"
            "    note: §16.4: the deferred form is evaluated in the same place but reported in the Observed region, "
            "after the block has settled — a report a later evaluation in the same time step contradicts is "
            "flushed rather than printed. For anything temporal, use 'assert property' with a clock\n"
            "    see: IEEE 1800-2017 clause 16.3\n"
            "lint_assertions.sv:4:23: warning[SV6504] '$past' compares values ACROSS clock ticks, but this "
            "immediate assertion is nontemporal and has no clock\n"
            "    note: §16.3: an immediate assertion is nontemporal — it is an 'if' with a message. §16.9.3's "
            "sampled-value functions are defined against a clock and report on its PREVIOUS tick, and there is no "
            "clock here to have had one. Either write it as 'assert property (@(posedge clk) …)', or put the "
            "assertion inside the clocked block whose edge you meant\n"
            "    see: IEEE 1800-2017 clause 16.3\n"
            "lint_uvm.sv:11:3: warning[SV7001] class 'env' uses 'uvm_object_utils', which registers a object; use "
            "'uvm_component_utils' for this inheritance chain\n"
            "    note: in expansion of macro `uvm_object_utils at lint_uvm.sv:11:3\n"
            "    see: IEEE 1800-2017 clause 13.1\n"
            "lint_uvm.sv:13:5: warning[SV7002] uvm_component descendant 'env' has an explicit constructor that does "
            "not call super.new(name, parent)\n"
            "    see: IEEE 1800-2017 clause 13.1.2.1\n");
}

TEST(RiruAssertionAndUvmLint, JsonCarriesTheRuleNotesAndExpansion) {
  const auto r = riru({"check", "lint_assertions.sv", "lint_uvm.sv", "--format", "json"});
  EXPECT_EQ(r.status, 0);
  const std::string comb =
      "      \"code\": \"SV6503\",\n"
      "      \"rule\": \"immediate-assertion-in-combinational-block\",\n"
      "      \"severity\": \"warning\",\n"
      "      \"confidence\": \"certain\",\n"
      "      \"message\": \"immediate 'assert' inside an always_comb block fires on combinational glitches; use the "
      "deferred form ('assert #0')\",\n"
      "      \"primary\": {\n"
      "        \"file\": 0,\n"
      "        \"path\": \"lint_assertions.sv\",\n"
      "        \"byte_start\": 181,\n"
      "        \"byte_end\": 187,\n"
      "        \"line\": 4,\n"
      "        \"col\": 15,\n"
      "        \"end_line\": 4,\n"
      "        \"end_col\": 21\n"
      "      },\n"
      "      \"notes\": [\n";
  EXPECT_NE(r.out.find(comb), std::string::npos) << r.out;
  const std::string factory =
      "      \"code\": \"SV7001\",\n"
      "      \"rule\": \"uvm-factory-utils-kind-mismatch\",\n";
  EXPECT_NE(r.out.find(factory), std::string::npos);
  EXPECT_NE(r.out.find("          \"macro_name\": \"uvm_object_utils\",\n"), std::string::npos);
  EXPECT_NE(r.out.find("    \"errors\": 0,\n    \"warnings\": 7,\n"), std::string::npos);
}

}  // namespace
