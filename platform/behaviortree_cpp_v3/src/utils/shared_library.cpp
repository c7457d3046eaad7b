/*
 * Wraps one dlopen handle behind a mutex. load opens a library once and unload closes it. Symbol
 * lookups return null or throw when the symbol or the library is missing. The prefix and suffix
 * helpers build file names, so "foo" becomes "libfoo.so".
 */
#include "behaviortree_cpp_v3/utils/shared_library.h"

#include <dlfcn.h>

#include "behaviortree_cpp_v3/exceptions.h"

namespace BT {

SharedLibrary::SharedLibrary() = default;

SharedLibrary::SharedLibrary(const std::string& path, int flags) {
  load(path, flags);
}

// The flags argument is ignored. Every load uses RTLD_NOW, so unresolved symbols fail here rather
// than at first use.
void SharedLibrary::load(const std::string& path, int /*flags*/) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second load throws until unload is called.
  if (handle_ != nullptr) {
    throw RuntimeError("Library already loaded: ", path);
  }
  // RTLD_GLOBAL: a plugin's symbols (type support, shared singletons) must be
  // visible to plugins loaded after it.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle_ == nullptr) {
    const char* error = dlerror();
    throw RuntimeError("Could not load library: ", error != nullptr ? error : path);
  }
  // path_ is set only by a successful load and is kept after unload.
  path_ = path;
}

void SharedLibrary::unload() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

bool SharedLibrary::isLoaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

bool SharedLibrary::hasSymbol(const std::string& name) {
  return findSymbol(name) != nullptr;
}

void* SharedLibrary::getSymbol(const std::string& name) {
  void* symbol = findSymbol(name);
  if (symbol == nullptr) {
    throw RuntimeError("[SharedLibrary::getSymbol]: can't find symbol ", name);
  }
  return symbol;
}

void* SharedLibrary::findSymbol(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr ? dlsym(handle_, name.c_str()) : nullptr;
}

const std::string& SharedLibrary::getPath() const {
  return path_;
}

std::string SharedLibrary::prefix() {
  return "lib";
}

std::string SharedLibrary::suffix() {
  return ".so";
}

std::string SharedLibrary::getOSName(const std::string& name) {
  return prefix() + name + suffix();
}

}  // namespace BT
