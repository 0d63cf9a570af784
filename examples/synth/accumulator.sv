// Eight-bit accumulator with synchronous clear and a registered parity bit,
// written in the subset the synthesiser accepts.
module accumulator (
  input  logic       clk,
  input  logic       rst,
  input  logic       en,
  input  logic [7:0] d,
  output logic [7:0] acc,
  output logic       parity
);
  always_ff @(posedge clk)
    if (rst) acc <= 8'd0;
    else if (en) acc <= acc + d;

  always_ff @(posedge clk)
    if (rst) parity <= 1'b0;
    else parity <= ^acc;
endmodule
