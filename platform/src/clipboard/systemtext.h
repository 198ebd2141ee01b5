// The text other programs put on the system clipboard, or (on X11) in the
// primary selection, for the controls that paste it.
#pragma once

#include <QString>

namespace plat {

// The clipboard's text, or the primary selection's when primary is set;
// empty when there is none.
QString SystemClipboardText(bool primary);

}  // namespace plat
