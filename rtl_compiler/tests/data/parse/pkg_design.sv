// A package-heavy design: shared types, functions and an interface.
package bus_pkg;
  parameter int ADDR_W = 16;
  parameter int DATA_W = 32;
  typedef logic [ADDR_W-1:0] addr_t;
  typedef logic [DATA_W-1:0] data_t;
  typedef enum logic [1:0] {IDLE, REQ, WAIT, DONE} state_e;
  typedef struct packed {
    addr_t addr;
    data_t data;
    logic  write;
  } req_t;
  typedef union packed {
    data_t word;
    logic [3:0][7:0] bytes;
  } word_u;
  localparam req_t RESET_REQ = '{addr: '0, data: '0, write: 1'b0};

  function automatic data_t swap_bytes(data_t d);
    data_t r;
    for (int i = 0; i < DATA_W / 8; i++) begin
      r[i*8 +: 8] = d[DATA_W - 8 - i*8 +: 8];
    end
    return r;
  endfunction

  function automatic logic parity(input data_t d);
    return ^d;
  endfunction
endpackage : bus_pkg

package util_pkg;
  import bus_pkg::*;
  typedef bus_pkg::req_t req_q_t [$];
  function automatic int unsigned popcount(logic [31:0] v);
    int unsigned n = 0;
    foreach (v[i]) n += v[i];
    return n;
  endfunction
endpackage

interface bus_if #(parameter int W = 32) (input logic clk);
  import bus_pkg::*;
  logic   valid, ready;
  addr_t  addr;
  logic [W-1:0] data;
  modport master (output valid, addr, data, input ready, clk);
  modport slave  (input valid, addr, data, output ready, input clk);
  clocking cb @(posedge clk);
    input ready;
    output valid;
  endclocking
endinterface : bus_if

module bus_master
  import bus_pkg::*;
#(
  parameter type T = req_t,
  parameter int DEPTH = 4
) (
  input logic   rst_n,
  bus_if.master bus
);
  state_e state_q, state_d;
  T       pending [DEPTH];
  word_u  w;
  logic [$clog2(DEPTH)-1:0] head;

  always_comb begin
    state_d = state_q;
    unique case (state_q)
      IDLE: if (pending[head].write) state_d = REQ;
      REQ:  state_d = bus.ready ? WAIT : REQ;
      WAIT: state_d = DONE;
      DONE: state_d = IDLE;
    endcase
  end

  always_ff @(posedge bus.clk or negedge rst_n) begin
    if (!rst_n) begin
      state_q <= IDLE;
      head    <= '0;
    end else begin
      state_q <= state_d;
      if (state_q == DONE) head <= head + 1'b1;
    end
  end

  assign bus.valid = state_q == REQ;
  assign bus.addr  = pending[head].addr;
  assign bus.data  = bus_pkg::swap_bytes(pending[head].data);
  assign w.word    = pending[head].data;
endmodule

module bus_top (input logic clk, rst_n);
  bus_if #(.W(32)) the_bus (.clk);
  bus_master #(.DEPTH(8)) u_m (.rst_n, .bus(the_bus));
  bus_if the_other_bus (clk);
  logic [bus_pkg::DATA_W-1:0] seen;
  always_ff @(posedge clk) if (the_bus.valid && the_bus.ready) seen <= the_bus.data;
  assign the_bus.ready = 1'b1;
endmodule
