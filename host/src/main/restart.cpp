/*
 * Replaces the process image with execv after running the registered hooks and flushing stdio.
 * Without arguments from the caller, it reuses those the kernel recorded for this process. The
 * program path is cached on first use, so that call must come before the file can be replaced.
 */
#include "main/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace pemra {
namespace {

std::mutex& hooks_mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> h;
  return h;
}

// The program's own arguments, as the kernel recorded them.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A NUL ends each argument, so an empty one between two others is kept as an empty string.
    if (all[i] == '\0') {
      out.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < all.size()) out.push_back(all.substr(start));
  return out;
}

}  // namespace

const std::string& program_path() {
  static const std::string path = [] {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
  }();
  return path;
}

void add_before_restart_hook(std::function<void()> hook) {
  std::lock_guard lock(hooks_mutex());
  hooks().push_back(std::move(hook));
}

std::optional<std::string> restart_program(std::vector<std::string> args) {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard lock(hooks_mutex());
    // Copied so that hooks run with the mutex free: one that adds a hook would otherwise deadlock.
    run = hooks();
  }
  for (const auto& hook : run) hook();
  std::fflush(nullptr);

  if (args.empty()) args = own_arguments();
  if (args.empty()) args.push_back("pemra");
  std::vector<char*> argv;
  // These pointers refer into the strings of args, which must stay unchanged until execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (!program_path().empty()) ::execv(program_path().c_str(), argv.data());
  // The file is gone (or was never known): the running image is the one left to start.
  ::execv("/proc/self/exe", argv.data());
  return std::string("cannot restart the program: ") + std::strerror(errno);
}

}  // namespace pemra
