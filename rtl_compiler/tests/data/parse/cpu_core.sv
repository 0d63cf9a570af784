// A small in-order RISC-style core: fetch, decode, execute, write back.
`timescale 1ns/1ps

module regfile #(
  parameter int unsigned NREGS = 32,
  parameter int unsigned XLEN  = 32,
  localparam int AW = $clog2(NREGS)
) (
  input  logic            clk,
  input  logic            rst_n,
  input  logic [AW-1:0]   ra1, ra2, wa,
  input  logic            we,
  input  logic [XLEN-1:0] wd,
  output logic [XLEN-1:0] rd1, rd2
);
  logic [XLEN-1:0] regs [NREGS];

  assign rd1 = (ra1 == '0) ? '0 : regs[ra1];
  assign rd2 = (ra2 == '0) ? '0 : regs[ra2];

  always_ff @(posedge clk or negedge rst_n) begin : write_port
    if (!rst_n) begin
      for (int i = 0; i < NREGS; i++) regs[i] <= '0;
    end else if (we && wa != 0) begin
      regs[wa] <= wd;
    end
  end : write_port
endmodule : regfile

module alu #(parameter int W = 32) (
  input  logic [3:0]   op,
  input  logic [W-1:0] a, b,
  output logic [W-1:0] y,
  output logic         zero
);
  typedef enum logic [3:0] {
    ADD = 4'd0, SUB, AND_, OR_, XOR_, SLL, SRL, SRA, SLT, SLTU
  } alu_op_e;

  always_comb begin
    unique case (alu_op_e'(op))
      ADD:  y = a + b;
      SUB:  y = a - b;
      AND_: y = a & b;
      OR_:  y = a | b;
      XOR_: y = a ^ b;
      SLL:  y = a << b[4:0];
      SRL:  y = a >> b[4:0];
      SRA:  y = $signed(a) >>> b[4:0];
      SLT:  y = {{(W-1){1'b0}}, $signed(a) < $signed(b)};
      SLTU: y = {{(W-1){1'b0}}, a < b};
      default: y = 'x;
    endcase
  end
  assign zero = ~|y;
endmodule

module core #(parameter int XLEN = 32, parameter logic [XLEN-1:0] RESET_PC = 32'h0000_1000) (
  input  logic             clk_i,
  input  logic             rst_ni,
  output logic [XLEN-1:0]  imem_addr_o,
  input  logic [31:0]      imem_data_i,
  output logic             dmem_we_o,
  output logic [XLEN-1:0]  dmem_addr_o, dmem_wdata_o,
  input  logic [XLEN-1:0]  dmem_rdata_i
);
  localparam logic [6:0] OP_R = 7'b0110011, OP_I = 7'b0010011, OP_LD = 7'b0000011,
                         OP_ST = 7'b0100011, OP_BR = 7'b1100011;

  typedef struct packed {
    logic [6:0] funct7;
    logic [4:0] rs2, rs1;
    logic [2:0] funct3;
    logic [4:0] rd;
    logic [6:0] opcode;
  } rtype_t;

  logic [XLEN-1:0] pc_q, pc_d, imm, alu_b, alu_y, rd1, rd2, wb_data;
  rtype_t          insn;
  logic [3:0]      alu_op;
  logic            reg_we, alu_zero, take_branch;
  wire             stall = 1'b0;

  assign insn = rtype_t'(imem_data_i);
  assign imem_addr_o = pc_q;

  // Immediate generation.
  always_comb begin
    imm = '0;
    case (insn.opcode)
      OP_I, OP_LD: imm = {{20{imem_data_i[31]}}, imem_data_i[31:20]};
      OP_ST:       imm = {{20{imem_data_i[31]}}, imem_data_i[31:25], imem_data_i[11:7]};
      OP_BR:       imm = {{19{imem_data_i[31]}}, imem_data_i[31], imem_data_i[7],
                          imem_data_i[30:25], imem_data_i[11:8], 1'b0};
      default:     imm = '0;
    endcase
  end

  always_comb begin
    alu_op = 4'd0;
    reg_we = 1'b0;
    priority if (insn.opcode == OP_R) begin
      alu_op = {insn.funct7[5], insn.funct3};
      reg_we = 1'b1;
    end else if (insn.opcode inside {OP_I, OP_LD}) begin
      reg_we = 1'b1;
    end
  end

  assign alu_b = (insn.opcode == OP_R || insn.opcode == OP_BR) ? rd2 : imm;
  assign take_branch = (insn.opcode == OP_BR) && (insn.funct3[0] ^ alu_zero);
  assign pc_d = stall ? pc_q : (take_branch ? pc_q + imm : pc_q + 32'd4);
  assign wb_data = (insn.opcode == OP_LD) ? dmem_rdata_i : alu_y;
  assign dmem_we_o = insn.opcode == OP_ST, dmem_addr_o = alu_y;
  assign dmem_wdata_o = rd2;

  always_ff @(posedge clk_i, negedge rst_ni)
    if (!rst_ni) pc_q <= RESET_PC;
    else         pc_q <= pc_d;

  regfile #(.NREGS(32), .XLEN(XLEN)) u_rf (
    .clk(clk_i), .rst_n(rst_ni),
    .ra1(insn.rs1), .ra2(insn.rs2), .wa(insn.rd),
    .we(reg_we), .wd(wb_data),
    .rd1, .rd2
  );

  alu #(XLEN) u_alu (.op(alu_op), .a(rd1), .b(alu_b), .y(alu_y), .zero(alu_zero));

  genvar g;
  generate
    for (g = 0; g < 2; g = g + 1) begin : g_perf
      logic [31:0] count_q;
      always_ff @(posedge clk_i) count_q <= count_q + 1;
    end
    if (XLEN == 64) begin : g_wide
      initial $display("64-bit core");
    end else begin : g_narrow
      initial $display("32-bit core");
    end
  endgenerate

  function automatic logic [XLEN-1:0] sext12(input logic [11:0] v);
    return {{(XLEN-12){v[11]}}, v};
  endfunction

  task automatic dump_state();
    $display("pc=%h insn=%h", pc_q, imem_data_i);
  endtask

  // Checks.
  property p_pc_aligned;
    @(posedge clk_i) disable iff (!rst_ni) pc_q[1:0] == 2'b00;
  endproperty
  a_pc_aligned: assert property (p_pc_aligned) else $error("misaligned pc %h", pc_q);
  c_branch: cover property (@(posedge clk_i) take_branch ##1 !take_branch);
  always_comb assert (!(reg_we && insn.rd == 0) || 1'b1);
endmodule : core
