// Memory for measure nodes: nodes of up to 8 KB are carved from 64 KB
// blocks, one size class per block, and a freed node goes back to its block.
// Blocks left empty are kept for the next nodes (of any size) up to a limit,
// so that a score read after another one was closed, and the nodes an edit
// makes in place of old ones, land on memory the process already touched
// instead of fresh pages from the system.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include <cstddef>
#include <cstdint>

// A zero-filled block of `size` bytes for a measure node (its attributes and
// event area); null for a size below 1 or when short (LowMemoryFlag is set).
// While the heap calls are replaced (SetHeapBlockProcs), every node is asked
// of them, at its exact size.
void* AllocMeasureNode(int32_t size);
// Gives back a node from AllocMeasureNode or AllocHeapBlock; null is ignored.
void FreeMeasureNode(void* node);
// When `block` lies in the pool's memory: gives it back and returns true.
// FreeHeapBlock asks this first, so a node freed as a plain block still
// returns to its place.
bool GiveBackPooledNode(void* block);

// True while SetHeapBlockProcs has replaced the heap calls.
bool HeapBlockProcsReplaced();

struct NodePoolFigures {
    size_t liveNodes;      // nodes handed out and not given back
    size_t blocks;         // 64 KB blocks held, in use or kept empty
    size_t emptyBlocks;    // of those, the ones kept empty
};
NodePoolFigures GetNodePoolFigures();
// The number of empty blocks kept at most (the rest go back to the heap).
constexpr size_t kNodePoolKeptEmptyBlocks = 256;
