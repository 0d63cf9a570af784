`include "no_such_header.svh"
module after_include;
endmodule
