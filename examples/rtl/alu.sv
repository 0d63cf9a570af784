// Combinational ALU over two operands of the same width.
package alu_pkg;
  typedef enum logic [2:0] {
    OP_ADD = 3'd0,
    OP_SUB = 3'd1,
    OP_AND = 3'd2,
    OP_OR  = 3'd3,
    OP_XOR = 3'd4,
    OP_SHL = 3'd5,
    OP_SHR = 3'd6,
    OP_PASS = 3'd7
  } alu_op_t;
endpackage

module alu #(
  parameter int WIDTH = 8
) (
  input  alu_pkg::alu_op_t op,
  input  logic [WIDTH-1:0] a,
  input  logic [WIDTH-1:0] b,
  output logic [WIDTH-1:0] y,
  output logic             zero,
  output logic             carry
);
  import alu_pkg::*;

  logic [WIDTH:0] wide;

  always_comb begin
    wide = '0;
    unique case (op)
      OP_ADD:  wide = {1'b0, a} + {1'b0, b};
      OP_SUB:  wide = {1'b0, a} - {1'b0, b};
      OP_AND:  wide = {1'b0, a & b};
      OP_OR:   wide = {1'b0, a | b};
      OP_XOR:  wide = {1'b0, a ^ b};
      OP_SHL:  wide = {a, 1'b0};
      OP_SHR:  wide = {2'b00, a[WIDTH-1:1]};
      OP_PASS: wide = {1'b0, a};
      default: wide = '0;
    endcase
  end

  assign y     = wide[WIDTH-1:0];
  assign carry = wide[WIDTH];
  assign zero  = (y == '0);
endmodule
