module checks(input logic clk, input logic rst, input logic a, input logic b);
  property never_used; @(posedge clk) a |-> b; endproperty
  assert property (a |-> b);
  always_comb assert ($past(a));
  assert property (@(posedge clk) disable iff (rst) a |=> b);
endmodule
