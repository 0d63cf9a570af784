module broken(input logic a, output logic y);
  assign y = ;
  always_comb y = a;
endmodule
