#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/testing/testing.hpp"

// A fresh directory whose every ancestor is root-owned and writable by nobody
// else, as the release tooling demands of its destinations. The build tree is
// used when it qualifies; a checkout below a shared temporary directory does
// not, and then /run (root-owned, 0755) or HOME serves instead.
inline bool ancestry_is_protected(const std::filesystem::path& dir) {
  std::filesystem::path p = dir;
  while (true) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    if (p == p.root_path()) return true;
    p = p.parent_path();
  }
}

inline std::string make_protected_test_dir(const std::string& stem) {
  std::error_code ec;
  std::filesystem::path build = std::filesystem::canonical(quor_testing::bin_dir() + "/..", ec);
  std::string base;
  if (!ec && ancestry_is_protected(build)) {
    base = build.string();
  } else if (ancestry_is_protected("/run")) {
    base = "/run";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && ancestry_is_protected(home)) {
    base = std::filesystem::canonical(home, ec).string();
  } else {
    base = build.string();  // the tests then fail on the ancestry check and say so
  }
  std::string tmpl = base + "/" + stem + "-XXXXXX";
  return ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}
