#pragma once

class QString;

// Lets go of `text`. Giving the pages of tens of megabytes back to the system takes
// milliseconds, which the edit that drops a large text should not wait for: a worker
// thread frees such a text; smaller ones, or a text still shared, go at once.
void releaseInBackground(QString &&text);
