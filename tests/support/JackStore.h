#pragma once
// JACK keeps one metadata store per user (/dev/shm/jack_db-<uid>), which every JACK client
// joins, whatever server it talks to. A client killed while it was creating the store (a test's
// program stopped on a busy machine) leaves its region file empty, and from then on no JACK
// client of that user starts ("BDB1546 unable to join the environment"). Tests that start JACK
// clients first remove a store left half made, when no JACK server runs that could be using it.

namespace tamboro::test {

void RemoveHalfMadeJackStore();

}  // namespace tamboro::test
