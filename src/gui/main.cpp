// Velvane64: the windowed program.

#include "app.h"

wxIMPLEMENT_APP(MyApp);
