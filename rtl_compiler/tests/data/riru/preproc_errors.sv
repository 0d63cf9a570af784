module uses_macros;
  logic a;
  assign a = `NOT_DEFINED;
`ifdef NEVER
endmodule
