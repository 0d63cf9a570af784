// Free-running up counter with synchronous clear and enable.
module counter #(
  parameter int WIDTH = 8
) (
  input  logic             clk,
  input  logic             rst_n,
  input  logic             clear,
  input  logic             enable,
  output logic [WIDTH-1:0] count,
  output logic             wrapped
);
  always_ff @(posedge clk or negedge rst_n) begin
    if (!rst_n) begin
      count   <= '0;
      wrapped <= 1'b0;
    end else if (clear) begin
      count   <= '0;
      wrapped <= 1'b0;
    end else if (enable) begin
      count   <= count + 1'b1;
      wrapped <= (count == {WIDTH{1'b1}});
    end
  end
endmodule
