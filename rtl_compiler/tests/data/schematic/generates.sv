module leaf(input logic a, output logic y);
  assign y = a;
endmodule

module top #(parameter N = 2, parameter MODE = 1) (input logic [N-1:0] a, output logic [N-1:0] y);
  genvar i;
  for (i = 0; i < N; i = i + 1) begin : g
    wire [3:0] w;
    leaf u(.a(a[i]), .y(y[i]));
  end
  case (MODE)
    0: begin : zero
      leaf v(.a(a[0]), .y());
    end
    1: leaf v(.a(a[1]), .y());
  endcase
  if (MODE > 4) begin : big
    wire n = 1'b0;
  end
  if (MODE == 1) begin : live
    wire m = 1'b0;
  end
endmodule
