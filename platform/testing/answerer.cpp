// The recorder and the scripted answers behind wintest/answerer.h.
#include <cstring>
#include <deque>
#include <map>

#include "recorder.h"

namespace {

// The recorder runs in the shipped program too, where nobody clears it: it
// keeps only the most recent calls, far more than any test looks at, so a
// program that runs for days does not grow by every caption it set.
constexpr size_t kMostRecorded = 256;

struct Answerer {
    std::deque<RecordedCall> recorded;
    std::map<std::string, std::deque<ScriptedAnswer>> armed;
};

Answerer& answerer() {
    static auto* a = new Answerer;  // never destroyed: boxes may be shown during exit
    return *a;
}

}  // namespace

std::vector<RecordedCall> PlatformTest_Recorded() {
    return std::vector<RecordedCall>(answerer().recorded.begin(), answerer().recorded.end());
}

std::vector<RecordedCall> PlatformTest_RecordedOf(const char* kind) {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : answerer().recorded)
        if (kind && c.kind == kind) out.push_back(c);
    return out;
}

void PlatformTest_ClearRecorded() { answerer().recorded.clear(); }

void PlatformTest_ScriptAnswer(const char* kind, int16_t result, const char* text) {
    if (!kind) return;
    answerer().armed[kind].push_back(ScriptedAnswer{result, text ? text : ""});
}

void PlatformTest_ClearAnswers() { answerer().armed.clear(); }

int PlatformTest_PendingAnswers(const char* kind) {
    if (!kind) return 0;
    auto it = answerer().armed.find(kind);
    return it == answerer().armed.end() ? 0 : static_cast<int>(it->second.size());
}

namespace plat {

void Record(RecordedCall call) {
    std::deque<RecordedCall>& r = answerer().recorded;
    if (r.size() >= kMostRecorded) r.pop_front();
    r.push_back(std::move(call));
}

bool TakeScriptedAnswer(const char* kind, ScriptedAnswer* out) {
    if (!kind) return false;
    auto it = answerer().armed.find(kind);
    if (it == answerer().armed.end() || it->second.empty()) return false;
    if (out) *out = std::move(it->second.front());
    it->second.pop_front();
    return true;
}

}  // namespace plat
