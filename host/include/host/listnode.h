// Plain host nodes of a registered node plug-in: a parameter container, bits and a place in
// a tree of such nodes. The plug-in owns the nodes it allocates; freeing a node frees the
// nodes below it.
#pragma once

#include <cstdint>

#include "host/values.h"

namespace host {

// Node bits.
constexpr int32_t kBitTreeViewSelected = 1 << 5;  // selected in a tree view

class BaseList2D {
 public:
  // A node of a registered node plug-in, its container filled by the plug-in's init;
  // nullptr when no node plug-in has the id or memory is short.
  static BaseList2D* alloc(int32_t type);
  static void free(BaseList2D*& node);
  ~BaseList2D();
  BaseList2D(const BaseList2D&) = delete;
  BaseList2D& operator=(const BaseList2D&) = delete;

  int32_t getType() const { return type_; }
  Container& getDataInstance() { return data_; }
  const Container& getData() const { return data_; }

  void setBit(int32_t mask) { bits_ |= mask; }
  void delBit(int32_t mask) { bits_ &= ~mask; }
  bool getBit(int32_t mask) const { return (bits_ & mask) != 0; }

  // Appends the node as the last child of parent, taking it out of where it was first.
  void insertUnderLast(BaseList2D* parent);
  void remove();
  BaseList2D* getUp() const { return parent_; }
  BaseList2D* getDown() const { return down_; }
  BaseList2D* getNext() const { return next_; }
  BaseList2D* getPred() const { return pred_; }

 private:
  template <class T, class... Args>
  friend T* newObject(Args&&... args);
  explicit BaseList2D(int32_t type) : type_(type) {}

  int32_t type_;
  Container data_;
  int32_t bits_ = 0;
  BaseList2D* parent_ = nullptr;
  BaseList2D* down_ = nullptr;
  BaseList2D* downLast_ = nullptr;
  BaseList2D* next_ = nullptr;
  BaseList2D* pred_ = nullptr;
};

}  // namespace host
