// Schematic documents exactly as the checker prints them read back through
// this engine's reader and store unchanged: the same keys, enumeration
// spellings and left-out values on both sides.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/testing/testing.hpp"
#include "rtl_engine/artifact_store/schematic_document.hpp"
#include "rtl_engine/artifact_store/schematic_store.hpp"

namespace {

using namespace quor_rtl_engine::artifact_store;

std::string checker_output(const std::string& name) {
  std::ifstream in(quor_testing::source_path("rtl_compiler/tests/data/schematic/" + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The indented form without its layout white space.
std::string squeezed(const std::string& indented) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < indented.size(); ++i) {
    const char c = indented[i];
    if (c == '"' && (i == 0 || indented[i - 1] != '\\')) in_string = !in_string;
    if (!in_string && (c == ' ' || c == '\n')) continue;
    out += c;
  }
  return out;
}

TEST(SchematicReadback, CheckerDocumentsReadAndStoreUnchanged) {
  quor_testing::TempWorkspace ws;
  auto store = RtlSchematicArtifactStore::open(ws.path());
  ASSERT_TRUE(store.has_value());
  for (const char* name : {"arrays.json", "generates.json"}) {
    SCOPED_TRACE(name);
    const std::string printed = checker_output(name);
    ASSERT_FALSE(printed.empty());
    auto doc = read_schematic_document_json(printed);
    ASSERT_TRUE(doc.has_value());
    const std::string compact = doc->to_compact_json();
    EXPECT_EQ(compact, squeezed(printed.substr(0, printed.size() - 1)));
    auto stored = store->store_document_json(compact);
    EXPECT_TRUE(stored.has_value()) << (stored ? "" : stored.error().display());
  }
}

}  // namespace
