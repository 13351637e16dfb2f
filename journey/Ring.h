#pragma once
// A double-ended queue in one block that grows by doubling and is reused:
// the journey's windows take and drop a few items for every record, and a
// std::deque would allocate and free its chunks all the time.

#include <cstddef>
#include <vector>

namespace journey {

template <class T>
class Ring {
public:
    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }

    T& operator[](std::size_t i) noexcept { return items_[(head_ + i) & (items_.size() - 1)]; }
    const T& operator[](std::size_t i) const noexcept { return items_[(head_ + i) & (items_.size() - 1)]; }
    T& front() noexcept { return (*this)[0]; }
    const T& front() const noexcept { return (*this)[0]; }
    T& back() noexcept { return (*this)[size_ - 1]; }
    const T& back() const noexcept { return (*this)[size_ - 1]; }

    void push_back(const T& item) {
        if (size_ == items_.size()) {
            Grow();
        }
        (*this)[size_++] = item;
    }
    void pop_front() noexcept {
        head_ = (head_ + 1) & (items_.size() - 1);
        --size_;
    }
    void pop_back() noexcept { --size_; }
    void clear() noexcept { size_ = 0; }

private:
    void Grow() {
        std::vector<T> larger(items_.empty() ? 16 : 2 * items_.size());
        for (std::size_t i = 0; i < size_; ++i) {
            larger[i] = (*this)[i];
        }
        items_.swap(larger);
        head_ = 0;
    }

    std::vector<T> items_;   // a power of two in size, or empty
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace journey
