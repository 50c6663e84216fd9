#pragma once

// Settings of a torture program's run: environment variables for the long
// runs and the work folder.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rz::torture {

inline int64_t EnvOr(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoll(value) : fallback;
}

// The folder given as the first argument (kept afterwards), else a fresh
// one in the temporary folder (removed after a clean run).
inline std::string WorkFolder(int argc, char** argv, const std::string& program) {
  if (argc > 1) return argv[1];
  return (std::filesystem::temp_directory_path() / (program + "_" + std::to_string(::getpid())))
      .string();
}

}  // namespace rz::torture
