/* A C caller of QORL: the calls that need no font set, answered as the
   header says, and every entry point taken by address so all of them link. */
#include <stdio.h>

#include "qorl.h"

_Static_assert(sizeof(TEXTMETRIC) == 31, "TEXTMETRIC keeps its 31 bytes in C");

int main(void) {
    const TEXTMETRIC* metrics = NULL;
    int failed = 0;
    /* An unknown set id is no set. */
    failed |= ISAVAILABLECHFONT(0) != 0;
    failed |= INITCHINESEFONTS(0, &metrics) != 0;
    failed |= CLEARCHINESEFONTS(0) != 0;
    /* Nothing to draw. */
    failed |= CHNTEXTOUT(0, 0, 0, "", 0) != 0;
    failed |= CHNTEXTOUTEX(0, 0, 0, "", 0, QORL_TEXT_GBK) != 0;
    /* The extension set is not loaded. */
    failed |= CLEAREXTFONTS() != 0;
    failed |= WEP(0) != 1;
    int16_t (*initExt)(void) = INITEXTFONTS;
    int16_t (*enumProc)(const LOGFONT*, const TEXTMETRIC*, int16_t, LPARAM) = ENUMCHFONTPROC;
    failed |= initExt == NULL || enumProc == NULL;
    failed |= QORL_JIANTI != 1 || QORL_FANTI != 2;
    if (failed) fprintf(stderr, "qorl_from_c: an answer differs from what qorl.h says\n");
    return failed;
}
