#pragma once

namespace backend::largeblocks {

// Blocks of a megabyte or more (request bodies, answers, downloads) are each mapped apart and
// given back to the system as soon as they are freed. By default the allocator raises the size
// it maps apart to the largest block freed so far, so after the first large upload every body
// is carved from its heaps, which give back only what lies at their top: a round of uploads
// stays resident beneath the next one's. For the whole process; the server sets it as it binds.
void giveBackWhenFreed();

}  // namespace backend::largeblocks
