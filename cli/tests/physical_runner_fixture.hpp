#pragma once
// The setup the physical readback tests share: a private quor installation
// whose quor-physical-runner is a shell stand-in, and the project directory
// it runs in, where each test leaves the files the stand-in answers from.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "cli/tests/dispatch_support.hpp"

namespace physical_test {

struct RunnerProject {
  dispatch_test::Installation inst;
  std::string project;

  explicit RunnerProject(const std::string& runner_script) {
    const std::string runner = inst.bin() + "/quor-physical-runner";
    std::ofstream(runner) << runner_script;
    ::chmod(runner.c_str(), 0755);
    project = inst.root() + "/project";
    std::filesystem::create_directory(project);
  }
  void put(const std::string& name, const std::string& bytes) const { std::ofstream(project + "/" + name) << bytes; }
  std::string get(const std::string& name) const {
    std::ifstream in(project + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void remove(std::initializer_list<const char*> names) const {
    for (const char* f : names) std::filesystem::remove(project + "/" + f);
  }
};

}  // namespace physical_test
