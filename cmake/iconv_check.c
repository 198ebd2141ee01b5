/* Configure's check that iconv has the converters the viewer's tables and
   the font sets are made from: prints each named code it cannot convert
   from and to, and exits 1 if there is any. */
#include <iconv.h>
#include <stdio.h>

int main(int argc, char** argv) {
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        iconv_t from = iconv_open("UTF-32LE", argv[i]);
        iconv_t to = iconv_open(argv[i], "UTF-32LE");
        if (from == (iconv_t)-1 || to == (iconv_t)-1) {
            printf("%s%s", missing ? " " : "", argv[i]);
            missing = 1;
        }
        if (from != (iconv_t)-1) iconv_close(from);
        if (to != (iconv_t)-1) iconv_close(to);
    }
    return missing;
}
