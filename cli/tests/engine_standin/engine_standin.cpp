// An engine program stand-in for the dispatcher tests: it reports the name
// it was started under ("sealed" for a sealed copy), its arguments, its working directory and its whole
// standard input on standard output, then exits with STANDIN_EXIT (0 when
// unset), after writing STANDIN_STDERR to standard error when set, and
// also writes the record to the file STANDIN_RECORD names.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string out;
  // A sealed launch starts the in-memory copy through its descriptor.
  std::string name = argv[0];
  if (name.rfind("/proc/self/fd/", 0) == 0) name = "sealed";
  if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  out += "program=" + name + "\n";
  for (int i = 1; i < argc; ++i) out += "arg=" + std::string(argv[i]) + "\n";
  char cwd[PATH_MAX];
  out += "cwd=" + std::string(::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  std::string in;
  char buf[65536];
  ssize_t n = 0;
  while ((n = ::read(0, buf, sizeof buf)) > 0) in.append(buf, static_cast<std::size_t>(n));
  out += "stdin=" + std::to_string(in.size()) + ":" + (in.size() <= 64 ? in : in.substr(0, 64)) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // A detached start has no output to read; the record also goes to a file.
  if (const char* path = std::getenv("STANDIN_RECORD")) {
    std::string tmp = std::string(path) + ".part";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
      std::rename(tmp.c_str(), path);
    }
  }
  std::fflush(stdout);
  if (const char* e = std::getenv("STANDIN_STDERR")) std::fputs(e, stderr);
  const char* status = std::getenv("STANDIN_EXIT");
  return status ? std::atoi(status) : 0;
}
