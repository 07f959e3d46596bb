// SPDX-License-Identifier: Apache-2.0
#pragma once
// A ring of at most `capacity` items: pushing onto a full ring drops the
// oldest, so a log that runs all day holds a fixed number of rows.
#include <cstddef>
#include <utility>
#include <vector>

namespace ui::widgets {

template <typename T>
class BoundedRing {
 public:
  explicit BoundedRing(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Item i counted from the oldest kept.
  const T& operator[](std::size_t i) const { return items_[(head_ + i) % capacity_]; }

  // Adds at the new end; true when the oldest item was dropped for it.
  bool push_back(T item) {
    if (items_.size() < capacity_) {  // still growing: no wrap yet
      items_.push_back(std::move(item));
      ++size_;
      return false;
    }
    if (size_ < capacity_) {
      items_[(head_ + size_) % capacity_] = std::move(item);
      ++size_;
      return false;
    }
    items_[head_] = std::move(item);
    head_ = (head_ + 1) % capacity_;
    return true;
  }

  // Drops the n oldest items.
  void pop_front(std::size_t n) {
    if (n >= size_) {
      clear();
      return;
    }
    for (std::size_t i = 0; i < n; ++i) items_[(head_ + i) % capacity_] = T{};
    head_ = (head_ + n) % capacity_;
    size_ -= n;
  }

  void clear() {
    items_.clear();
    head_ = size_ = 0;
  }

 private:
  std::size_t capacity_;
  std::vector<T> items_;  // grows to capacity_, then is reused in place
  std::size_t head_ = 0;  // index of the oldest item
  std::size_t size_ = 0;
};

}  // namespace ui::widgets
