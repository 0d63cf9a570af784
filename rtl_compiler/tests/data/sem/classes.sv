// A small verification library and an environment built on it.
package base_pkg;
  class object;
    extern virtual function string get_name();
  endclass
  function string object::get_name(); return "object"; endfunction

  class component extends object;
    extern function new(string name);
    extern virtual task run_phase();
  endclass
  function component::new(string name); endfunction
  task component::run_phase(); endtask

  class driver #(type REQ = object, type RSP = REQ) extends component;
    REQ req;
    RSP rsp;
    extern virtual task run_phase();
  endclass
  task driver::run_phase(); endtask

  class fifo #(type T = int, int DEPTH = 8);
    class slot; endclass
  endclass
endpackage

package env_pkg;
  import base_pkg::*;

  class packet extends object;
    function string get_name(); return "packet"; endfunction
  endclass

  class pkt_driver extends driver #(packet);
    extern task run_phase();
  endclass
  task pkt_driver::run_phase(); endtask

  class deep_fifo extends fifo #(.DEPTH(64));
  endclass
endpackage

function void env_pkg::missing::f(); endfunction
