// Test hooks over the count aside (BeginCountingLines): which texts are
// counted aside and after how many settled lines, and a hold that keeps the
// counting thread from counting until the window's thread waits for it, so
// a test sees for certain what the window does while a count runs. Linked
// by tests and benchmarks (orvane_document_testing), never by the program.
#pragma once

#include <cstdint>

// Texts of fromBytes bytes or more are counted aside after their first
// firstLines lines (a multiple of the note step); 0 for either goes back to
// the program's choice.
void CountTest_Aside(int64_t fromBytes, int32_t firstLines);
// A converted text counted aside has its first headBytes (up to a cut)
// converted before its first lines are settled; 0: the program's choice.
void CountTest_ConvertedHead(int64_t headBytes);
// While hold is set, every count aside that begins waits on its thread,
// before it counts anything, until the window's thread waits for it or
// stops it. Cleared, the counts that wait go on at once.
void CountTest_HoldAside(bool hold);
// Whether a count's thread waits in the hold now.
bool CountTest_AsideHeld();
