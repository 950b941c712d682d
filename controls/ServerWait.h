#pragma once
// While the program waits for the database server longer than about half a second, a
// small window says so and lets the user give the wait up ("Odustani"). A wait given up
// ends as a lost connection would: the record being stored stays as typed, and whether
// it was stored is asked of the server before anything is said.

namespace ui {

// From now on, for every wait of the process (the data layer's wait observer).
void ShowServerWaits();

}  // namespace ui
