module bad;
  // ÿþ
endmodule
