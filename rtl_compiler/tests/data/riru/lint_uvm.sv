`define uvm_object_utils(T) typedef int T``_object_id;
package uvm_pkg;
  class uvm_object;
  endclass
  class uvm_component extends uvm_object;
    function new(string name, uvm_component parent); endfunction
  endclass
endpackage
import uvm_pkg::*;
class env extends uvm_component;
  `uvm_object_utils(env)
  function new(string name, uvm_component parent);
    super.new(parent, name);
  endfunction
endclass
