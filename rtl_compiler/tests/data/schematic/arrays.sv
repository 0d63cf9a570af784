module leaf(input logic a, output logic y);
  assign y = a;
endmodule

module pair(input logic [1:0] d, output logic [1:0] q);
  assign q = d;
endmodule

module top(input logic clk, input logic a, input logic [7:0] w, output logic [7:0] q, output wire o);
  wire x;
  assign o = x;
  leaf drv(.a(clk), .y(x));
  pair u[3:0] (.d(w), .q(q));
  leaf r[0:1] (.*, .y());
  leaf b(.a);
endmodule
