#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The REGEDIT4 export format, in which the file hives keep their keys: 8-bit text, a header
// line, one [full key path] line per key followed by its values, each value's type and bytes
// kept exactly as stored.
//
// Reader and writer agree: every hive the reader makes, the writer writes, and reading that
// text again gives the same hive. The writer refuses only names the reader can never make.
namespace HiveFormat {

// Registry names compare without regard to case (ASCII letters), as on Windows.
bool sameName(std::string_view a, std::string_view b);

// Hash and equality of names by that rule, taking any text without copying it. The hash is not
// noexcept on purpose: the standard library then keeps each name's hash beside it instead of
// hashing long key paths again while it searches.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};
struct SameName {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return sameName(a, b); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, SameName>;

struct Value {
  std::string name;  // empty for the default value, written as @
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  bool operator==(const Value&) const = default;
};

// A key and its values, in the order they were read or set. Values are found by name through an
// index, so a key with many values is read in linear time.
class Key {
public:
  Key() = default;
  // path: the full path with its root, e.g. HKEY_LOCAL_MACHINE\Software; line: that of its
  // first [path] line in the text read, 0 when made in memory.
  explicit Key(std::string path, int line = 0);

  const std::string& path() const { return path_; }
  int line() const { return line_; }
  const std::vector<Value>& values() const { return values_; }

  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  // Creates or replaces the value; a replaced value keeps the spelling of its name.
  void set(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data);

  // The same path, values and order of values; where the key was read is no part of it.
  bool operator==(const Key& other) const;

private:
  std::string path_;
  int line_ = 0;
  std::vector<Value> values_;
  // Name -> position in values_, kept once a key holds more than a few values.
  NameIndex byName_;
};

// Keys in the order they were read or made. Every lookup ignores the case of names and goes
// through an index, so reading and looking up stay linear in the size of the hive.
class Hive {
public:
  const std::vector<Key>& keys() const { return keys_; }
  // A key's path never changes, so a key may be changed in place without upsetting the index.
  Key& keyAt(std::size_t position) { return keys_.at(position); }

  Key* find(std::string_view path);
  const Key* find(std::string_view path) const;
  // A key exists when it has its own [path] line or a key below it has one, as regedit
  // creates the levels above a key it imports.
  bool exists(std::string_view path) const;
  // The key, made (with the levels above it below the root) when missing.
  Key& ensure(std::string_view path);
  // The key, added on its own at the end when missing; line as for Key.
  Key& add(std::string_view path, int line = 0);
  // Drops the key and everything below it.
  void remove(std::string_view path);
  // Room for this many keys, so that reading a large hive does not grow its index step by step.
  void reserve(std::size_t keys);

  bool operator==(const Hive& other) const { return keys_ == other.keys_; }

private:
  static constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);
  void index(std::size_t position);
  void indexLevelsAbove(std::string_view path);

  std::vector<Key> keys_;
  // Every key's path -> its position in keys_; every level above a key that has no [path] line
  // of its own -> kNoLine.
  NameIndex paths_;
  std::string lastLevel_;  // the level above the key indexed last, known to paths_
};

// A text that does not follow the format; line() is 1-based.
class ParseError : public std::runtime_error {
public:
  ParseError(int line, const std::string& reason);
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

private:
  int line_;
  std::string reason_;
};

// Reads a whole hive text (CRLF or LF; comments, blank lines, continued hex lines). A key named
// again adds to the earlier one; a value named again in a key replaces the earlier one. A text
// is refused, naming the line, when it is not plain 8-bit REGEDIT4 text: a byte order mark,
// UTF-16, regedit's "Windows Registry Editor Version 5.00" form, a zero byte, or a CR that does
// not end its line.
Hive parse(std::string_view text);

// Writes the whole hive as regedit exports it (CRLF line ends). Throws std::invalid_argument
// for a key path or value name that no text can hold (see keyPathProblem, valueNameProblem).
std::string write(const Hive& hive);

// Why a full key path or a value name cannot stand in a hive text, in words; empty when it can.
// Reader and writer both hold to these.
std::string keyPathProblem(std::string_view path);
std::string valueNameProblem(std::string_view name);

// Whether path lies at or below the key ancestor.
bool isAtOrBelow(std::string_view path, std::string_view ancestor);

}  // namespace HiveFormat
