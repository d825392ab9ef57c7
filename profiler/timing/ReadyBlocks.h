#ifndef PROFILER_READY_BLOCKS_H
#define PROFILER_READY_BLOCKS_H

// Internal to the profiler: memory made ready ahead of need, so that a
// thread that times never waits in Start or Stop for the heap or for the
// system to map the pages of a block it grows into (a new block of samples
// took 40 to 160 µs so). A thread of the profiler's own keeps zeroed blocks
// of each size the timing path takes, their pages touched, and makes more
// as they are taken; a timing thread takes one under a short spin lock.
// The helper starts as the first block of two pages or more is taken (a
// program that times few calls runs no thread for it). Where none of the
// size is ready (the helper has not started, fell behind, or could not
// start), the timing thread makes its own, as it did before: nothing waits
// for the helper, and nothing is lost.
//
// The blocks ready are no one's samples: they count against no budget until
// a store takes one (SampleStore.cpp accounts for it then, as for any
// block), and ReadyBlockFigures says what they hold.

#include <cstddef>
#include <cstdint>

namespace profiler::detail {

// A block of bytes, zeroed, freed with std::free; null when memory ran out.
void* TakeZeroedBlock(std::size_t bytes);
// A block of this size will be taken soon: the helper makes one more ready.
void AskForZeroedBlock(std::size_t bytes);
// From now on the helper keeps at least count blocks of this size ready.
void KeepZeroedBlocksReady(std::size_t bytes, unsigned count);

struct ReadyBlockFigures {
    std::uint64_t takenReady = 0;   // blocks taken ready
    std::uint64_t madeOnPath = 0;   // blocks the taking thread had to make
    std::size_t bytesReady = 0;     // bytes of the blocks ready now
};
ReadyBlockFigures ReadyBlocksSoFar();

// As the module that carries this copy is unloaded: the helper runs none of
// its code again. Called with the loader's lock held.
void StopReadyBlocks();

}  // namespace profiler::detail

#endif
