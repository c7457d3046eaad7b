/*
 * Keeps named entries for a tree and, for a subtree, forwards keys to the parent's entries. Every
 * blackboard in a hierarchy shares the root's mutex, so a single lock guards the whole chain. The
 * public methods take that lock and call the *Unlocked helpers, which recurse into parents without
 * locking again. A remapped key and its parent key hold the same shared Entry, so a write through
 * either one is seen by both.
 */
#include "behaviortree_cpp_v3/blackboard.h"

namespace BT {

// A root makes new mutexes, and each child reuses its parent's, so the whole chain has one of
// each.
Blackboard::Blackboard(const Blackboard::Ptr& parent)
    : mutex_(parent ? parent->mutex_ : std::make_shared<std::mutex>()),
      entry_mutex_(parent ? parent->entry_mutex_ : std::make_shared<std::mutex>()),
      parent_bb_(parent) {}

// Lookup order: own entries, then an explicit remapping into the parent, then the same key in the
// parent if auto remapping is on. An expired parent ends the search with nullptr.
Blackboard::Entry* Blackboard::findEntryUnlocked(const std::string& key) const {
  if (auto local = storage_.find(key); local != storage_.end()) {
    return local->second.get();
  }
  auto parent = parent_bb_.lock();
  if (!parent) {
    return nullptr;
  }
  if (auto remapped = internal_to_external_.find(key); remapped != internal_to_external_.end()) {
    return parent->findEntryUnlocked(remapped->second);
  }
  return auto_remapping_ ? parent->findEntryUnlocked(key) : nullptr;
}

const Any* Blackboard::getAny(const std::string& key) const {
  std::lock_guard<std::mutex> lock(*mutex_);
  const Entry* entry = findEntryUnlocked(key);
  return entry ? &entry->value : nullptr;
}

Any* Blackboard::getAny(const std::string& key) {
  std::lock_guard<std::mutex> lock(*mutex_);
  Entry* entry = findEntryUnlocked(key);
  return entry ? &entry->value : nullptr;
}

// Unlike getAny, this searches only this blackboard's own entries, not remappings or parents.
const PortInfo* Blackboard::portInfo(const std::string& key) {
  std::lock_guard<std::mutex> lock(*mutex_);
  auto local = storage_.find(key);
  return local == storage_.end() ? nullptr : &local->second->port_info;
}

// Also local only: a key reachable only through remapping gives nullptr until createEntry has
// stored it here.
std::shared_ptr<Blackboard::Entry> Blackboard::getEntry(const std::string& key) const {
  std::lock_guard<std::mutex> lock(*mutex_);
  auto local = storage_.find(key);
  return local == storage_.end() ? nullptr : local->second;
}

void Blackboard::addSubtreeRemapping(StringView internal, StringView external) {
  std::lock_guard<std::mutex> lock(*mutex_);
  internal_to_external_.insert(
      {static_cast<std::string>(internal), static_cast<std::string>(external)});
}

void Blackboard::enableAutoRemapping(bool remapping) {
  std::lock_guard<std::mutex> lock(*mutex_);
  auto_remapping_ = remapping;
}

void Blackboard::createEntry(const std::string& key, const PortInfo& info) {
  std::lock_guard<std::mutex> lock(*mutex_);
  createEntryUnlocked(key, info);
}

std::shared_ptr<Blackboard::Entry> Blackboard::createEntryUnlocked(const std::string& key,
                                                                   const PortInfo& info) {
  // An existing key is reused. Its type may differ only when either port is not strongly typed;
  // otherwise LogicError is thrown.
  if (auto local = storage_.find(key); local != storage_.end()) {
    const PortInfo& previous = local->second->port_info;
    if (previous.isStronglyTyped() && info.isStronglyTyped() && *previous.type() != *info.type()) {
      throw LogicError(
          "Blackboard: once declared, the type of a port shall not change. "
          "Previously declared type [",
          demangle(previous.type()), "] != new type [", demangle(info.type()), "]");
    }
    return local->second;
  }

  std::shared_ptr<Entry> entry;
  auto parent = parent_bb_.lock();
  auto remapped = internal_to_external_.find(key);
  // Creation recurses up the chain: with "goal" remapped to "target", the parent's "target" entry
  // is created or reused, and the same pointer is stored here under "goal". Without a live parent,
  // the entry is purely local.
  if (parent && remapped != internal_to_external_.end()) {
    entry = parent->createEntryUnlocked(remapped->second, info);
  } else if (parent && auto_remapping_) {
    entry = parent->createEntryUnlocked(key, info);
  } else {
    entry = std::make_shared<Entry>(info);
  }
  storage_.insert({key, entry});
  return entry;
}

void Blackboard::throwTypeChange(const PortInfo& declared, const std::type_info& attempted) {
  throw LogicError(
      "Blackboard::set() failed: once declared, the type of a port shall not change. "
      "Declared type [",
      demangle(declared.type()), "] != current type [", demangle(attempted), "]");
}

void Blackboard::debugMessage() const {
  std::lock_guard<std::mutex> lock(*mutex_);
  debugMessageUnlocked();
}

void Blackboard::debugMessageUnlocked() const {
  for (const auto& [key, entry] : storage_) {
    std::cout << key << " (";
    if (entry->port_info.isStronglyTyped()) {
      std::cout << demangle(entry->port_info.type());
    } else if (entry->value.empty()) {
      std::cout << "void";
    } else {
      std::cout << demangle(entry->value.type());
    }
    std::cout << ") -> ";
    // A remapped key reports its parent key instead of empty or full.
    if (auto remapped = internal_to_external_.find(key); remapped != internal_to_external_.end()) {
      std::cout << "remapped to parent [" << remapped->second << "]" << std::endl;
    } else {
      std::cout << (entry->value.empty() ? "empty" : "full") << std::endl;
    }
  }
}

// The views refer to this blackboard's stored keys and are not valid after clear().
std::vector<StringView> Blackboard::getKeys() const {
  std::lock_guard<std::mutex> lock(*mutex_);
  std::vector<StringView> keys;
  keys.reserve(storage_.size());
  for (const auto& [key, entry] : storage_) {
    keys.emplace_back(key);
  }
  return keys;
}

// Removes entries and remappings; the parent link and the auto remapping setting remain.
void Blackboard::clear() {
  std::lock_guard<std::mutex> lock(*mutex_);
  storage_.clear();
  internal_to_external_.clear();
}

}  // namespace BT
