module uses_width;
  logic [`WIDTH-1:0] bus;
endmodule
