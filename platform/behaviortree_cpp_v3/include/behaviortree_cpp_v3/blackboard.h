#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/exceptions.h"
#include "behaviortree_cpp_v3/utils/safe_any.hpp"

namespace BT {

class TreeNode;

// Key/value store shared by the nodes of a tree. An entry keeps the type it
// was first declared with (by a port or by the first `set`); a subtree's
// blackboard reaches its parent only through explicit remapping (or
// auto-remapping).
//
// All blackboards of one family (a root and the children created from it)
// share one lock, so a value shared between parent and child through a
// remapping is never read while it is written.
class Blackboard {
 public:
  using Ptr = std::shared_ptr<Blackboard>;

  struct Entry {
    Any value;
    const PortInfo port_info;

    explicit Entry(const PortInfo& info) : port_info(info) {}
    Entry(Any&& other_any, const PortInfo& info) : value(std::move(other_any)), port_info(info) {}
  };

 protected:
  explicit Blackboard(const Blackboard::Ptr& parent);

 public:
  static Blackboard::Ptr create(Blackboard::Ptr parent = {}) {
    return std::shared_ptr<Blackboard>(new Blackboard(parent));
  }

  virtual ~Blackboard() = default;

  // Null when the key is neither here nor reachable through a remapping.
  const Any* getAny(const std::string& key) const;
  Any* getAny(const std::string& key);

  // False (and `value` untouched) when the key is missing.
  template <typename T>
  bool get(const std::string& key, T& value) const {
    std::lock_guard<std::mutex> lock(*mutex_);
    const Entry* entry = findEntryUnlocked(key);
    if (entry == nullptr) {
      return false;
    }
    value = entry->value.cast<T>();
    return true;
  }

  template <typename T>
  T get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(*mutex_);
    const Entry* entry = findEntryUnlocked(key);
    if (entry == nullptr) {
      throw RuntimeError("Blackboard::get() error. Missing key [", key, "]");
    }
    return entry->value.cast<T>();
  }

  template <typename T>
  void set(const std::string& key, const T& value);

  // Declared type of a local entry; null when absent.
  const PortInfo* portInfo(const std::string& key);
  std::shared_ptr<Entry> getEntry(const std::string& key) const;

  // Reads and writes of `internal` here go to `external` of the parent.
  void addSubtreeRemapping(StringView internal, StringView external);
  // Keys unknown here resolve in the parent.
  void enableAutoRemapping(bool remapping);

  void debugMessage() const;
  std::vector<StringView> getKeys() const;
  void clear();

  // Lets a caller group several accesses; each single access is atomic
  // on its own.
  std::mutex& entryMutex() const { return *entry_mutex_; }

  // Declares an empty entry of the port's type (in the parent, when `key`
  // is remapped).
  void createEntry(const std::string& key, const PortInfo& info);

 private:
  friend class TreeNode;

  Entry* findEntryUnlocked(const std::string& key) const;
  std::shared_ptr<Entry> createEntryUnlocked(const std::string& key, const PortInfo& info);
  void debugMessageUnlocked() const;
  [[noreturn]] static void throwTypeChange(const PortInfo& declared,
                                           const std::type_info& attempted);

  template <typename T>
  void assignUnlocked(Entry& entry, const T& value);

  // Runs `reader` with the entry of `key` (null when absent) under the lock.
  template <typename Reader>
  auto readEntry(const std::string& key, Reader&& reader) const {
    std::lock_guard<std::mutex> lock(*mutex_);
    return reader(static_cast<const Entry*>(findEntryUnlocked(key)));
  }

  std::shared_ptr<std::mutex> mutex_;
  std::shared_ptr<std::mutex> entry_mutex_;
  std::unordered_map<std::string, std::shared_ptr<Entry>> storage_;
  std::weak_ptr<Blackboard> parent_bb_;
  std::unordered_map<std::string, std::string> internal_to_external_;
  bool auto_remapping_ = false;
};

template <typename T>
void Blackboard::set(const std::string& key, const T& value) {
  std::lock_guard<std::mutex> lock(*mutex_);
  if (auto local = storage_.find(key); local != storage_.end()) {
    assignUnlocked(*local->second, value);
    return;
  }
  Any new_value(value);
  // Text leaves the entry untyped so that ports of any type may bind it.
  PortInfo info = std::is_constructible_v<std::string, T>
                      ? PortInfo()
                      : PortInfo(PortDirection::INOUT, new_value.type(), {});
  std::shared_ptr<Entry> entry = createEntryUnlocked(key, info);
  entry->value = std::move(new_value);
}

template <typename T>
void Blackboard::assignUnlocked(Entry& entry, const T& value) {
  Any new_value(value);
  const std::type_info* declared = entry.port_info.type();
  if (declared != nullptr && *declared != typeid(T) && *declared != new_value.type()) {
    // Text written into a typed entry is parsed by the entry's own converter.
    Any parsed;
    if constexpr (std::is_constructible_v<StringView, T>) {
      parsed = entry.port_info.parseString(value);
    }
    if (parsed.empty()) {
      debugMessageUnlocked();
      throwTypeChange(entry.port_info, typeid(T));
    }
    new_value = std::move(parsed);
  }
  entry.value = std::move(new_value);
}

}  // namespace BT
