// The system's accessibility requests on Windows, straight from its settings.
#include <windows.h>

#include "plat/access.h"

namespace plat {

SystemAccess readSystemAccess() {
  SystemAccess a;
  BOOL on = FALSE;
  if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &on, 0)) a.screenReader = on != FALSE;
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0)) a.highContrast = (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
  BOOL animate = TRUE;
  // "Show animations in Windows" off is the system's request for less motion.
  if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) a.reducedMotion = animate == FALSE;
  return a;
}

}  // namespace plat
