#pragma once

// Makes Japanese text show in a Japanese font whatever the locale, and maps the two
// Windows face names the View menu uses onto the fonts this system has.
void installJapaneseFonts();
