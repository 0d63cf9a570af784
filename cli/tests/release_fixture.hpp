#pragma once
// A throw-away installed release in a temporary prefix: payload, signed
// catalogue, key and installation receipt, signed with a key made for the
// test run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/hash/sha256.hpp"
#include "base/testing/testing.hpp"
#include "cli/release/capabilities.hpp"

namespace release_testing {

inline std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return p;
  return buf;
}

inline void openssl_ok(const std::vector<std::string>& args) {
  auto r = quor_testing::run_path("/usr/bin/openssl", args);
  ASSERT_EQ(r.status, 0) << r.err;
}

// One key pair per algorithm, made once for the whole test program.
struct SigningKey {
  std::string algorithm;  // "ed25519" or "rsa"
  std::string private_pem_path;
  std::string public_pem;
  std::string der_sha256;
};

inline quor_testing::TempWorkspace& key_dir() {
  static quor_testing::TempWorkspace dir;
  return dir;
}

inline const SigningKey& signing_key(const std::string& algorithm) {
  static std::map<std::string, SigningKey> keys;
  auto it = keys.find(algorithm);
  if (it != keys.end()) return it->second;
  auto& dir = key_dir();
  SigningKey k;
  k.algorithm = algorithm;
  k.private_pem_path = dir.file(algorithm + "-" + std::to_string(keys.size()) + ".key");
  if (algorithm.find("ed25519") != std::string::npos) {
    openssl_ok({"genpkey", "-algorithm", "ED25519", "-out", k.private_pem_path});
  } else {
    openssl_ok({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", k.private_pem_path});
  }
  k.public_pem = quor_testing::run_path("/usr/bin/openssl", {"pkey", "-in", k.private_pem_path, "-pubout"}).out;
  auto der = quor_testing::run_path("/usr/bin/openssl", {"pkey", "-in", k.private_pem_path, "-pubout", "-outform", "DER"});
  k.der_sha256 = quor_base::hash::sha256_hex(der.out);
  return keys.emplace(algorithm, k).first->second;
}

inline std::string sign(const SigningKey& key, const std::string& data) {
  auto& dir = key_dir();
  dir.write("to-sign", data);
  std::string out = dir.file("signature");
  if (key.algorithm.find("ed25519") != std::string::npos) {
    openssl_ok({"pkeyutl", "-sign", "-inkey", key.private_pem_path, "-rawin", "-in", dir.file("to-sign"), "-out", out});
  } else {
    openssl_ok({"dgst", "-sha256", "-sign", key.private_pem_path, "-out", out, dir.file("to-sign")});
  }
  return dir.read("signature");
}

inline std::string js(const std::string& s) { return "\"" + s + "\""; }

// A surface of an operation in the capability catalogue.
struct SurfaceSpec {
  std::string kind = "user-cli";
  std::string name = "check";
  std::string status = "real";
  std::string audience = "user";
  std::string evidence = R"([{"repository":"engines","path":"src/lib.rs","role":"implementation"}])";
  std::string notes = "notes";
};

struct OperationSpec {
  std::string id = "rtl.check";
  std::string engine = "rtl";
  std::string status = "real";
  bool user_facing = true;
  std::vector<SurfaceSpec> surfaces{SurfaceSpec{}};
  std::string gaps = "[]";
  std::string readiness = "null";
};

inline std::string operation_json(const OperationSpec& op) {
  std::string s = "{\"id\":" + js(op.id) + ",\"engine\":" + js(op.engine) +
                  ",\"title\":\"Title\",\"summary\":\"Summary\",\"owner\":\"team\",\"status\":" + js(op.status) +
                  ",\"userFacing\":" + (op.user_facing ? "true" : "false") + ",\"readiness\":" + op.readiness +
                  ",\"surfaces\":[";
  for (std::size_t i = 0; i < op.surfaces.size(); ++i) {
    const SurfaceSpec& f = op.surfaces[i];
    if (i > 0) s += ",";
    s += "{\"kind\":" + js(f.kind) + ",\"product\":\"engine-local\",\"name\":" + js(f.name) +
         ",\"status\":" + js(f.status) + ",\"audience\":" + js(f.audience) + ",\"evidence\":" + f.evidence +
         ",\"notes\":" + js(f.notes) + "}";
  }
  s += "],\"gaps\":" + op.gaps + "}";
  return s;
}

inline const char* kStatusTaxonomy =
    R"([{"id":"real","meaning":"m"},{"id":"partial","meaning":"m"},{"id":"scaffold","meaning":"m"},{"id":"demo","meaning":"m"},{"id":"internal","meaning":"m"},{"id":"default-off","meaning":"m"},{"id":"unsupported","meaning":"m"}])";
inline const char* kInterfaceTaxonomy =
    R"([{"id":"user-cli","meaning":"m"},{"id":"library","meaning":"m"},{"id":"runner","meaning":"m"},{"id":"service","meaning":"m"},{"id":"bench","meaning":"m"},{"id":"desktop-ipc","meaning":"m"},{"id":"web-http","meaning":"m"},{"id":"demo","meaning":"m"}])";

struct RegistrySpec {
  std::string header = R"("$schema":"./engine-capabilities.v1.schema.json","schemaVersion":"tessavirn.engine-capabilities.v1","owner":{"repository":"engines","document":"doc"},"scope":{"included":["a"],"excluded":["b"],"readinessRule":"r"})";
  std::string status_taxonomy = kStatusTaxonomy;
  std::string interface_taxonomy = kInterfaceTaxonomy;
  std::vector<OperationSpec> operations{OperationSpec{}};
  std::string raw_operations;  // used instead of `operations` when set
};

inline std::string registry_json(const RegistrySpec& r) {
  std::string ops = r.raw_operations;
  if (ops.empty()) {
    ops = "[";
    for (std::size_t i = 0; i < r.operations.size(); ++i) {
      if (i > 0) ops += ",";
      ops += operation_json(r.operations[i]);
    }
    ops += "]";
  }
  return "{" + r.header + ",\"statusTaxonomy\":" + r.status_taxonomy + ",\"interfaceTaxonomy\":" +
         r.interface_taxonomy + ",\"operations\":" + ops + "}\n";
}

inline std::string digest(const std::string& s) { return quor_base::hash::sha256_hex(s); }

// An installed release under <tmp>/prefix. Every piece is a plain member a
// test may change before build().
class ReleaseTree {
 public:
  std::unique_ptr<quor_testing::TempWorkspace> tmp = std::make_unique<quor_testing::TempWorkspace>();
  std::string prefix = real_path(tmp->path()) + "/prefix";
  std::string version = "1.2.3";
  std::string target = "x86_64-unknown-linux-gnu";
  std::string quor_bytes = "#!/bin/false\nquor test binary\n";
  std::string program_name = "quor";
  std::string registry = registry_json(RegistrySpec{});
  std::string algorithm = "ed25519";
  std::string extra_catalog_files;       // appended inside payload.files
  std::string catalog;                   // generated by build() when empty
  std::string receipt;                   // generated by build() when empty
  std::string receipt_capability_sha;    // defaults to the registry digest
  std::string immutable_id = "tessavirn-cli@1.2.3/x86_64-unknown-linux-gnu/sha256:abc";

  std::string release_dir() const { return prefix + "/share/tessavirn-cli/releases/" + version + "/" + target; }
  std::string executable() const { return prefix + "/bin/" + program_name; }
  quor_cli::release::ReleaseSettings settings() const {
    quor_cli::release::ReleaseSettings s;
    s.executable = executable();
    return s;
  }

  std::string make_catalog() const {
    std::string files = "[{\"path\":\"contracts/engine-capabilities.v1.json\",\"sha256\":" + js(digest(registry)) +
                        ",\"size\":" + std::to_string(registry.size()) + ",\"mode\":\"644\"},{\"path\":" +
                        js(program_name) + ",\"sha256\":" + js(digest(quor_bytes)) +
                        ",\"size\":" + std::to_string(quor_bytes.size()) + ",\"mode\":\"755\"}" +
                        extra_catalog_files + "]";
    std::size_t count = 2;
    for (char c : extra_catalog_files) count += (c == '{' ? 1 : 0);
    return "{\"schemaVersion\":2,\"catalogType\":\"tessavirn_cli_release\",\"package\":{\"name\":\"tessavirn-cli\"},"
           "\"payload\":{\"fileCount\":" +
           std::to_string(count) + ",\"files\":" + files + "}}\n";
  }

  std::string make_receipt(const std::string& cat, const std::string& sig, const SigningKey& key) const {
    std::string cap = receipt_capability_sha.empty() ? digest(registry) : receipt_capability_sha;
    return "{\"schemaVersion\":2,\"packageVersion\":" + js(version) + ",\"target\":" + js(target) +
           ",\"immutableId\":" + js(immutable_id) + ",\"trustedPublicKeySha256\":" + js(key.der_sha256) +
           ",\"catalogSha256\":" + js(digest(cat)) + ",\"signatureSha256\":" + js(digest(sig)) +
           ",\"binaryPaths\":[\"bin/quor\",\"bin/quor-mcp\"],\"engineCapabilityCatalog\":{\"path\":"
           "\"payload/contracts/engine-capabilities.v1.json\",\"schemaVersion\":\"tessavirn.engine-capabilities.v1\","
           "\"sha256\":" +
           js(cap) + "}}\n";
  }

  void put(const std::string& path, const std::string& bytes, mode_t mode) const {
    tmp->write(path.substr(real_path(tmp->path()).size() + 1), bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  void build() {
    const SigningKey& key = signing_key(algorithm);
    if (catalog.empty()) catalog = make_catalog();
    std::string sig = sign(key, catalog);
    if (receipt.empty()) receipt = make_receipt(catalog, sig, key);
    const std::string rd = release_dir();
    put(executable(), quor_bytes, 0755);
    put(rd + "/payload/" + program_name, quor_bytes, 0755);
    put(rd + "/payload/contracts/engine-capabilities.v1.json", registry, 0644);
    put(rd + "/RELEASE-CATALOG.json", catalog, 0644);
    put(rd + "/RELEASE-CATALOG.json.sig", sig, 0644);
    put(rd + "/TRUSTED-PUBLIC-KEY.pem", key.public_pem, 0644);
    put(rd + "/INSTALL-RECEIPT.json", receipt, 0644);
    for (std::string d = rd; d.size() > prefix.size(); d = d.substr(0, d.rfind('/'))) ::chmod(d.c_str(), 0755);
    ::chmod((rd + "/payload").c_str(), 0755);
    ::chmod((rd + "/payload/contracts").c_str(), 0755);
    ::chmod((prefix + "/bin").c_str(), 0755);
    ::chmod(prefix.c_str(), 0755);
  }

  // The command's result: its output, or "error: " and the message.
  std::string run(bool json = false) const {
    auto r = quor_cli::release::render_engine_capabilities(json, settings());
    if (!r) return "error: " + r.error().text();
    return *r;
  }
};

}  // namespace release_testing
