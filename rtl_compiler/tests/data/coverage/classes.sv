// Class constructs the coverage report measures, modelled and not.
package pkg;
  typedef class item;

  class base #(int W = 8);
    rand bit [W-1:0] data;
    constraint c_small { data < 10; if (data > 2) { data != 5; } }
    extern function void show(int verbose = 0);
    pure virtual task run();
  endclass

  class item extends base #(16);
    int q[$];
    class inner; int n; endclass
    function void pick();
      int m[$];
      m = q.find with (item > 3);
      q.sum with (item);
    endfunction
    task wait_a_bit(); fork #1 data = 0; join_none disable fork; endtask
  endclass

  function void base::show(int verbose = 0);
    $display("%0d", data);
  endfunction
  function void base::show(int verbose = 0);
  endfunction
endpackage
