// Which divisor markers the preflight admits, and which one it reports; a
// marker is located at the token that follows its divisor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_engine/synth/pipeline.hpp"

namespace quor_rtl_engine::synth {
namespace {

std::string run(const std::vector<SvSource>& sources) {
  auto r = synthesize({"t", sources});
  return r ? std::string("ok") : r.error().text();
}

const std::string kRefused =
    ": unsupported synthesis construct: division and modulo require an explicitly sized binary, octal, decimal, or "
    "hexadecimal literal divisor";

TEST(LowerDivisorPreflight, AdmittedAndRefusedDivisors) {
  struct Case {
    const char* name;
    std::string source;
    std::string want;
  };
  const Case cases[] = {
      {"parameter divisor",
       "module t #(parameter logic [3:0] W = 4'd3) (input [3:0] a, output [3:0] y); assign y = a / W; endmodule", "ok"},
      {"signal divisor in parentheses", "module t(input [3:0] a, input [3:0] b, output [3:0] y); assign y = a / (b); endmodule",
       "ok"},
      {"expression divisor", "module t(input [3:0] a, input [3:0] b, output [3:0] y); assign y = a / (b + 4'd1); endmodule",
       "d.sv:1:82" + kRefused},
      {"undeclared divisor", "module t(input [3:0] a, output [3:0] y); assign y = a % Q; endmodule", "d.sv:1:58" + kRefused},
      {"register divisor",
       "module t #(parameter logic [3:0] W = 4'd3) (input c, input [3:0] a, output logic [3:0] y);\n"
       "  always_ff @(posedge c) y <= a / W; endmodule",
       "d.sv:2:36" + kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({{"d.sv", c.source}}), c.want);
  }
}

TEST(LowerDivisorPreflight, EarliestMarkerInTheBundleWins) {
  // The module walked first sits in the later source; the earlier source's
  // marker is still the one reported.
  std::string later = "module t(input [3:0] a, output [3:0] y); assign y = a / (a + 4'd1); endmodule\n";
  std::string earlier = "module u(input [3:0] a, output [3:0] y); assign y = a / Z; endmodule\n";
  EXPECT_EQ(run({{"b.sv", later}, {"a.sv", earlier}}), "a.sv:1:58" + kRefused);
}

}  // namespace
}  // namespace quor_rtl_engine::synth
