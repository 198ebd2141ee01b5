// The recorder and the scripted answers behind wintest/answerer.h: the
// layer tells the kit of every modal or user-visible call, and takes an
// answer a test armed instead of asking a person.
#include <cstring>

#include "kit.h"

namespace wintest {
namespace {

// Only the most recent calls are kept, far more than any test looks at, so
// a soak run that sets captions for hours does not grow by each of them.
constexpr size_t kMostRecorded = 256;

}  // namespace

void Kit::Called(const char* kind, HWND window, const std::string& text, const std::string& caption, UINT style) {
    if (recorded.size() >= kMostRecorded) recorded.pop_front();
    recorded.push_back(RecordedCall{kind ? kind : "", window, text, caption, style});
}

bool Kit::Answer(const char* kind, int16_t* result, std::string* text) {
    if (!kind) return false;
    auto it = armed.find(kind);
    if (it == armed.end() || it->second.empty()) return false;
    if (result) *result = it->second.front().result;
    if (text) *text = std::move(it->second.front().text);
    it->second.pop_front();
    return true;
}

void Kit::OpenFileNameGiven(const OPENFILENAME& ofn, const std::vector<std::string>& filters) {
    RecordedOpenFileName rec;
    rec.structSize = ofn.lStructSize;
    rec.owner = ofn.hwndOwner;
    rec.filters = filters;
    rec.filterIndex = ofn.nFilterIndex;
    rec.maxFile = ofn.nMaxFile;
    rec.initialFile = std::string(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    rec.title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
    rec.flags = ofn.Flags;
    rec.customFilter = ofn.lpstrCustomFilter != nullptr;
    rec.fileTitle = ofn.lpstrFileTitle != nullptr;
    rec.initialDir = ofn.lpstrInitialDir != nullptr;
    rec.defExt = ofn.lpstrDefExt != nullptr;
    rec.hook = ofn.lpfnHook != nullptr;
    rec.templateName = ofn.lpTemplateName != nullptr;
    lastOpen = rec;
}

}  // namespace wintest

using wintest::TheKit;

std::vector<RecordedCall> PlatformTest_Recorded() {
    return std::vector<RecordedCall>(TheKit().recorded.begin(), TheKit().recorded.end());
}

std::vector<RecordedCall> PlatformTest_RecordedOf(const char* kind) {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : TheKit().recorded)
        if (kind && c.kind == kind) out.push_back(c);
    return out;
}

void PlatformTest_ClearRecorded() { TheKit().recorded.clear(); }

void PlatformTest_ScriptAnswer(const char* kind, int16_t result, const char* text) {
    if (!kind) return;
    TheKit().armed[kind].push_back(ScriptedAnswer{result, text ? text : ""});
}

void PlatformTest_ClearAnswers() { TheKit().armed.clear(); }

int PlatformTest_PendingAnswers(const char* kind) {
    if (!kind) return 0;
    auto it = TheKit().armed.find(kind);
    return it == TheKit().armed.end() ? 0 : static_cast<int>(it->second.size());
}

RecordedOpenFileName PlatformTest_LastOpenFileName() { return TheKit().lastOpen; }
