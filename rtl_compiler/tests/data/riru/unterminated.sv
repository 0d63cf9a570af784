module strings;
  string s = "never closed
  ;
endmodule
