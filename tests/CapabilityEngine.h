#pragma once
// The file's engine (SQLite) reporting other capabilities than its own, so that the data
// layer's suites run through each way of storing a row an engine may offer: the
// statements are SQLite's, the choice between them the writer's. Chosen per suite run by
// PROJEKAT_TEST_ENGINE=file:<capabilities> (ctest's NAME@file:... runs):
//   returning      INSERT and UPDATE ... RETURNING (which SQLite has), nothing else needed
//   no-insert-returning, no-update-returning   one of the two left out
//   bare           neither, and a new key learnt only as the last insert id
// (The plain file run is the engine's own: no RETURNING, new rows by their row id.)

namespace testing {

// Whether this run is on the file through such an engine.
bool OnCapabilityEngine();
// Puts the engine in the file engine's place for this run when the run asks for one;
// throws on a name it does not know.
void UseCapabilityEngine();

}  // namespace testing
