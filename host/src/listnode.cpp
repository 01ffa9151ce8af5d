/*
 * Creates and frees tree nodes and links them into a parent's child list, which runs from down_
 * through next_ to downLast_, with pred_ pointing back.
 */
#include "host/listnode.h"

#include <memory>

#include "host/memory.h"
#include "host/plugins.h"

namespace host {

BaseList2D* BaseList2D::alloc(int32_t type) {
  const BasePlugin* plugin = findPlugin(type, kPluginNode);
  if (!plugin || !plugin->allocator) return nullptr;
  std::unique_ptr<NodeData> data(plugin->allocator());
  if (!data) return nullptr;
  BaseList2D* node = newObject<BaseList2D>(type);
  if (!node) return nullptr;
  data->init(node->data_);
  return node;
}

void BaseList2D::free(BaseList2D*& node) {
  if (!node) return;
  node->remove();
  deleteObject(node);
  node = nullptr;
}

// Each free unlinks the first child through remove, which moves down_ to its successor, so the
// loop ends once all children are gone.
BaseList2D::~BaseList2D() {
  while (down_) {
    BaseList2D* child = down_;
    free(child);
  }
}

void BaseList2D::insertUnderLast(BaseList2D* parent) {
  // Unlinking first keeps a node out of two lists; a null parent leaves it detached.
  remove();
  if (!parent) return;
  parent_ = parent;
  pred_ = parent->downLast_;
  if (pred_) {
    pred_->next_ = this;
  } else {
    parent->down_ = this;
  }
  parent->downLast_ = this;
}

void BaseList2D::remove() {
  if (!parent_) return;
  if (pred_) {
    pred_->next_ = next_;
  } else {
    parent_->down_ = next_;
  }
  if (next_) {
    next_->pred_ = pred_;
  } else {
    parent_->downLast_ = pred_;
  }
  parent_ = pred_ = next_ = nullptr;
}

}  // namespace host
