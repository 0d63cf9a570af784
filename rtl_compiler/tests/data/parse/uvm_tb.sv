// A UVM-style testbench: transactions, a sequence, a driver, an agent and a
// test, written against a minimal base library declared here.
package mini_uvm_pkg;
  virtual class uvm_object;
    string m_name;
    function new(string name = "");
      m_name = name;
    endfunction
    pure virtual function string get_type_name();
    virtual function string convert2string();
      return m_name;
    endfunction
  endclass

  class uvm_component extends uvm_object;
    uvm_component m_parent;
    uvm_component m_children[string];
    function new(string name, uvm_component parent);
      super.new(name);
      m_parent = parent;
      if (parent != null) parent.m_children[name] = this;
    endfunction
    virtual function string get_type_name();
      return "uvm_component";
    endfunction
    virtual function void build_phase();
    endfunction
    virtual task run_phase();
    endtask
  endclass

  class uvm_sequence_item extends uvm_object;
    function new(string name = "uvm_sequence_item");
      super.new(name);
    endfunction
    virtual function string get_type_name();
      return "uvm_sequence_item";
    endfunction
  endclass

  class uvm_seq_item_port #(type REQ = uvm_sequence_item);
    REQ q[$];
    event item_ready;
    task get_next_item(output REQ t);
      wait (q.size() > 0);
      t = q.pop_front();
    endtask
    function void put(REQ t);
      q.push_back(t);
      -> item_ready;
    endfunction
  endclass
endpackage

package bus_tb_pkg;
  import mini_uvm_pkg::*;

  typedef enum {READ, WRITE} kind_e;

  class bus_item extends uvm_sequence_item;
    rand bit [15:0] addr;
    rand bit [31:0] data;
    rand kind_e     kind;
    rand int unsigned delay;
    protected int id;
    static int count = 0;

    constraint c_addr { addr[1:0] == 2'b00; addr inside {[16'h0000:16'h0fff], 16'h8000}; }
    constraint c_delay {
      delay < 10;
      if (kind == WRITE) { data != 0; } else data == 0;
      delay dist { 0 := 5, [1:9] :/ 5 };
      soft delay == 0;
    }
    extern constraint c_ext;

    function new(string name = "bus_item");
      super.new(name);
      id = count++;
    endfunction

    virtual function string get_type_name();
      return "bus_item";
    endfunction

    virtual function string convert2string();
      return $sformatf("%s addr=%h data=%h id=%0d", kind.name(), addr, data, id);
    endfunction

    extern virtual function bit compare(bus_item other);
  endclass

  function bit bus_item::compare(bus_item other);
    return other != null && addr == other.addr && data == other.data && kind == other.kind;
  endfunction

  class bus_sequence;
    rand int unsigned n_items;
    bus_item items[$];
    constraint c_n { n_items inside {[1:8]}; }

    task body(uvm_seq_item_port #(bus_item) port);
      repeat (n_items) begin
        bus_item it = new("it");
        if (!it.randomize() with { kind == WRITE; delay < 3; }) $error("randomize failed");
        items.push_back(it);
        port.put(it);
      end
    endtask

    function int unsigned total_data();
      int unsigned sum = 0;
      bus_item big[$];
      foreach (items[i]) sum += items[i].data;
      big = items.find(x) with (x.data > 32'h1000);
      return sum + big.size();
    endfunction
  endclass

  class bus_driver extends uvm_component;
    virtual bus_if.master vif;
    uvm_seq_item_port #(bus_item) seq_item_port;
    int unsigned n_driven;

    function new(string name, uvm_component parent);
      super.new(name, parent);
      seq_item_port = new();
    endfunction

    virtual function string get_type_name();
      return "bus_driver";
    endfunction

    virtual task run_phase();
      bus_item req;
      forever begin
        seq_item_port.get_next_item(req);
        drive(req);
        n_driven++;
      end
    endtask

    protected task drive(bus_item t);
      fork
        begin
          repeat (t.delay) @(posedge vif.clk);
        end
        begin
          #100ns;
        end
      join_any
      disable fork;
      vif.valid <= 1'b1;
      vif.addr <= t.addr;
      vif.data <= t.data;
      @(posedge vif.clk iff vif.ready);
      vif.valid <= 1'b0;
    endtask
  endclass

  class bus_agent extends uvm_component;
    bus_driver drv;
    function new(string name, uvm_component parent);
      super.new(name, parent);
    endfunction
    virtual function string get_type_name();
      return "bus_agent";
    endfunction
    virtual function void build_phase();
      drv = new("drv", this);
    endfunction
  endclass

  class bus_test extends uvm_component;
    bus_agent agent;
    bus_sequence seq;
    covergroup cg_kind with function sample(kind_e k);
      coverpoint k;
    endgroup

    function new(string name = "bus_test", uvm_component parent = null);
      super.new(name, parent);
      cg_kind = new();
    endfunction
    virtual function string get_type_name();
      return "bus_test";
    endfunction
    virtual function void build_phase();
      agent = new("agent", this);
      agent.build_phase();
      seq = new();
    endfunction
    virtual task run_phase();
      if (!seq.randomize()) $fatal(1, "seq randomize");
      seq.body(agent.drv.seq_item_port);
      foreach (seq.items[i]) cg_kind.sample(seq.items[i].kind);
      $display("%0d items, total %0d", seq.items.size(), seq.total_data());
    endtask
  endclass
endpackage

module tb_top;
  import bus_tb_pkg::*;
  logic clk = 0;
  always #5 clk = ~clk;
  bus_if vif (.clk(clk));
  initial begin
    automatic bus_test t = new();
    t.build_phase();
    t.agent.drv.vif = vif;
    t.run_phase();
    $finish;
  end
endmodule
