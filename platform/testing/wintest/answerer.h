// The layer's recorder and scripted answerer.
//
// Every modal or user-visible operation (message boxes, captions, and later
// file dialogs and dialogs) is recorded here as it is called, so tests can
// assert what the user would have seen. A test may also arm answers for the
// modal ones: the operation then returns the scripted answer instead of
// asking a person. Answers are kept per kind, in the order they were armed.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

struct RecordedCall {
    std::string kind;     // the operation's name: "MessageBox", "SetWindowText", ...
    HWND window = 0;      // owner of a box or dialog; target of a caption
    std::string text;     // message text, caption text, chosen path, ...
    std::string caption;  // caption of a box or dialog
    UINT style = 0;       // style or flags as passed
};

struct ScriptedAnswer {
    int16_t result = 0;  // what the operation returns (IDOK, IDCANCEL, TRUE, ...)
    std::string text;    // a text the answer carries, e.g. a path for a file dialog
};

// Everything recorded since the last clear, in call order.
std::vector<RecordedCall> PlatformTest_Recorded();
// Only the calls of one kind.
std::vector<RecordedCall> PlatformTest_RecordedOf(const char* kind);
void PlatformTest_ClearRecorded();

// Arms the next answer for an operation kind ("MessageBox", ...).
void PlatformTest_ScriptAnswer(const char* kind, int16_t result, const char* text = "");
// Drops every armed answer.
void PlatformTest_ClearAnswers();
// Number of answers still armed for a kind.
int PlatformTest_PendingAnswers(const char* kind);
