/*
 * Wraps a registry backend with one root, at most one open key and the path recorded for that key.
 * OpenKey resolves paths through baseFor against the open key or the root, and the value readers
 * and writers act on that open key. Failures are mostly thrown as ERegistryException, but
 * ReadString answers empty when there is no key or no value.
 */
#include "TRegistry.h"

#include <cstring>
#include <vector>

#include "ERegistryException.h"

namespace {

// Replaces the first "%s" in the message with the value name.
std::string formatted(const char* format, const std::string& name) {
  std::string text = format;
  text.replace(text.find("%s"), 2, name);
  return text;
}

[[noreturn]] void failGet(const std::string& name) {
  throw ERegistryException(formatted("Failed to get data for '%s'", name));
}
[[noreturn]] void failSet(const std::string& name) {
  throw ERegistryException(formatted("Failed to set data for '%s'", name));
}
[[noreturn]] void failType(const std::string& name) {
  throw ERegistryException(formatted("Invalid data type for '%s'", name));
}

}  // namespace

TRegistry::TRegistry(reg::Backend& backend) : backend_(backend) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(reg::Handle root) {
  // The same root keeps the open key, which stays valid under it.
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

void TRegistry::CloseKey() {
  if (current_ != reg::kNoKey) backend_.closeKey(current_);
  current_ = reg::kNoKey;
  currentPath_.clear();
}

// With "Software\X" open, "Sub" opens from that key and records "Software\X\Sub". "\Software\Y"
// drops its leading "\", opens from the root and records "Software\Y".
reg::Handle TRegistry::baseFor(const std::string& key, std::string& relative,
                               std::string& fullPath) const {
  const bool absolute = !key.empty() && key.front() == '\\';
  relative = absolute ? key.substr(1) : key;
  if (!absolute && current_ != reg::kNoKey) {
    fullPath = currentPath_.empty() || relative.empty() ? currentPath_ + relative
                                                         : currentPath_ + "\\" + relative;
    return current_;
  }
  fullPath = relative;
  return root_;
}

bool TRegistry::OpenKey(const std::string& key) {
  std::string relative, fullPath;
  reg::Handle base = baseFor(key, relative, fullPath);
  reg::Handle opened = reg::kNoKey;
  long status = backend_.openKey(base, relative, access_, &opened);
  // A user who is not an administrator may be allowed to query and set the settings key's
  // values (Molvane Setup grants the Users group that) without every right to the key: reads
  // and writes need no more, so the key opens with those rights instead.
  if (status == reg::kAccessDenied && access_ != kReadAndSetValues)
    status = backend_.openKey(base, relative, kReadAndSetValues, &opened);
  // The old key is closed only after the new one has opened, so a failed open leaves it in place.
  if (status != reg::kSuccess) return false;
  CloseKey();
  current_ = opened;
  currentPath_ = fullPath;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  std::string relative, fullPath;
  reg::Handle base = baseFor(key, relative, fullPath);
  reg::Handle probe = reg::kNoKey;
  // Uses a separate handle, closed at once, so the open key and its path are untouched.
  if (backend_.openKey(base, relative, reg::kQueryValue | reg::kEnumerateSubKeys, &probe) !=
      reg::kSuccess)
    return false;
  backend_.closeKey(probe);
  return true;
}

std::string TRegistry::ReadString(const std::string& name) {
  if (current_ == reg::kNoKey) return {};
  std::uint32_t type = 0, size = 0;
  if (backend_.queryValue(current_, name, &type, nullptr, &size) != reg::kSuccess) return {};
  // A value of another type with no data reads as empty; with data it is an error.
  if (type != reg::kSz && type != reg::kExpandSz) {
    if (size == 0) return {};
    failType(name);
  }
  if (size == 0) return {};
  // The first query asks only for the size; the data is then read into a buffer of that size.
  std::vector<std::uint8_t> data(size);
  long status = backend_.queryValue(current_, name, &type, data.data(), &size);
  // Another running copy may have stored a longer value since the size was asked for.
  while (status == reg::kMoreData && size > data.size()) {
    data.resize(size);
    status = backend_.queryValue(current_, name, &type, data.data(), &size);
  }
  if (status != reg::kSuccess) return {};
  // The type is checked again because the value may have been replaced between the queries.
  if (type != reg::kSz && type != reg::kExpandSz) failType(name);
  const char* text = reinterpret_cast<const char*>(data.data());
  // strnlen stops at the first NUL or at size, so the terminator is dropped and a value stored
  // without one still ends within the buffer.
  return std::string(text, strnlen(text, size));
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  if (current_ == reg::kNoKey) failGet(name);
  // A value longer than four bytes does not return success and is reported as a failed get.
  std::uint32_t type = 0, size = 4;
  std::uint8_t data[4] = {0, 0, 0, 0};
  if (backend_.queryValue(current_, name, &type, data, &size) != reg::kSuccess) failGet(name);
  if (type != reg::kDword) failType(name);
  std::uint32_t value = 0;
  std::memcpy(&value, data, 4);
  // The four bytes are read in host order, and 0xFFFFFFFF comes back as -1.
  return static_cast<std::int32_t>(value);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  if (current_ == reg::kNoKey) failSet(name);
  std::uint8_t data[4];
  std::uint32_t v = static_cast<std::uint32_t>(value);
  std::memcpy(data, &v, 4);
  if (backend_.setValue(current_, name, reg::kDword, data, 4) != reg::kSuccess) failSet(name);
}

// Stored as 1 or 0; ReadBool takes any non-zero value as true.
void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (current_ == reg::kNoKey) failSet(name);
  std::vector<std::uint8_t> data(value.begin(), value.end());
  // The terminator is stored too, so "abc" is written as 4 bytes.
  data.push_back(0);
  if (backend_.setValue(current_, name, reg::kSz, data.data(),
                        static_cast<std::uint32_t>(data.size())) != reg::kSuccess)
    failSet(name);
}

bool TRegistry::FlushKey() {
  // Returns false when no key is open, as well as when the flush fails.
  return current_ != reg::kNoKey && backend_.flushKey(current_) == reg::kSuccess;
}
