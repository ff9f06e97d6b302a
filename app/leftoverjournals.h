#pragma once

#include "common/questionbox.h"
#include "platform/files/filepath.h"

class MainWindow;

// At start-up: offers the documents of the journals that copies of the program left, the
// one of `argumentText` first, then from the one changed last, a question each, until the
// user says Yes: that one is restored into `window`, and the others wait for the next
// start (the question says how many). No removes a journal. Journals that cannot be
// restored are told of together once the others are offered, and kept. An untitled
// document that was empty again is no question: its journal goes.
void offerLeftoverJournal(MainWindow &window, const QString &folder, const FilePath &argumentText,
                          const AskFunction &ask);
