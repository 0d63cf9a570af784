// A two-level design: parameterised pipelines of registers under one top,
// one register per stage from a generate loop.
module pipe #(parameter int STAGES = 2, parameter int W = 4) (
  input  logic         clk,
  input  logic [W-1:0] d,
  output logic [W-1:0] q
);
  reg_en #(.W(W * STAGES)) r0 (.clk(clk), .en(1'b1), .d(), .q());
  reg_en r1 (.clk(clk), .en(1'b1), .d(), .q());
  for (genvar s = 0; s < STAGES; s++) begin : stage
    reg_en #(.W(W + s)) r (.clk(clk), .en(1'b1), .d(), .q());
  end
endmodule

module chip (input logic clk);
  pipe #(3, 8) fast (.clk(clk), .d(), .q());
  pipe slow (.clk(clk), .d(), .q());
  ghost g ();
endmodule
