// Accumulator: the ALU combines the counter value with a registered total.
module top #(
  parameter int WIDTH = 8
) (
  input  logic             clk,
  input  logic             rst_n,
  input  logic             enable,
  input  alu_pkg::alu_op_t op,
  output logic [WIDTH-1:0] total,
  output logic             zero,
  output logic             carry
);
  logic [WIDTH-1:0] count;
  logic             wrapped;
  logic [WIDTH-1:0] result;

  counter #(.WIDTH(WIDTH)) u_counter (
    .clk    (clk),
    .rst_n  (rst_n),
    .clear  (1'b0),
    .enable (enable),
    .count  (count),
    .wrapped(wrapped)
  );

  alu #(.WIDTH(WIDTH)) u_alu (
    .op   (op),
    .a    (total),
    .b    (count),
    .y    (result),
    .zero (zero),
    .carry(carry)
  );

  always_ff @(posedge clk or negedge rst_n) begin
    if (!rst_n) total <= '0;
    else if (enable) total <= result;
  end
endmodule
