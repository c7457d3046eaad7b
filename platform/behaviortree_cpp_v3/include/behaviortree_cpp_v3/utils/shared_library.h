#pragma once

#include <mutex>
#include <string>

namespace BT {

// A dynamically loaded library. Loading resolves every symbol at once and
// makes them visible to libraries loaded later; the library stays loaded
// when this object is destroyed.
class SharedLibrary {
 public:
  enum Flags { SHLIB_GLOBAL = 1, SHLIB_LOCAL = 2 };

  SharedLibrary();
  explicit SharedLibrary(const std::string& path, int flags = 0);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // `flags` is accepted for compatibility and ignored.
  void load(const std::string& path, int flags = 0);
  void unload();
  bool isLoaded() const;
  bool hasSymbol(const std::string& name);
  void* getSymbol(const std::string& name);
  const std::string& getPath() const;

  static std::string prefix();
  static std::string suffix();
  // "name" becomes "libname.so".
  static std::string getOSName(const std::string& name);

 private:
  void* findSymbol(const std::string& name);

  void* handle_ = nullptr;
  std::string path_;
  mutable std::mutex mutex_;
};

}  // namespace BT
