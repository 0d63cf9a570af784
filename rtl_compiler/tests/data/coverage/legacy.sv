// A module the checker cannot see into: its blocks inherit the reason.
module legacy(input logic clk, output logic q);
  defparam u.WIDTH = 8;
  always @(posedge clk) q <= ~q;
endmodule
