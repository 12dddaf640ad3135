/*
 * Keeps an AA tree over an object's pairs without separate node storage: each pair carries its own
 * node, links are positions plus one, and link 0 reads as a shared level-0 sentinel. Insert
 * descends recursively by name and rebalances each node on the way back up, Skew before Split;
 * Find walks the same links iteratively.
 */
#include "json/json_name_tree.h"

#include <algorithm>

namespace corvane {

const TJsonNameNode& TJsonNameTree::Read(const Pairs& pairs, uint32_t link) {
  // The shared sentinel: level 0, both links to itself.
  static const TJsonNameNode kSentinelNode{kSentinel, kSentinel, 0};
  return link == kSentinel ? kSentinelNode : pairs[link - 1].node;
}

void TJsonNameTree::Insert(Pairs& pairs, int32_t position) {
  // The returned link becomes the root, because rebalancing may lift a different node to the top.
  root_ = InsertBelow(pairs, root_, static_cast<uint32_t>(position) + 1);
}

uint32_t TJsonNameTree::InsertBelow(Pairs& pairs, uint32_t link, uint32_t added) {
  if (link == kSentinel) {
    Write(pairs, added) = TJsonNameNode{kSentinel, kSentinel, 1};
    return added;
  }
  const int order = Name(pairs, added).compare(Name(pairs, link));
  if (order < 0) {
    const uint32_t left = InsertBelow(pairs, Read(pairs, link).left, added);
    Write(pairs, link).left = left;
  } else if (order > 0) {
    const uint32_t right = InsertBelow(pairs, Read(pairs, link).right, added);
    Write(pairs, link).right = right;
  } else {
    // An equal name leaves the tree unchanged and the new pair's node is never written, which is
    // how only the first position of a name is kept.
    return link;
  }
  // Example: names a, b, c at positions 0, 1, 2 (links 1, 2, 3), inserted in that order, first
  // leave b as the right child of a; c then becomes the right child of b, a right grandchild on
  // a's level 1, so Split lifts b to level 2 as the new root with a and c below it.
  return Split(pairs, Skew(pairs, link));
}

// A left child on the node's level rotates up. Both are real nodes then: levels are at least 1.
uint32_t TJsonNameTree::Skew(Pairs& pairs, uint32_t link) {
  const uint32_t left = Read(pairs, link).left;
  if (Read(pairs, left).level != Read(pairs, link).level) return link;
  Write(pairs, link).left = Read(pairs, left).right;
  Write(pairs, left).right = link;
  return left;
}

// A right grandchild on the node's level: the right child rotates up one level.
uint32_t TJsonNameTree::Split(Pairs& pairs, uint32_t link) {
  const uint32_t right = Read(pairs, link).right;
  if (Read(pairs, Read(pairs, right).right).level != Read(pairs, link).level) return link;
  Write(pairs, link).right = Read(pairs, right).left;
  Write(pairs, right).left = link;
  ++Write(pairs, right).level;
  return right;
}

int32_t TJsonNameTree::Find(const Pairs& pairs, std::string_view name) const {
  uint32_t link = root_;
  while (link != kSentinel) {
    const int order = name.compare(Name(pairs, link));
    if (order == 0) return static_cast<int32_t>(link - 1);
    link = order < 0 ? Read(pairs, link).left : Read(pairs, link).right;
  }
  return -1;
}

int32_t TJsonNameTree::Height(const Pairs& pairs) const { return HeightBelow(pairs, root_); }

// Recursion depth follows the tree height, which balancing keeps logarithmic.
int32_t TJsonNameTree::HeightBelow(const Pairs& pairs, uint32_t link) {
  if (link == kSentinel) return 0;
  const TJsonNameNode& node = Read(pairs, link);
  return 1 + std::max(HeightBelow(pairs, node.left), HeightBelow(pairs, node.right));
}

}  // namespace corvane
