// Message boxes. Every call is recorded; a message box returns the next
// scripted answer, and IDOK when none is armed.
#include "win/answerer.h"
#include "win/user.h"

int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    plat::Record(RecordedCall{"MessageBox", owner, text ? text : "", caption ? caption : "", style});
    ScriptedAnswer answer;
    if (plat::TakeScriptedAnswer("MessageBox", &answer)) return answer.result;
    return IDOK;
}
