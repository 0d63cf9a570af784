#include <gtest/gtest.h>

#include "rtl_compiler/tests/snapshot_support.hpp"

namespace {

using namespace snapshot_support;

TEST(SemanticSnapshot, Smoke) {
  auto s = snapshot_of({"module m(input logic [7:0] a, output logic y);\n"
                        "  parameter int P = 3;\n"
                        "  logic [3:0][1:0] q;\n"
                        "  assign y = a[0] & nope;\n"
                        "endmodule\n"});
  std::cout << containers(s->s) << symbols(s->s) << refs(s->s) << located_gaps(s->s) << generates(s->s);
}

}  // namespace
