// Fixture: a page that uses the engine and a shared helper, as pages may.
#include "../engine/step.h"
#include "helper.h"
