// A small register with an enable.
module reg_en #(parameter int W = 8) (
  input  logic         clk,
  input  logic         en,
  input  logic [W-1:0] d,
  output logic [W-1:0] q
);
  always_ff @(posedge clk) begin
    if (en) q <= d;
  end
endmodule
