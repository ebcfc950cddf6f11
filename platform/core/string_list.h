// The runtime's plain string list: unsorted, duplicates and empty texts allowed. Every indexed
// operation checks its index and fails with EStringListError "List index out of bounds (n)".
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/types.h"

namespace vl {

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<WideString> items) : items_(items) {}

  int Count() const { return int(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // Appends at the end and returns the new item's index.
  int Add(WideString item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }
  // 0 <= index <= Count; Count appends.
  void Insert(int index, WideString item) {
    if (index < 0 || index > Count()) Fail(index);
    items_.insert(items_.begin() + index, std::move(item));
  }
  void Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() { items_.clear(); }

  const WideString& Get(int index) const {
    Check(index);
    return items_[size_t(index)];
  }
  void Put(int index, WideString item) {
    Check(index);
    items_[size_t(index)] = std::move(item);
  }
  const WideString& operator[](int index) const { return Get(index); }

  // The list becomes a copy of source's items.
  void Assign(const TStringList& source) {
    if (this != &source) items_ = source.items_;
  }
  void AddStrings(const TStringList& source) {
    const std::vector<WideString> copy = source.items_;
    items_.insert(items_.end(), copy.begin(), copy.end());
  }

  const std::vector<WideString>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool operator==(const TStringList& other) const = default;

 private:
  void Check(int index) const {
    if (index < 0 || index >= Count()) Fail(index);
  }
  [[noreturn]] static void Fail(int index) { RaiseListIndexError<EStringListError>(index); }

  std::vector<WideString> items_;
};

}  // namespace vl
