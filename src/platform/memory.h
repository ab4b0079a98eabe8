#pragma once
// How the process hands memory back to the system, set once at start before any thread.

namespace plumquill::platform {

// Every change sends the whole note store, megabytes long, to each window and writes it to
// a backup; the system's allocator should return such blocks when they are freed, so that
// the program's memory stays where it started however long it runs.
void return_large_blocks_to_the_system();

}  // namespace plumquill::platform
