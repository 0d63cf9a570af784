// Constructs the checker does not look into, each with its reason.
module gaps(input logic clk, input logic [7:0] d, output logic [7:0] q);
  `NOT_DEFINED
  always_ff @(posedge clk) q <= d + missing;
  always @(*) $display("d=%0d", d);
  function int twice(input int a);
    return 2 * a;
  endfunction
  localparam int K = twice(3);
endmodule

typedef class packet;
class packet #(type T = int) extends T;
  rand int len;
  extern function void show();
  constraint c_len { len < 64; }
endclass

function void packet::show();
  len++;
endfunction
