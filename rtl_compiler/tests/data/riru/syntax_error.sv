module missing_semicolon;
  logic x
endmodule

module open_paren(input logic i, output logic o);
  assign o = (i;
endmodule

module never_closed;
  logic b;
