module leaf(input logic [3:0] a, output logic [7:0] y);
  assign y = {a, a};
endmodule

module top(input logic clk, input logic s, input logic [3:0] d);
  logic q, l;
  logic [3:0] w;
  assign q = s;
  always_ff @(posedge clk) q <= ~s;
  always_comb if (s) l = 1'b1;
  leaf u(.a(d), .y(w), .z(s));
endmodule
