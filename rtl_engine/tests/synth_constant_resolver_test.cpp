#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/constant_resolver.hpp"
#include "rtl_engine/synth/design.hpp"
#include "rtl_engine/synth/include_plan.hpp"
#include "synth_test_util.hpp"

namespace quor_rtl_engine::synth {
namespace {

using testing::bits_text;
using testing::parse_text;

// Resolves the constants of the first module of `text` through the design.
std::string design_constants(const std::string& text) {
  auto p = parse_text(text);
  if (!p.error.empty()) return p.error;
  auto d = Design::new_with_output_requirement(p.modules[0], false);
  if (!d) return d.error().text();
  std::string out;
  for (const auto& [name, c] : d->constants) {
    out += (out.empty() ? "" : " ") + name + "=" + bits_text(c.bits) + "/" + std::to_string(c.resolution_depth);
  }
  return out;
}

TEST(SynthConstantResolver, ParametersInOrderLocalparamsByDependency) {
  EXPECT_EQ(design_constants("module m #(parameter bit [3:0] A = 4'd1, parameter bit [3:0] B = A + 4'd2) (); "
                             "localparam bit [3:0] X = Y + 4'd1; localparam bit [3:0] Y = B; endmodule"),
            "A=0001/1 B=0011/2 X=0100/4 Y=0011/3");
  const std::string sem = "synthesis semantic error in `m`: ";
  struct Case {
    const char* text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"module m #(parameter bit A = B, parameter bit B = 1'b1) (); endmodule",
       sem + "parameter `A` initializer forward-references parameter `B`; header parameters may reference only "
             "preceding parameters"},
      {"module m #(parameter bit A = A) (); endmodule", sem + "parameter `A` initializer self-references parameter `A`"},
      {"module m #(parameter bit A = L) (); localparam bit L = 1'b0; endmodule",
       sem + "parameter `A` initializer references body localparam `L`; header parameters may reference only "
             "preceding parameters"},
      {"module m #(parameter bit A = s) (input s); endmodule",
       sem + "parameter `A` initializer references signal or port `s`; header parameters may reference only "
             "preceding parameters"},
      {"module m #(parameter bit A = Q) (); endmodule", sem + "parameter `A` initializer references undeclared parameter `Q`"},
      {"module m(); localparam bit a = b; localparam bit b = a; endmodule", sem + "localparam dependency cycle: a -> b -> a"},
      {"module m(input s); localparam bit L = s; endmodule",
       sem + "localparam `L` initializer references signal `s`; only parameter and localparam references are supported"},
      {"module m(); localparam bit L = Q; endmodule", sem + "localparam `L` references undeclared localparam `Q`"},
      {"module m(); localparam bit [3:0] L = 2'd1; endmodule",
       sem + "localparam `L` has declared width 4, initializer has width 2; implicit constant coercion is unsupported"},
      {"module m(input [W-1:0] a); localparam bit L = 1'b1; endmodule",
       "t.sv:1:17: synthesis elaboration error: packed width identifier `W` must resolve to a header parameter"},
      {"module m(output y, output y); endmodule", sem + "duplicate signal `y`"},
      {"module m(input a); assign a = 1'b0; endmodule", sem + "input `a` cannot be driven"},
      {"module m(output y); assign z = 1'b0; endmodule", sem + "assignment target `z` is undeclared"},
      {"module m(output y); always_comb y = 1'b0; endmodule",
       "t.sv:1:21: unsupported synthesis construct: always_comb target `y` must be declared as logic"},
      {"module m(input c, output logic q); always_ff @(posedge q) q <= c; endmodule",
       "t.sv:1:36: unsupported synthesis construct: always_ff clock `q` must be a scalar top input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(design_constants(c.text), c.error);
  }
}

TEST(SynthConstantResolver, ChainsAreBoundedByDepth) {
  auto chain = [](int n) {
    std::string s = "module m();";
    for (int i = 0; i < n; ++i) s += " localparam bit L" + std::to_string(i) + " = L" + std::to_string(i + 1) + ";";
    return s + " localparam bit L" + std::to_string(n) + " = 1'b1; endmodule";
  };
  std::string ok = design_constants(chain(127));
  EXPECT_EQ(ok.find("semantic"), std::string::npos) << ok;
  std::string deep = design_constants(chain(300));
  EXPECT_NE(deep.find("exceeds native limit 256"), std::string::npos) << deep;
}

TEST(SynthConstantResolver, OutputRequirement) {
  auto p = parse_text("module m(input a, output [1:0] y); assign y[1] = a; endmodule");
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(Design::new_with_output_requirement(p.modules[0], false));
  auto d = Design::new_with_output_requirement(p.modules[0], true);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().text(), "synthesis semantic error in `m`: output `y[0]` has no driver");
}

TEST(SynthBundle, ByteLimits) {
  std::vector<SvSource> big = {{"a.sv", std::string(kMaxSourceBytes + 1, ' ')}};
  auto one = source_bundle_sha256(big);
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().text(),
            "synthesis resource limit exceeded for source byte count in source `a.sv`: observed 67108865, maximum "
            "67108864");
  std::vector<SvSource> many;
  for (int i = 0; i < 5; ++i) many.push_back({"s" + std::to_string(i) + ".sv", std::string(kMaxSourceBytes, ' ')});
  auto total = source_bundle_sha256(many);
  ASSERT_FALSE(total);
  EXPECT_EQ(total.error().text(),
            "synthesis resource limit exceeded for source-bundle byte count in source bundle: observed 335544320, "
            "maximum 268435456");
}

}  // namespace
}  // namespace quor_rtl_engine::synth
