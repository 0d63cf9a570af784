#pragma once
// Shared fixtures of the artifact store tests: a small valid schematic
// document and file helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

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

inline std::string display(const quor_rtl_engine::artifact_store::RtlArtifactStoreError& e) { return e.display(); }

}  // namespace store_test
