// Fixed-length arrays with reference semantics: an Array value refers to its
// elements, so a callee that receives one fills the caller's elements. New
// arrays are zero-filled (null pointers, empty texts).
#pragma once

#include <initializer_list>
#include <memory>

[[noreturn]] void bbArrayIndexError();

template <class T>
class Array {
public:
    Array() = default;
    explicit Array(int length) : length_(length > 0 ? length : 0) {
        if (length_ > 0) data_ = std::shared_ptr<T[]>(new T[length_]());
    }
    Array(std::initializer_list<T> items) : Array(static_cast<int>(items.size())) {
        int i = 0;
        for (const T &item : items) data_[i++] = item;
    }

    int Length() const { return length_; }
    bool Empty() const { return length_ == 0; }
    // A runtime error outside 0..Length()-1, never a wild access.
    T &operator[](int i) const {
        if (i < 0 || i >= length_) bbArrayIndexError();
        return data_[i];
    }
    T *Data() const { return data_.get(); }
    T *begin() const { return data_.get(); }
    T *end() const { return data_.get() + length_; }
    // Two values are the same array when they share their elements.
    bool SameAs(const Array &other) const { return data_ == other.data_; }

private:
    std::shared_ptr<T[]> data_;
    int length_ = 0;
};
