#include "tree_file.hpp"

#include <filesystem>
#include <system_error>

namespace velmora::demo {

std::string ownProgramFile(const char* argv0) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    return program.string();
  }
  // Without /proc (a chroot), the path it was started with leads to the same file.
  if (argv0 == nullptr) {
    return "";
  }
  return std::filesystem::absolute(argv0, error).string();
}

std::string defaultTreeFile(const std::string& program_file) {
  const std::filesystem::path program(program_file);
  return (program.parent_path() / VELMORA_TREES_FROM_PROGRAM_DIR / "navigate.xml")
      .lexically_normal()
      .string();
}

}  // namespace velmora::demo
