`include "defs.svh"
module includes_defs;
  logic [`WIDTH-1:0] bus;
endmodule
