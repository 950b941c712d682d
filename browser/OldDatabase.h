#pragma once
// "Otvori Bazu" on a desk whose "Projekat.mdb" is still an old Access (Jet or ACE)
// file: the question whether to bring it over, the conversion in a progress window
// with Cancel, and what came of it. Another desk converting the same file is waited
// for, and its result opened.

#include <QString>

#include <functional>

class QProgressDialog;
namespace imp {
struct Options;
}

namespace ui {

// Brings the old database at path over if it is one and the user agrees (Yes is the
// default). False when the user stopped it or it failed (the message already shown);
// then nothing is to be opened. True when the file at path is to be opened as usual:
// it was converted, is no old file, or the user said No (the open then says why it
// cannot be used).
bool BringOverOldDatabase(const QString& path, const imp::Options& options);

// For tests: called with each of its progress windows (waiting for another desk,
// converting) when it is shown and after each step it shows, so that a test can act
// at a known point.
using ProgressWatcher = std::function<void(QProgressDialog&)>;
ProgressWatcher SetProgressWatcher(ProgressWatcher watcher);

}  // namespace ui
