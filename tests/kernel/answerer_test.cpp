/*
 * Checks the test double behind message boxes and captions: calls are recorded in the order made,
 * while scripted answers wait in a queue for each function name. A box takes the oldest answer for
 * its kind, or gives IDOK when none is left.
 */
#include <gtest/gtest.h>

#include "wintest/answerer.h"
#include "win/user.h"

TEST(Answerer, RecordsBoxesAndCaptionsAndAnswersInOrder) {
    // Both lists outlast a single call, so leftovers would shift the counts and indices below.
    PlatformTest_ClearRecorded();
    PlatformTest_ClearAnswers();
    EXPECT_EQ(MessageBox(7, "text", "caption", MB_ICONHAND), IDOK);  // nothing armed

    PlatformTest_ScriptAnswer("MessageBox", IDCANCEL);
    PlatformTest_ScriptAnswer("MessageBox", IDNO);
    PlatformTest_ScriptAnswer("GetOpenFileName", 1, "/tmp/x");
    EXPECT_EQ(PlatformTest_PendingAnswers("MessageBox"), 2);
    EXPECT_EQ(MessageBox(0, "second", nullptr, MB_OKCANCEL), IDCANCEL);
    SetWindowText(9, "Tulvex - a.txt");
    EXPECT_EQ(MessageBox(0, "third", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(0, "fourth", "c", MB_OK), IDOK);
    // Answers of another kind are left for it.
    EXPECT_EQ(PlatformTest_PendingAnswers("GetOpenFileName"), 1);

    auto all = PlatformTest_Recorded();
    // Four boxes and one caption, interleaved as they were called.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].kind, "MessageBox");
    EXPECT_EQ(all[0].window, 7);
    EXPECT_EQ(all[0].text, "text");
    EXPECT_EQ(all[0].caption, "caption");
    EXPECT_EQ(all[0].style, MB_ICONHAND);
    // A null caption is recorded as an empty string.
    EXPECT_EQ(all[1].caption, "");
    EXPECT_EQ(all[2].kind, "SetWindowText");
    EXPECT_EQ(all[2].window, 9);
    EXPECT_EQ(all[2].text, "Tulvex - a.txt");
    EXPECT_EQ(PlatformTest_RecordedOf("MessageBox").size(), 4u);
    PlatformTest_ClearRecorded();
    PlatformTest_ClearAnswers();
    EXPECT_TRUE(PlatformTest_Recorded().empty());
    EXPECT_EQ(PlatformTest_PendingAnswers("GetOpenFileName"), 0);
}
