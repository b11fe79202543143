// Fixture: an engine file that reaches up into the pages.
#include "../pages/page.h"
