#pragma once
// Shared fixtures of the artifact store tests: a small valid schematic
// document, file helpers and two writers racing for one entry.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/store_error.hpp"

namespace store_test {

// A complete schematic: one module with two ports bound to nets, one
// instance, one connection and a diagnostic. `top` names the top module.
inline std::string schematic(std::string_view version = "1.0.0") {
  return std::string(R"({"schema":"quor-rtl-schematic.v1","tool":{"name":"quor-rtlc","version":")") +
         std::string(version) +
         R"("},"status":"complete","source":"saved-files","topModule":"top",)"
         R"("modules":[{"id":"m0","name":"top","ports":[)"
         R"({"name":"a","direction":"input","width":1,"sizeless":false,"netId":"n0","sourceRef":{"path":"rtl/top.sv","line":1,"column":1}},)"
         R"({"name":"y","direction":"output","sizeless":true,"sourceRef":{"path":"rtl/top.sv","line":2,"column":1}}],)"
         R"("sourceRef":{"path":"rtl/top.sv","line":1,"column":1}}],)"
         R"("instances":[{"id":"i0","name":"u0","moduleRef":"leaf","ports":[)"
         R"({"name":"d","direction":"input","sizeless":false,"netId":"n0","sourceRef":{"path":"rtl/top.sv","line":4,"column":3}}],)"
         R"("sourceRef":{"path":"rtl/top.sv","line":4,"column":3}}],)"
         R"("nets":[{"id":"n0","name":"a","width":1,"sourceRef":{"path":"rtl/top.sv","line":1,"column":1}}],)"
         R"("connections":[{"id":"c0","netId":"n0","instanceId":"i0","port":"d","flow":"into_instance","sourceRef":{"path":"rtl/top.sv","line":4,"column":3}}],)"
         R"("diagnostics":[{"code":"W1","severity":"warning","message":"note"}],"unsupported":[]})";
}

// Replaces the first occurrence of `from` (which must be there).
inline std::string replaced(std::string s, std::string_view from, std::string_view to) {
  auto at = s.find(from);
  if (at == std::string::npos) return "<fixture text not found: " + std::string(from) + ">";
  s.replace(at, from.size(), to);
  return s;
}

// The workspace-relative path of one entry file: `dir` is "manifests" or
// "results" below the store of `family` ("rtl", "rtl-schematic").
inline std::string entry_file(std::string_view family, std::string_view dir, std::string_view id) {
  return ".tessavirn/artifacts/" + std::string(family) + "/" + std::string(dir) + "/" + std::string(id) + ".json";
}

// Published files are read-only in spirit, not in mode: replace one the way
// an outside editor would.
inline void rewrite(quor_testing::TempWorkspace& ws, const std::string& relpath, const std::string& bytes) {
  ::unlink(ws.file(relpath).c_str());
  ws.write(relpath, bytes);
}

// Runs `store(s)` on two stores at the same moment, one thread each, and
// hands back both results (first `a`'s, then `b`'s).
template <class Store, class Fn>
auto store_from_two_threads(const Store& a, const Store& b, const Fn& store) {
  using R = decltype(store(a));
  std::atomic<int> ready{0};
  std::optional<R> ra, rb;
  auto run = [&](const Store& s, std::optional<R>& out) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    out.emplace(store(s));
  };
  std::thread t1(run, std::cref(a), std::ref(ra));
  std::thread t2(run, std::cref(b), std::ref(rb));
  t1.join();
  t2.join();
  return std::pair<R, R>{std::move(*ra), std::move(*rb)};
}

inline std::string display(const quor_rtl_engine::artifact_store::RtlArtifactStoreError& e) { return e.display(); }

}  // namespace store_test
