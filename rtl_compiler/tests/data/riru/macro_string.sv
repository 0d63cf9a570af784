`define Q "abc
module m;
  string s = `Q
;
endmodule
