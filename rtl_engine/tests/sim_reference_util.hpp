#pragma once
// Outside references for the simulators: Icarus Verilog runs the design
// source under a generated testbench and prints one line per sample, and
// GTKWave's vcd2fst/fst2vcd pair reads a produced waveform into its own
// format and back, so the values a real waveform reader sees can be checked.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/testing.hpp"

namespace quor_rtl_engine::sim_testing {

inline bool tool_available(const char* probe) { return std::system(probe) == 0; }
inline bool icarus_available() { return tool_available("iverilog -V >/dev/null 2>&1 && command -v vvp >/dev/null"); }
inline bool fst_tools_available() {
  return tool_available("command -v vcd2fst >/dev/null 2>&1 && command -v fst2vcd >/dev/null 2>&1");
}

struct IcarusRun {
  bool ok = false;
  std::string log;                 // compiler and simulator output, for failure messages
  std::vector<std::string> lines;  // the simulator's lines that start with "S "
};

// Compiles `design` with the testbench `tb` (top module `tb`) and runs it.
inline IcarusRun run_icarus(const std::string& design, const std::string& tb) {
  quor_testing::TempWorkspace ws;
  ws.write("design.sv", design);
  ws.write("tb.sv", tb);
  const std::string cmd = "cd '" + ws.path() +
                          "' && iverilog -g2012 -s tb -o sim tb.sv design.sv > build.log 2>&1 && vvp -n sim > run.log 2>&1";
  IcarusRun run;
  run.ok = std::system(cmd.c_str()) == 0;
  run.log = ws.read("build.log");
  if (run.ok) run.log += ws.read("run.log");
  std::istringstream in(run.log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("S ", 0) == 0) run.lines.push_back(line);
  }
  return run;
}

// "reg [3:0] " / "reg " for a declaration of `width` bits.
inline std::string sized(const std::string& kind, std::uint64_t width) {
  return width > 1 ? kind + " [" + std::to_string(width - 1) + ":0] " : kind + " ";
}

// Value of every signal at every time mark, as a real reader understood it:
// the text goes through vcd2fst and back through fst2vcd, and the result is
// replayed. Names are the $var references; values are most significant bit
// first, lower case, padded to the declared width.
class WaveformReplay {
 public:
  bool ok = false;
  std::string log;

  static WaveformReplay through_fst(const std::string& vcd) {
    quor_testing::TempWorkspace ws;
    ws.write("in.vcd", vcd);
    const std::string cmd = "cd '" + ws.path() +
                            "' && vcd2fst in.vcd out.fst > conv.log 2>&1 && fst2vcd out.fst > back.vcd 2>> conv.log";
    WaveformReplay r;
    const bool ran = std::system(cmd.c_str()) == 0;
    r.log = ws.read("conv.log");
    if (ran) r.parse(ws.read("back.vcd"));
    return r;
  }

  // The value `name` holds at `time`: the last change at or before it.
  std::string at(std::uint64_t time, const std::string& name) const {
    auto sig = by_name_.find(name);
    if (sig == by_name_.end()) return "<undeclared>";
    const auto& changes = changes_.at(sig->second);
    auto it = changes.upper_bound(time);
    if (it == changes.begin()) return "<none>";
    return std::prev(it)->second;
  }
  std::map<std::string, std::uint64_t> widths() const {
    std::map<std::string, std::uint64_t> w;
    for (const auto& [name, id] : by_name_) w[name] = width_.at(id);
    return w;
  }
  std::uint64_t last_time() const { return last_time_; }

 private:
  void set(const std::string& id, std::string v, std::uint64_t time) {
    auto w = width_.find(id);
    if (w == width_.end()) return;
    for (char& c : v) c = static_cast<char>(c == 'X' ? 'x' : c == 'Z' ? 'z' : c);
    // Left extension as the format defines it: 1 extends with 0, x and z with themselves.
    const char fill = v.empty() || v[0] == '1' ? '0' : v[0];
    if (v.size() < w->second) v.insert(0, w->second - v.size(), fill);
    changes_[id][time] = v;
  }

  void parse(const std::string& text) {
    std::istringstream in(text);
    std::string tok;
    std::uint64_t time = 0;
    bool header = true;
    while (in >> tok) {
      if (header) {
        if (tok == "$var") {
          std::string kind, width, id, name;
          in >> kind >> width >> id >> name;
          width_[id] = std::stoull(width);
          by_name_[name] = id;
        } else if (tok == "$enddefinitions") {
          header = false;
        }
        continue;
      }
      if (tok[0] == '#') {
        time = std::stoull(tok.substr(1));
        last_time_ = time;
      } else if (tok[0] == 'b' || tok[0] == 'B') {
        std::string id;
        in >> id;
        set(id, tok.substr(1), time);
      } else if (tok[0] == '$') {
        continue;  // $dumpvars, $end and the like
      } else {
        set(tok.substr(1), tok.substr(0, 1), time);
      }
    }
    ok = !header;
  }

  std::map<std::string, std::string> by_name_;
  std::map<std::string, std::uint64_t> width_;
  std::map<std::string, std::map<std::uint64_t, std::string>> changes_;
  std::uint64_t last_time_ = 0;
};

}  // namespace quor_rtl_engine::sim_testing
